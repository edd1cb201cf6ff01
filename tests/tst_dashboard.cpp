/*
 * Checks the owner dashboard end to end against a small database whose every figure is worked out
 * by hand. Before each test, init rebuilds the database with two cars, four clients, six contracts
 * and five expenses; cleanup drops it and resets the company parameters and the clock. Most tests
 * call computeDashboard for a period and compare the Dashboard's takings, per-mode and per-car
 * figures, fleet hours, clients and expense natures with those numbers, or with the totals
 * Reports::buildInvoice prints for the same contracts. Others pass the same Dashboard to the
 * table, CSV, chart and printed-document builders, or drive TfrmDashboard through widgets found by
 * object name. A test may add rows or fix the clock on top of init's data, and neither outlasts
 * that test.
 */
#include "core/clock.h"
#include "core/companyparams.h"
#include "owner/dashboard.h"
#include "owner/dashboarddocument.h"
#include "owner/dashboardtables.h"
#include "owner/tfrmdashboard.h"
#include "promptrecorder.h"
#include "records/ownerreads.h"
#include "reports/renderer.h"
#include "reports/reportjobs.h"
#include "reports/textlayout.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QMap>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include <memory>

using namespace Owner;

// A small agency where every figure is known: two cars, March 2024 with invoices in every
// payment mode, a discount, a tax cut to the cent, a cash stamp, a reservation and a contract
// without lines (neither invoiced), and rentals crossing both ends of the month.
class TestDashboard : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test, so each test starts from the same seeded rows whatever the previous
    // one added.
    void init();
    // Runs after every test and undoes what init and the test set: the database, the stamp formula
    // and a fixed clock.
    void cleanup();
    void periods_data();
    void periods();
    void monthTakingsEqualPrintedInvoices();
    void invoicesAlikeButForOneInputKeepTheirOwnTotals();
    void subCentLinesAddUpAsPrinted();
    void codesNumberedByTheirTrimmedText();
    void takingsByModeAndMargin();
    void expenseNaturesGroupOnTheTrimmedLabel();
    void fleetUseClipsRentalsAtTheEnds();
    void rentalStartedLongBeforeThePeriodCounts();
    void fleetUseCountsUpToNow_data();
    void fleetUseCountsUpToNow();
    void secondsInsideWindowsEndingAtAnyMoment();
    void quarterSpreadsOverItsMonths();
    void wholeHistoryAddsUpItsMonths();
    void shortPeriodsSumOnlyTheirContractsLines_data();
    void shortPeriodsSumOnlyTheirContractsLines();
    void carsOutsideTheFleetFollowByCode();
    void clients();
    void csvReadsBack();
    void chartBarsGroupLongPeriods_data();
    void chartBarsGroupLongPeriods();
    void chartsReadOverTenYears();
    void printedDocumentHoldsChartsAndTables();
    void printedTablesReadOnEveryPage_data();
    void printedTablesReadOnEveryPage();
    void screenShowsThePeriodAndExportsTheShownTable();

private:
    // Writes one contract for the year 2024 and one invoice line per amount in lines. An empty
    // list gives a contract without lines, which the dashboard does not count as invoiced.
    void contract(const QString &number, const QString &state, const QString &dateCtr, const QString &client,
                  const QString &car, const QString &from, const QString &fromTime, const QString &to,
                  const QString &toTime, const QString &mp, double tva, double remise,
                  const QList<double> &lines);
    // Owned by the fixture: made in init and released in cleanup, so its path and rows never pass
    // from one test to the next.
    std::unique_ptr<TestDatabase> m_db;
};

namespace
{

// Turns a Dinar amount into Money's raw integer, the form in which every money column is bound in
// these inserts.
qint64 raw(double dinars)
{
    return Money::fromDouble(dinars).raw();
}

// The fields of a CSV line as a spreadsheet splits them (";" separated, quotes doubled).
QStringList csvFields(const QString &line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    // Quoting is a single flag. A ";" inside quotes stays in the field, and a quote outside a
    // field only opens quoting and is not kept.
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, and the index skips
            // its second half. For example, "a""b" reads as a"b.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            // Only a separator outside quotes ends a field, so a text cell such as Note; "à part"
            // comes back as one field.
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it and is pushed once the loop ends, so an empty line
    // still gives one empty field.
    out << field;
    return out;
}

} // namespace

void TestDashboard::contract(const QString &number, const QString &state, const QString &dateCtr,
                             const QString &client, const QString &car, const QString &from,
                             const QString &fromTime, const QString &to, const QString &toTime,
                             const QString &mp, double tva, double remise, const QList<double> &lines)
{
    // ANNEE is always '2024', whatever the dates passed. TVA and REMISE are bound as raw Money,
    // like every amount.
    m_db->exec(
        QStringLiteral(
            "INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
            "DATEF_CTR, HREF_CTR, TVA, REMISE, MP) VALUES (?, '2024', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {number, dateCtr, state, client, car, from, fromTime, to, toTime, raw(tva), raw(remise), mp});
    // Each line is numbered "01", "02", … with a quantity of 1 and a total equal to its price, so
    // a contract's H.T is just the sum of the list.
    for (int i = 0; i < lines.size(); ++i)
        m_db->exec(
            QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) VALUES (?, ?, 'L', "
                           "?, ?, ?, ?)"),
            {number, QStringLiteral("0%1").arg(i + 1), raw(1), raw(lines.at(i)), raw(tva), raw(lines.at(i))});
}

void TestDashboard::init()
{
    // A fresh database for each test; the previous one was released in cleanup.
    m_db = std::make_unique<TestDatabase>();
    // The stamp formula: the invoices read it, and the tests pass it to computeDashboard. With it,
    // contract 1's cash stamp is 113 on 11 305, as the comment below works out.
    CompanyParameters().Formule = QStringLiteral("TTC * 0.01");
    // Two fleet cars, so the fleet's hours are always twice the period's hours (744 × 2 for
    // March).
    m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'CLIO', '111-16'), "
                              "('002', 'POLO', '222-16')"));
    // Creation dates feed the count of new clients. 0001 and 0004 have none, 0002 dates from 2023,
    // and 0003 from 31/03/2024.
    m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, DATEC) VALUES ('0001', 'BENALI', NULL), "
                              "('0002', 'HADDAD', '2023-01-01'), ('0003', 'SAIDI', '2024-03-31'), "
                              "('0004', 'ZITOUNI', NULL)"));
    // Cash, 9 500 H.T: TVA 1 805, stamp 113 (1 % of 11 305 in whole Dinars), 11 418 to pay;
    // out on 28/02 08:00, back on 02/03 08:00: 32 hours of March.
    contract(QStringLiteral("000001"), QStringLiteral("C"), QStringLiteral("2024-03-05"),
             QStringLiteral("0001"), QStringLiteral("001"), QStringLiteral("2024-02-28"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-02"), QStringLiteral("08:00:00"),
             QStringLiteral("0"), 19, 0, {9000, 500});
    // Cheque with a discount of 1 000: TVA 1 615, 10 115; 30/03 20:00 to 02/04 10:00: 28 hours of March.
    contract(QStringLiteral("000002"), QStringLiteral("C"), QStringLiteral("2024-03-20"),
             QStringLiteral("0002"), QStringLiteral("001"), QStringLiteral("2024-03-30"),
             QStringLiteral("20:00:00"), QStringLiteral("2024-04-02"), QStringLiteral("10:00:00"),
             QStringLiteral("1"), 19, 1000, {9000, 500});
    // Transfer, 10.00 at 5.55 %: a tax of 0.555 cut to 0.55; 48 hours of car 002.
    contract(QStringLiteral("000003"), QStringLiteral("C"), QStringLiteral("2024-03-31"),
             QStringLiteral("0001"), QStringLiteral("002"), QStringLiteral("2024-03-10"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-12"), QStringLiteral("08:00:00"),
             QStringLiteral("2"), 5.55, 0, {10});
    // April's invoice, an unknown mode counted as "Terme".
    contract(QStringLiteral("000004"), QStringLiteral("C"), QStringLiteral("2024-04-01"),
             QStringLiteral("0002"), QStringLiteral("002"), QStringLiteral("2024-04-01"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-04-03"), QStringLiteral("08:00:00"),
             QStringLiteral("7"), 19, 0, {1000});
    // Neither a reservation nor a contract without lines is invoiced or uses the fleet.
    contract(QStringLiteral("000005"), QStringLiteral("R"), QStringLiteral("2024-03-10"),
             QStringLiteral("0004"), QStringLiteral("002"), QStringLiteral("2024-03-20"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-25"), QStringLiteral("08:00:00"),
             QStringLiteral("0"), 19, 0, {5000});
    // Contract 6 has a discount but no lines, so it is never invoiced. Its rental from 01/02 08:00
    // to 02/02 08:00 still gives the fleet 24 hours of February.
    contract(QStringLiteral("000006"), QStringLiteral("C"), QStringLiteral("2024-03-15"),
             QStringLiteral("0002"), QStringLiteral("002"), QStringLiteral("2024-02-01"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-02-02"), QStringLiteral("08:00:00"),
             QStringLiteral("1"), 19, 300, {});
    // March holds 1 000 and 500.50 of fuel and 20 000 of rent, 21 500.50 in all. One rent of 20
    // 000 falls on 29/02 and another on 01/04, outside March.
    m_db->exec(
        QStringLiteral("INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES "
                       "('000001', '2024-03-01', 'CARBURANT', ?), ('000002', '2024-03-31', 'CARBURANT', ?), "
                       "('000003', '2024-03-15', 'LOYER', ?), ('000004', '2024-02-29', 'LOYER', ?), "
                       "('000005', '2024-04-01', 'LOYER', ?)"),
        {raw(1000), raw(500.50), raw(20000), raw(20000), raw(20000)});
}

void TestDashboard::cleanup()
{
    m_db.reset();
    // The stamp formula set in init would otherwise carry into the next test's invoices.
    CompanyParameters() = CompanyParametersRecord();
    // Undoes Clock::setFixed from fleetUseCountsUpToNow, so later tests count hours up to the real
    // moment.
    Clock::reset();
}

void TestDashboard::periods_data()
{
    QTest::addColumn<Period>("period");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("months");
    QTest::newRow("leap February") << monthPeriod(2024, 2) << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 1;
    QTest::newRow("fourth quarter") << quarterPeriod(2024, 4) << QDate(2024, 10, 1) << QDate(2024, 12, 31)
                                    << 3;
    QTest::newRow("year") << yearPeriod(2023) << QDate(2023, 1, 1) << QDate(2023, 12, 31) << 12;
    // Dates given in the wrong order are swapped. 31/01 to 02/04 touches January through April,
    // hence 4 months.
    QTest::newRow("dates given backwards")
        << datesPeriod(QDate(2024, 4, 2), QDate(2024, 1, 31)) << QDate(2024, 1, 31) << QDate(2024, 4, 2) << 4;
}

void TestDashboard::periods()
{
    QFETCH(Period, period);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, months);
    QCOMPARE(period.first, first);
    QCOMPARE(period.last, last);
    // periodMonths gives one entry per calendar month the period touches, including leap
    // February's single month.
    QCOMPARE(periodMonths(period).size(), months);
    QVERIFY(!period.label.isEmpty());
}

void TestDashboard::monthTakingsEqualPrintedInvoices()
{
    Dashboard d;
    QString error;
    // March 2024 holds contracts 1 to 3 as invoices. Contract 5 is a reservation and contract 6
    // has no lines, so both stay out.
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    Money printedTtc, printedTva;
    for (const QString &number :
         {QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("000003")}) {
        Reports::Document doc;
        QVERIFY(Reports::buildInvoice(m_db->db(), number, {}, {}, {}, &doc, &error));
        // Reads the amount each invoice prints, so the dashboard is held to the printed, rounded
        // figures rather than to figures of its own.
        printedTtc += Money::parseOrZero(doc.value(QStringLiteral("lTotalAPayer")));
        printedTva += Money::parseOrZero(doc.value(QStringLiteral("lTVA")));
    }
    QCOMPARE(d.months.size(), 1);
    QCOMPARE(d.months.first().takings.ttc, printedTtc);
    QCOMPARE(d.months.first().takings.tva, printedTva);
    // 11 418 cash with stamp, 10 115 cheque after discount, and 10.55 transfer, where 10 plus a
    // tax of 0.555 is cut to 0.55.
    QCOMPARE(d.months.first().takings.ttc, Money::fromDouble(11418 + 10115 + 10.55));
    QCOMPARE(d.takings.tva, Money::fromDouble(1805 + 1615 + 0.55));
    QCOMPARE(d.takings.invoices, 3);
    QVERIFY(d.stampValid);
}

// May: invoices that differ from another in one input of the totals only (payment mode, rate,
// discount), and codes stored with blanks around them.
void TestDashboard::invoicesAlikeButForOneInputKeepTheirOwnTotals()
{
    // 1 000.01 + 333.33 = 1 333.34 H.T per invoice, before discount.
    const QList<double> lines{1000.01, 333.33};
    struct Invoice {
        const char *number, *client, *car, *mp;
        double tva, remise;
    };
    // 000011 and 000013 are identical. 000012 changes the mode, 000014 the rate, 000015 the
    // discount, 000016 puts blanks around the client and car codes, and 000017 goes by transfer on
    // car 002.
    const Invoice invoices[] = {
        {"000011", "0001", "001", "0", 19, 0},    {"000012", "0002", "001", "1", 19, 0},
        {"000013", "0001", "001", "0", 19, 0},    {"000014", "0001", "001", "0", 9, 0},
        {"000015", "0001", "001", "0", 19, 0.01}, {"000016", " 0001", "001 ", "0", 19, 0},
        {"000017", "0001", "002", "2", 19, 0.01},
    };
    Money printedTtc, printedTva, printedStamp;
    QString error;
    for (const Invoice &i : invoices) {
        contract(QString::fromLatin1(i.number), QStringLiteral("C"), QStringLiteral("2024-05-10"),
                 QString::fromLatin1(i.client), QString::fromLatin1(i.car), QStringLiteral("2024-05-11"),
                 QStringLiteral("08:00:00"), QStringLiteral("2024-05-11"), QStringLiteral("09:00:00"),
                 QString::fromLatin1(i.mp), i.tva, i.remise, lines);
    }
    // The expected sums come from building each invoice, so any input a total depends on must
    // reach the dashboard as it reaches the printed invoice.
    for (const Invoice &i : invoices) {
        Reports::Document doc;
        QVERIFY2(Reports::buildInvoice(m_db->db(), QString::fromLatin1(i.number), {}, {}, {}, &doc, &error),
                 qPrintable(error));
        printedTtc += Money::parseOrZero(doc.value(QStringLiteral("lTotalAPayer")));
        printedTva += Money::parseOrZero(doc.value(QStringLiteral("lTVA")));
        printedStamp += Money::parseOrZero(doc.value(QStringLiteral("lTimbre")));
    }
    Dashboard d;
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 5), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QCOMPARE(d.takings.invoices, 7);
    QCOMPARE(d.takings.ttc, printedTtc);
    QCOMPARE(d.takings.tva, printedTva);
    QCOMPARE(d.takings.stamp, printedStamp);
    // 1 333.34 at 19 %: 253.33 of tax and a stamp of 15 on cash (14 at 9 %: 120.00 of tax).
    QCOMPARE(d.byMode[Cheque].stamp, Money());
    QCOMPARE(d.byMode[Cheque].tva, Money::fromDouble(253.33));
    // Cash covers 000011, 000013, 000014, 000015 and 000016: five invoices, four at 19 % and one
    // at 9 %.
    QCOMPARE(d.byMode[Cash].invoices, 5);
    // 15 for each of the four 19 % cash invoices and 14 for the 9 % one. 000015's discount of 0.01
    // leaves 1 586.66 T.T.C., still a stamp of 15.
    QCOMPARE(d.byMode[Cash].stamp, Money::fromUnits(15 * 4 + 14));
    // 000017's discount of 0.01 brings 1 333.34 down to 1 333.33.
    QCOMPARE(d.byMode[Transfer].htNet, Money::fromDouble(1333.33));
    // The trimmed codes "001 " and " 0001" join 001 and 0001. That leaves two cars, 001 with
    // invoices 000011 to 000016 and 002 with 000017, and two clients.
    QCOMPARE(d.cars.size(), 2);
    QCOMPARE(d.cars.at(0).takings.invoices, 6);
    QCOMPARE(d.topClients.size(), 2);
    QCOMPARE(d.topClients.at(0).code, QStringLiteral("0001"));
    // 0001 holds every invoice except the cheque 000012: six.
    QCOMPARE(d.topClients.at(0).takings.invoices, 6);
}

// June: two cheque invoices of one 10.005 line each print 10.01 H.T and 11.91 to pay (1.90 of
// tax); the month is the sum of what they print, not of their unrounded amounts.
void TestDashboard::subCentLinesAddUpAsPrinted()
{
    for (const QString &number : {QStringLiteral("000021"), QStringLiteral("000022")})
        contract(number, QStringLiteral("C"), QStringLiteral("2024-06-10"), QStringLiteral("0002"),
                 QStringLiteral("001"), QStringLiteral("2024-06-11"), QStringLiteral("08:00:00"),
                 QStringLiteral("2024-06-11"), QStringLiteral("09:00:00"), QStringLiteral("1"), 19, 0,
                 {10.005});
    QString error;
    Reports::Document doc;
    QVERIFY2(Reports::buildInvoice(m_db->db(), QStringLiteral("000021"), {}, {}, {}, &doc, &error),
             qPrintable(error));
    QCOMPARE(doc.value(QStringLiteral("lTotalAPayer")), QStringLiteral("11.91"));
    Dashboard d;
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 6), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QCOMPARE(d.takings.invoices, 2);
    // 23.82 is twice the printed 11.91 (10.01 H.T plus 1.90 of tax), summed invoice by invoice.
    QCOMPARE(d.takings.ttc.toText(), QStringLiteral("23.82"));
    QCOMPARE(d.months.first().takings.ttc, Money::fromDouble(23.82));
    // H.T, net H.T and tax are each the sum of the printed parts: 2 × 10.01 and 2 × 1.90.
    QCOMPARE(d.byMode[Cheque].totalHT, Money::fromDouble(20.02));
    QCOMPARE(d.takings.htNet, Money::fromDouble(20.02));
    QCOMPARE(d.takings.tva, Money::fromDouble(3.80));
    QCOMPARE(d.cars.at(0).takings.ttc, Money::fromDouble(23.82));
}

void TestDashboard::codesNumberedByTheirTrimmedText()
{
    Records::CodeIndex codes;
    // Each accented code is written as two adjacent literals so the hex escape ends before the
    // digit that follows it.
    const QList<QByteArray> texts{"001",
                                  " 001 ",
                                  "0",
                                  "0 ",
                                  "",
                                  "   ",
                                  "ABCDEFG",
                                  "ABCDEFGH",
                                  " ABCDEFGH",
                                  "\xc3\x89"
                                  "1",
                                  "\xc3\x89"
                                  "1 ",
                                  "\xc2\xa0X"};
    QList<int> indexes;
    for (const QByteArray &t : texts)
        indexes << codes.indexOf(QByteArrayView(t));
    // Texts equal once trimmed share an index, and new trimmed texts take the next free index in
    // order of first sight. An empty text and one of blanks both trim to the same empty code.
    QCOMPARE(indexes, (QList<int>{0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6}));
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(codes.code(indexes.at(i)), QString::fromUtf8(texts.at(i)).trimmed());
    // A QString with a leading blank finds the index already given to its byte form.
    QCOMPARE(codes.indexOf(QStringLiteral(" \u00C91")), 5);
    // A code not seen before takes index 7, the eighth distinct trimmed code, which is why the
    // count is 8.
    QCOMPARE(codes.indexOf(QStringLiteral("002")), 7);
    QCOMPARE(codes.size(), 8);
}

void TestDashboard::takingsByModeAndMargin()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error));
    // Only contract 1 is cash in March: 11 418 to pay, of which 113 is stamp.
    QCOMPARE(d.byMode[Cash].ttc, Money::fromUnits(11418));
    QCOMPARE(d.byMode[Cash].stamp, Money::fromUnits(113));
    QCOMPARE(d.byMode[Cheque].remise, Money::fromUnits(1000));
    // Net H.T is the 9 500 of lines less the 1 000 discount.
    QCOMPARE(d.byMode[Cheque].htNet, Money::fromUnits(8500));
    QCOMPARE(d.byMode[Transfer].ttc, Money::fromDouble(10.55));
    // The only "Terme" invoice is April's contract 4, so March's count for that mode is zero.
    QCOMPARE(d.byMode[Term].invoices, 0);
    QCOMPARE(d.takings.stamp, Money::fromUnits(113));
    QCOMPARE(d.expenses, Money::fromDouble(21500.50));
    // Margin is net H.T less expenses: 9 500 + 8 500 + 10 − 21 500.50 = −3 490.50.
    QCOMPARE(d.months.first().margin(), Money::fromDouble(9500 + 8500 + 10 - 21500.50));
    QCOMPARE(d.expenseNatures.size(), 2);
    // Natures are ordered by their sums, largest first: rent's 20 000 ahead of fuel's 1 500.50.
    QCOMPARE(d.expenseNatures.at(0).first, QStringLiteral("LOYER"));
    QCOMPARE(d.expenseNatures.at(1).second, Money::fromDouble(1500.50));

    // April holds the unknown mode's invoice as "Terme" and nothing of March.
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 4), CompanyParameters().Formule, &d, &error));
    QCOMPARE(d.takings.invoices, 1);
    // 1 000 at 19 % gives 1 190, with no stamp since the mode is not cash.
    QCOMPARE(d.byMode[Term].ttc, Money::fromUnits(1190));
}

// Labels typed with blanks around them name the same nature; the sums are ordered anew once joined.
void TestDashboard::expenseNaturesGroupOnTheTrimmedLabel()
{
    // 700 + 600 + 500 of oil change under three spellings make 1 800, and 'LOYER ' adds 100 to
    // rent. Kept apart, each piece would fall below fuel's 1 500.50 and change the order.
    m_db->exec(
        QStringLiteral("INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES "
                       "('000006', '2024-03-02', 'VIDANGE ', ?), ('000007', '2024-03-03', 'VIDANGE', ?), "
                       "('000008', '2024-03-04', ' VIDANGE  ', ?), ('000009', '2024-03-05', 'LOYER ', ?)"),
        {raw(700), raw(600), raw(500), raw(100)});
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    const QVector<std::pair<QString, Money>> expected{
        {QStringLiteral("LOYER"), Money::fromUnits(20100)},
        {QStringLiteral("VIDANGE"), Money::fromUnits(1800)},
        {QStringLiteral("CARBURANT"), Money::fromDouble(1500.50)}};
    QCOMPARE(d.expenseNatures, expected);
}

void TestDashboard::fleetUseClipsRentalsAtTheEnds()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error));
    // 31 days of 24 hours: 744.
    QCOMPARE(d.periodHours, 31 * 24.0);
    QCOMPARE(d.cars.size(), 2);
    // Fleet cars come in code order, 001 then 002.
    const CarUse clio = d.cars.at(0), polo = d.cars.at(1);
    QCOMPARE(clio.code, QStringLiteral("001"));
    // Contract 1 gives 32 hours from 01/03 00:00 to 02/03 08:00, and contract 2 gives 28 from
    // 30/03 20:00 to the month's end.
    QCOMPARE(clio.hours, 32.0 + 28.0);
    QCOMPARE(clio.share, 60.0 / 744);
    QCOMPARE(polo.hours, 48.0);
    // 32 + 28 + 48 = 108 hours over two cars × 744 hours.
    QCOMPARE(d.fleetShare, 108.0 / (2 * 744));
    QCOMPARE(d.months.first().use(), d.fleetShare);
    QCOMPARE(clio.takings.htNet, Money::fromUnits(9500 + 8500));
    // The flag turns the ranking round: car 001 leads one way and car 002 the other.
    QCOMPARE(rankedCars(d, 10, true).first().code, QStringLiteral("001"));
    QCOMPARE(rankedCars(d, 1, false).first().code, QStringLiteral("002"));

    // Two dates cut inside a rental: 01/03 to 01/03 holds 24 of contract 1's hours.
    QVERIFY(computeDashboard(m_db->db(), datesPeriod(QDate(2024, 3, 1), QDate(2024, 3, 1)), {}, &d, &error));
    QCOMPARE(d.cars.at(0).hours, 24.0);
    QCOMPARE(d.cars.at(0).share, 1.0);
}

// A rental out since October, back in May, fills April: the reads reach back to the longest
// rental before the period's first day.
void TestDashboard::rentalStartedLongBeforeThePeriodCounts()
{
    // A third car widens the fleet, and its only rental has no lines, so it adds hours but no
    // takings.
    m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('003', 'IBIZA', '333-16')"));
    contract(QStringLiteral("000020"), QStringLiteral("C"), QStringLiteral("2023-10-01"),
             QStringLiteral("0004"), QStringLiteral("003"), QStringLiteral("2023-10-01"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-05-02"), QStringLiteral("08:00:00"),
             QStringLiteral("1"), 19, 0, {});
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 4), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QCOMPARE(d.cars.size(), 3);
    const auto ibiza =
        std::find_if(d.cars.cbegin(), d.cars.cend(), [](const CarUse &c) { return c.code == "003"; });
    QVERIFY(ibiza != d.cars.cend());
    // April's 30 days, all inside the rental from 01/10/2023 to 02/05/2024.
    QCOMPARE(ibiza->hours, 30 * 24.0);
    QCOMPARE(ibiza->share, 1.0);
}

// Ends inside days: the reads' day arithmetic must give way to moments. A rental ending
// before it starts counts nothing, a missing time counts as 0h00.
// The days ahead of the clock are not yet the fleet's to use: March's contracts give CLIO 32
// hours (then 30/03 20:00 onwards) and POLO 48 hours (10/03 to 12/03).
void TestDashboard::fleetUseCountsUpToNow_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<Period>("period");
    QTest::addColumn<double>("periodHours");
    QTest::addColumn<QList<double>>("monthHours"); // of one car
    QTest::addColumn<double>("contractHours");
    QTest::newRow("now inside the month")
        << QDateTime(QDate(2024, 3, 16), QTime(12, 0)) << monthPeriod(2024, 3) << 15.5 * 24
        << QList<double>{15.5 * 24} << 80.0;
    QTest::newRow("now inside a contract")
        << QDateTime(QDate(2024, 3, 11), QTime(8, 0)) << monthPeriod(2024, 3) << 10 * 24 + 8.0
        << QList<double>{10 * 24 + 8.0} << 32 + 24.0;
    QTest::newRow("quarter: months ahead are empty")
        << QDateTime(QDate(2024, 2, 1), QTime(6, 0)) << quarterPeriod(2024, 1) << 31 * 24 + 6.0
        << QList<double>{31 * 24.0, 6.0, 0.0} << 0.0;
    QTest::newRow("period wholly ahead") << QDateTime(QDate(2024, 2, 10), QTime(0, 0)) << monthPeriod(2024, 3)
                                         << 0.0 << QList<double>{0.0} << 0.0;
    QTest::newRow("period wholly past") << QDateTime(QDate(2024, 5, 1), QTime(9, 0)) << monthPeriod(2024, 3)
                                        << 31 * 24.0 << QList<double>{31 * 24.0} << 32 + 28 + 48.0;
}

void TestDashboard::fleetUseCountsUpToNow()
{
    QFETCH(QDateTime, now);
    QFETCH(Period, period);
    QFETCH(double, periodHours);
    QFETCH(QList<double>, monthHours);
    QFETCH(double, contractHours);
    // The fixed clock holds until cleanup resets it.
    Clock::setFixed(now);
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), period, CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QCOMPARE(d.periodHours, periodHours);
    // Two fleet cars double every hour count.
    QCOMPARE(d.fleetHours, 2 * periodHours);
    QCOMPARE(d.months.size(), monthHours.size());
    for (int m = 0; m < monthHours.size(); ++m)
        QCOMPARE(d.months.at(m).fleetHours, 2 * monthHours.at(m));
    QCOMPARE(d.contractHours, contractHours);
    // The share is contract hours over the fleet's hours, and zero when no hour of the period has
    // passed yet.
    QCOMPARE(d.fleetShare, periodHours > 0 ? contractHours / (2 * periodHours) : 0.0);
}

void TestDashboard::secondsInsideWindowsEndingAtAnyMoment()
{
    // Ends at 08:00 on the day it starts at 10:00, so it counts nothing.
    contract(QStringLiteral("000007"), QStringLiteral("C"), QStringLiteral("2024-03-20"),
             QStringLiteral("0004"), QStringLiteral("002"), QStringLiteral("2024-03-20"),
             QStringLiteral("10:00:00"), QStringLiteral("2024-03-20"), QStringLiteral("08:00:00"),
             QStringLiteral("0"), 19, 0, {});
    // Written directly to leave both times NULL: 15/03 00:00 to 16/03 00:00, 24 hours of car 001.
    m_db->exec(
        QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                       "DATEF_CTR, HREF_CTR) VALUES ('000008', '2024', '2024-03-15', 'C', '0004', '001', "
                       "'2024-03-15', NULL, '2024-03-16', NULL)"));
    // Two hours on the morning of a day a window ends at noon: they belong to that window.
    contract(QStringLiteral("000009"), QStringLiteral("C"), QStringLiteral("2024-03-11"),
             QStringLiteral("0004"), QStringLiteral("002"), QStringLiteral("2024-03-11"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-11"), QStringLiteral("10:00:00"),
             QStringLiteral("0"), 19, 0, {});
    // Seconds on the Julian day scale, so the windows are given as moments and not as days.
    const auto at = [](int day, int hour) { return QDate(2024, 3, day).toJulianDay() * 86400 + hour * 3600; };
    // Three windows: 01 06:00 to 02 00:00, 02 00:00 to 11 12:00, and 11 12:00 to 31 22:00. Each
    // ends at a moment inside a day.
    const QVector<std::pair<qint64, qint64>> windows{
        {at(1, 6), at(2, 0)}, {at(2, 0), at(11, 12)}, {at(11, 12), at(31, 22)}};
    Records::ContractCodes codes;
    Records::ContractSeconds seconds;
    QString error;
    // Reads from 01/03 to 31/03, but counts only seconds between 01/03 06:00 and 31/03 22:00 and
    // splits them into the windows.
    QVERIFY2(Records::readContractSeconds(m_db->db(), QDate(2024, 3, 1), QDate(2024, 3, 31), at(1, 6),
                                          at(31, 22), windows, &codes, &seconds, &error),
             qPrintable(error));
    const auto hoursOf = [&](const char *car) {
        const int i = codes.cars.indexOf(QString::fromLatin1(car));
        // A car whose index lies past the end of perCar reads as zero hours.
        return i < seconds.perCar.size() ? seconds.perCar.at(i) / 3600.0 : 0.0;
    };
    // 001: 26 hours of the rental from February, 26 of the one into April, 24 undated hours.
    QCOMPARE(hoursOf("001"), 76.0);
    // 48 hours of contract 3 plus the 2 hours of contract 9. The reservation and contract 7 add
    // nothing.
    QCOMPARE(hoursOf("002"), 48.0 + 2.0);
    // The first window holds 18 hours of contract 1. The second holds 8 of contract 1, 28 of
    // contract 3 and 2 of contract 9. The third holds 20 of contract 3, 24 undated hours and 26 of
    // contract 2.
    QCOMPARE(seconds.perWindow, (QVector<qint64>{18 * 3600, 38 * 3600, 70 * 3600}));
}

void TestDashboard::quarterSpreadsOverItsMonths()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), quarterPeriod(2024, 1), CompanyParameters().Formule, &d, &error));
    // One entry per month of the quarter, January included though it holds nothing.
    QCOMPARE(d.months.size(), 3);
    QCOMPARE(d.months.at(0).takings.invoices, 0);
    // February's only expense is the rent dated 29/02.
    QCOMPARE(d.months.at(1).expenses, Money::fromUnits(20000));
    QCOMPARE(d.months.at(2).takings.invoices, 3);
    // February: contract 1's 40 hours from 28/02 08:00 and the uninvoiced contract's day.
    QCOMPARE(d.months.at(1).contractHours, 40.0 + 24.0);
    // Leap February: 29 days for each of the two cars.
    QCOMPARE(d.months.at(1).fleetHours, 2 * 29 * 24.0);
    QCOMPARE(d.months.at(2).contractHours, 108.0);
    // 64 hours in February plus 108 in March; January has none.
    QCOMPARE(d.contractHours, 172.0);
}

// A period covering the history and one month of it are read differently on the server (the
// lines summed in one pass or per contract): both give the same figures.
void TestDashboard::wholeHistoryAddsUpItsMonths()
{
    Dashboard whole;
    QString error;
    // Built from dates rather than as a year, so it spans the whole history and is read in one
    // pass.
    QVERIFY2(computeDashboard(m_db->db(), datesPeriod(QDate(2024, 1, 1), QDate(2024, 12, 31)),
                              CompanyParameters().Formule, &whole, &error),
             qPrintable(error));
    QCOMPARE(whole.months.size(), 12);
    Takings sum;
    double hours = 0;
    QMap<QString, Money> carTtc;
    for (int month = 1; month <= 12; ++month) {
        Dashboard d;
        QVERIFY2(
            computeDashboard(m_db->db(), monthPeriod(2024, month), CompanyParameters().Formule, &d, &error),
            qPrintable(error));
        // Each month of the whole must equal the same month computed on its own: takings, cash
        // stamp and hours.
        QCOMPARE(whole.months.at(month - 1).takings.ttc, d.takings.ttc);
        QCOMPARE(whole.months.at(month - 1).byMode[Cash].stamp, d.byMode[Cash].stamp);
        QCOMPARE(whole.months.at(month - 1).contractHours, d.contractHours);
        sum.add(d.takings);
        hours += d.contractHours;
        for (const CarUse &car : std::as_const(d.cars))
            carTtc[car.code] += car.takings.ttc;
    }
    // Contracts 1 to 3 in March and contract 4 in April.
    QCOMPARE(whole.takings.invoices, 4);
    QCOMPARE(whole.takings.ttc, sum.ttc);
    QCOMPARE(whole.takings.htNet, sum.htNet);
    QCOMPARE(whole.contractHours, hours);
    // Each car's T.T.C. over the year must equal the sum of its months.
    for (const CarUse &car : std::as_const(whole.cars))
        QCOMPARE(car.takings.ttc, carTtc.value(car.code));
}

// A period of a few days is read by the range of its contracts' numbers on the server: the
// lines of the numbers around it stay out, and a period without contracts reads nothing.
void TestDashboard::shortPeriodsSumOnlyTheirContractsLines_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<Money>("ttc");
    // Contract 1 is dated 05/03. Its rental ended on 02/03, but periods select invoices by
    // contract date.
    QTest::newRow("first contract alone")
        << QDate(2024, 3, 1) << QDate(2024, 3, 8) << 1 << Money::fromUnits(11418);
    // Contracts 2 (20/03) and 3 (31/03). Contract 6, dated 15/03 and without lines, stays out.
    QTest::newRow("second and third") << QDate(2024, 3, 19) << QDate(2024, 3, 31) << 2
                                      << Money::fromUnits(10115) + Money::fromDouble(10.55);
    // Only the reservation is dated inside this range, and it is not an invoice, so there are no
    // lines to sum.
    QTest::newRow("no contract") << QDate(2024, 3, 6) << QDate(2024, 3, 10) << 0 << Money();
}

void TestDashboard::shortPeriodsSumOnlyTheirContractsLines()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, invoices);
    QFETCH(Money, ttc);
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), datesPeriod(first, last), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QCOMPARE(d.takings.invoices, invoices);
    QCOMPARE(d.takings.ttc, ttc);
}

void TestDashboard::carsOutsideTheFleetFollowByCode()
{
    // Car 009 is not in the fleet table but has an invoiced line of 100 and 24 hours.
    contract(QStringLiteral("000030"), QStringLiteral("C"), QStringLiteral("2024-03-10"),
             QStringLiteral("0001"), QStringLiteral("009"), QStringLiteral("2024-03-10"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-11"), QStringLiteral("08:00:00"),
             QStringLiteral("0"), 19, 0, {100});
    // Car 005 is not in the fleet either: 01/03 08:00 to 02/03 20:00 is 36 hours, with no lines.
    contract(QStringLiteral("000031"), QStringLiteral("C"), QStringLiteral("2024-03-20"),
             QStringLiteral("0001"), QStringLiteral("005"), QStringLiteral("2024-03-01"),
             QStringLiteral("08:00:00"), QStringLiteral("2024-03-02"), QStringLiteral("20:00:00"),
             QStringLiteral("0"), 19, 0, {});
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    QStringList codes;
    for (const CarUse &car : std::as_const(d.cars))
        codes << car.code;
    // Fleet cars first, then the unknown codes in code order.
    QCOMPARE(codes, QStringList({"001", "002", "005", "009"}));
    QCOMPARE(d.cars.at(2).hours, 36.0);
    QCOMPARE(d.cars.at(2).takings.invoices, 0);
    QCOMPARE(d.cars.at(3).hours, 24.0);
    // A car missing from the fleet table has no designation of its own and shows this placeholder.
    QCOMPARE(d.cars.at(3).designation, QStringLiteral("????"));
}

void TestDashboard::clients()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error));
    QCOMPARE(d.topClients.size(), 2);
    QCOMPARE(d.topClients.at(0).code, QStringLiteral("0001"));
    QCOMPARE(d.topClients.at(0).name, QStringLiteral("BENALI"));
    // Contract 1's 9 500 plus contract 3's 10 net H.T.
    QCOMPARE(d.topClients.at(0).takings.htNet, Money::fromUnits(9510));
    // 0002's only March invoice is contract 2; contract 6 has no lines.
    QCOMPARE(d.topClients.at(1).takings.ttc, Money::fromUnits(10115));
    // 0003 by its creation date; 0001, without one, by its first record; 0004's first record
    // is a reservation of March too; 0002 was made in 2023.
    QCOMPARE(d.newClients, 3);
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 4), CompanyParameters().Formule, &d, &error));
    // April's only client, 0002, was created in 2023.
    QCOMPARE(d.newClients, 0);
}

void TestDashboard::csvReadsBack()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), monthPeriod(2024, 3), CompanyParameters().Formule, &d, &error));
    // One table per view; the test picks the margin table by its name.
    QVector<Table> tables = dashboardTables(d);
    Table margin;
    for (const Table &t : tables)
        if (t.name == QLatin1String("marge"))
            margin = t;
    // A text cell with a separator and quotes, and a numeric cell with one decimal, to test
    // quoting and the decimal comma.
    margin.rows.append({{QStringLiteral("Note; \"à part\""), false}, {QStringLiteral("1234567.5"), true}});

    const QString path = m_db->path() + QStringLiteral("/marge.csv");
    QVERIFY(writeTableCsv(margin, path, &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark comes first, ahead of the header.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CRLF. The empty piece after the last one is dropped.
    const QStringList lines =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + margin.rows.size());
    QCOMPARE(csvFields(lines.at(0)), (QStringList{QStringLiteral("Mois"), QStringLiteral("Recettes H.T"),
                                                  QStringLiteral("Dépenses"), QStringLiteral("Marge")}));
    // Net H.T is 9 500 + 8 500 + 10 = 18 010. Amounts carry a decimal comma and no grouping.
    QCOMPARE(csvFields(lines.at(1)), (QStringList{QStringLiteral("Mars 2024"), QStringLiteral("18010,00"),
                                                  QStringLiteral("21500,50"), QStringLiteral("-3490,50")}));
    // The quoted text returns whole, and the number keeps its one decimal with only its point
    // changed to a comma.
    QCOMPARE(csvFields(lines.last()),
             (QStringList{QStringLiteral("Note; \"à part\""), QStringLiteral("1234567,5")}));
}

void TestDashboard::chartBarsGroupLongPeriods_data()
{
    QTest::addColumn<Period>("period");
    QTest::addColumn<QStringList>("labels"); // first, second, last
    QTest::addColumn<int>("bars");
    // Up to 24 months, one bar per month.
    QTest::newRow("a year by month") << yearPeriod(2024) << QStringList{"01/24", "02/24", "12/24"} << 12;
    QTest::newRow("24 months by month") << datesPeriod(QDate(2023, 1, 1), QDate(2024, 12, 31))
                                        << QStringList{"01/23", "02/23", "12/24"} << 24;
    // 25 months go by quarter: four quarters each for 2023 and 2024, and one for 2025.
    QTest::newRow("25 months by quarter")
        << datesPeriod(QDate(2023, 1, 1), QDate(2025, 1, 31)) << QStringList{"T1 23", "T2 23", "T1 25"} << 9;
    // February 2022 to March 2024 is 26 months. Its first bar is a quarter the period starts in
    // partway.
    QTest::newRow("a quarter cut by the period")
        << datesPeriod(QDate(2022, 2, 15), QDate(2024, 3, 31)) << QStringList{"T1 22", "T2 22", "T1 24"} << 9;
    // 96 months still go by quarter: 32 bars.
    QTest::newRow("eight years by quarter") << datesPeriod(QDate(2017, 1, 1), QDate(2024, 12, 31))
                                            << QStringList{"T1 17", "T2 17", "T4 24"} << 32;
    // 121 months go by year, 2014 to 2024.
    QTest::newRow("121 months by year")
        << datesPeriod(QDate(2014, 3, 1), QDate(2024, 3, 31)) << QStringList{"2014", "2015", "2024"} << 11;
}

// Every bar holds its months: the bars add up to the period whatever their width.
void TestDashboard::chartBarsGroupLongPeriods()
{
    QFETCH(Period, period);
    QFETCH(QStringList, labels);
    QFETCH(int, bars);
    Dashboard d;
    QString error;
    QVERIFY2(computeDashboard(m_db->db(), period, CompanyParameters().Formule, &d, &error),
             qPrintable(error));
    // Grouping must lose nothing: the bars are summed below and compared with the period's totals.
    const QVector<ChartBar> shown = chartBars(d);
    QCOMPARE(shown.size(), bars);
    QCOMPARE((QStringList{shown.at(0).label, shown.at(1).label, shown.last().label}), labels);
    Money takings, expenses;
    double contractHours = 0, fleetHours = 0;
    for (const ChartBar &bar : shown) {
        takings += bar.takings;
        expenses += bar.expenses;
        contractHours += bar.contractHours;
        fleetHours += bar.fleetHours;
    }
    // Bars carry net H.T as their takings.
    QCOMPARE(takings, d.takings.htNet);
    QCOMPARE(expenses, d.expenses);
    QCOMPARE(contractHours, d.contractHours);
    QCOMPARE(fleetHours, d.fleetHours);
}

// Ten years and a month of figures, at the printed size and the screen's smallest: every label
// whole, amounts grouped, and the expenses on a scale of their own that they fill.
void TestDashboard::chartsReadOverTenYears()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), datesPeriod(QDate(2014, 3, 1), QDate(2024, 3, 31)),
                             CompanyParameters().Formule, &d, &error));
    // The printed size and the screen's smallest.
    for (const QSize size : {QSize(960, 440), QSize(360, 260)}) {
        for (int which = 0; which < 2; ++which) {
            QChartView view;
            // The index picks which of the dashboard charts to draw; the test reads charts 0 and
            // 1.
            view.setChart(dashboardChart(d, which));
            view.resize(size);
            // Grabbing the view lays the chart out, so its axis labels exist as scene items.
            view.grab();
            QStringList texts;
            for (QGraphicsItem *item : view.scene()->items()) {
                if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
                    texts << text->toPlainText();
                else if (auto *simple = qgraphicsitem_cast<QGraphicsSimpleTextItem *>(item))
                    texts << simple->text();
            }
            // The first and last years must both show, not just some of them.
            QVERIFY2(texts.contains(QStringLiteral("2014")) && texts.contains(QStringLiteral("2024")),
                     qPrintable(texts.join('|')));
            // No label may be elided, whether with three dots, a horizontal ellipsis or a vertical
            // one.
            for (const QString &t : std::as_const(texts))
                QVERIFY2(!t.contains(QStringLiteral("...")) && !t.contains(QChar(0x2026)) &&
                             !t.contains(QChar(0x22ee)),
                         qPrintable(t));
            if (which == 0) {
                // Amounts are grouped by thousands with a space.
                QVERIFY2(texts.contains(QStringLiteral("20 000")), qPrintable(texts.join('|')));
                // The expenses are the chart's second series, drawn against an axis of their own.
                auto *expenses = qobject_cast<QLineSeries *>(view.chart()->series().value(1));
                QVERIFY(expenses);
                const auto *scale = qobject_cast<QValueAxis *>(expenses->attachedAxes().value(1));
                QVERIFY(scale);
                // 41 500.50 spent in 2024 (February and March's rent, March's fuel): the axis no
                // higher than twice that.
                QVERIFY2(scale->max() >= 41500.50 && scale->max() <= 2 * 41500.50,
                         qPrintable(QString::number(scale->max())));
            }
        }
    }
}

void TestDashboard::printedDocumentHoldsChartsAndTables()
{
    Dashboard d;
    QString error;
    QVERIFY(computeDashboard(m_db->db(), yearPeriod(2024), CompanyParameters().Formule, &d, &error));
    const QVector<Table> tables = dashboardTables(d);
    // A blank image stands for each chart; only their count matters here.
    QImage chart(800, 400, QImage::Format_RGB32);
    chart.fill(Qt::white);
    const Reports::Document doc =
        dashboardDocument(d, tables, {chart, chart, chart}, QStringLiteral("KALVIS AUTO"));
    int images = 0;
    for (const Reports::Page &page : doc.pages)
        for (const Reports::Item &item : page.items)
            images += item.kind == Reports::Item::Kind::Image ? 1 : 0;
    // Three images were passed and three must appear, wherever the pages break.
    QCOMPARE(images, 3);
    QCOMPARE(doc.value(QStringLiteral("lPeriode")), QStringLiteral("Année 2024"));
    for (const Table &t : tables)
        QVERIFY2(doc.hasText(t.title), qPrintable(t.title));
    // 11 418 + 10 115 + 10.55 in March, plus 1 190 in April.
    QVERIFY(doc.hasText(QStringLiteral("22 733.55"))); // the year's T.T.C., March and April
    QVERIFY(doc.pageCount() >= 2);
    // Every page carries its own page number.
    for (int page = 0; page < doc.pageCount(); ++page)
        QVERIFY2(doc.texts(page).contains(QStringLiteral("Page %1").arg(page + 1)),
                 qPrintable(doc.texts(page).join('|')));
}

void TestDashboard::printedTablesReadOnEveryPage_data()
{
    QTest::addColumn<QStringList>("values"); // one row's cells, the first a text
    // A one-digit count beside wider amounts: the narrow column must still keep its gap.
    QTest::newRow("a count beside an amount") << QStringList{"Ligne A", "9", "181165.00", "12.5"};
    // Eight of the widest amounts, more than fit across the page at full size, so the text must
    // shrink.
    QTest::newRow("widest amounts, more than the page holds at full size")
        << QStringList{"Ligne A",       "9999999999.99", "9999999999.99", "9999999999.99", "9999999999.99",
                       "9999999999.99", "9999999999.99", "9999999999.99", "9999999999.99"};
}

// A table longer than a page: on every page its column titles stand above its rows, the text
// of two columns never touches, and a column keeps one size from top to bottom.
void TestDashboard::printedTablesReadOnEveryPage()
{
    QFETCH(QStringList, values);
    Table table;
    table.name = QStringLiteral("essai");
    table.title = QStringLiteral("Essai");
    // The first column is titled "Mois" and the others "Montant 1", "Montant 2" and so on.
    for (int c = 0; c < values.size(); ++c)
        table.headers << (c == 0 ? QStringLiteral("Mois") : QStringLiteral("Montant %1").arg(c));
    // 150 rows run over several pages. Every third row shows "1.00", so the widths cannot come
    // from one row alone.
    for (int r = 0; r < 150; ++r) {
        QVector<Cell> row{{values.first(), false}};
        for (int c = 1; c < values.size(); ++c)
            row.append({r % 3 ? values.at(c) : QStringLiteral("1.00"), true});
        table.rows.append(row);
    }
    Dashboard d;
    // Only the period is set; the document needs nothing more to lay out a table.
    d.period = monthPeriod(2024, 3);
    const Reports::Document doc = dashboardDocument(d, {table}, {}, QStringLiteral("KALVIS AUTO"));
    QVERIFY(doc.pageCount() >= 3);
    // Keyed by each column's left edge, rounded to hundredths so float noise cannot split one
    // column into two.
    QMap<int, double> columnPoints; // by the column's left edge
    int rows = 0;
    for (int page = 0; page < doc.pageCount(); ++page) {
        // −1 means the header has not been found on this page. The first row's top starts past any
        // page.
        double headerBottom = -1, firstRow = 1e9;
        QMap<double, QList<Reports::Item>> lines; // the row's cells by their top
        for (const Reports::Item &item : doc.pages.at(page).items) {
            if (item.kind != Reports::Item::Kind::Text)
                continue;
            // The header of the second column marks where the column titles end on this page.
            if (item.text == QStringLiteral("Montant 1"))
                headerBottom = item.rect.bottom();
            // Every row repeats the first cell's text, so these items count the rows and mark
            // where the first one starts.
            if (item.text == values.first()) {
                firstRow = qMin(firstRow, item.rect.top());
                ++rows;
            }
            // Apart from the page number, any text shrunk below 7.5 points must stay at 5 or more.
            if (item.font.points < 7.5 && item.text != QStringLiteral("Page %1").arg(page + 1))
                QVERIFY2(item.font.points >= 5, qPrintable(item.text));
        }
        // Groups the row cells by their top edge, leaving out the page number and table captions
        // beginning with "Tableau".
        for (const Reports::Item &item : doc.pages.at(page).items)
            if (item.kind == Reports::Item::Kind::Text && item.rect.top() >= firstRow &&
                item.text != QStringLiteral("Page %1").arg(page + 1) &&
                !item.text.startsWith(QStringLiteral("Tableau")))
                lines[item.rect.top()].append(item);
        // Checks that the titles were found and stand above the page's first row, within 0.01.
        QVERIFY2(headerBottom >= 0 && headerBottom <= firstRow + 0.01,
                 qPrintable(QStringLiteral("page %1").arg(page + 1)));
        for (const QList<Reports::Item> &line : std::as_const(lines)) {
            QCOMPARE(line.size(), values.size());
            double inkRight = -1;
            for (const Reports::Item &cell : line) {
                const double width = Reports::textSize(cell).width();
                const bool right = cell.align & Qt::AlignRight;
                // Right-aligned text ends at the cell's right edge, so its ink starts one text
                // width before that edge.
                const double inkLeft = right ? cell.rect.right() - width : cell.rect.left();
                // At least 1.5 points between one cell's ink and the next. The −1 start asks the
                // same of the first cell against 0.5.
                QVERIFY2(inkLeft - inkRight >= 1.5, qPrintable(cell.text));
                QVERIFY2(Reports::textFits(cell), qPrintable(cell.text));
                inkRight = right ? cell.rect.right() : cell.rect.left() + width;
                const double left = std::round(cell.rect.left() * 100) / 100;
                if (!columnPoints.contains(left))
                    columnPoints.insert(left, cell.font.points);
                // Each column keeps the size it first had, on every page.
                QCOMPARE(cell.font.points, columnPoints.value(left));
            }
        }
    }
    QCOMPARE(rows, 150);
    // As many distinct left edges as columns, so no column moved across pages.
    QCOMPARE(columnPoints.size(), values.size());
}

void TestDashboard::screenShowsThePeriodAndExportsTheShownTable()
{
    // Records every prompt the screen shows, so a failed display can be seen without a dialog.
    PromptRecorder prompts;
    TfrmDashboard screen;
    // With the first period kind and the third month of 2024, the screen shows March, as checked
    // below.
    child<QComboBox>(&screen, "cmbPeriode")->setCurrentIndex(0);
    child<QComboBox>(&screen, "cmbMois")->setCurrentIndex(2);
    child<QSpinBox>(&screen, "seAnnee")->setValue(2024);
    screen.btnShowClick();
    // No prompt means the period was accepted and computed.
    QVERIFY(prompts.entries().isEmpty());
    QCOMPARE(screen.dashboard().period.first, QDate(2024, 3, 1));
    QCOMPARE(child<QLabel>(&screen, "lPeriode")->text(), QStringLiteral("Mars 2024"));
    auto *grid = child<QTableWidget>(&screen, "grd_marge");
    // The screen groups with a space and uses a point, unlike the CSV's −3490,50.
    QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("-3 490.50"));
    const QList<QImage> charts = screen.chartImages();
    QCOMPARE(charts.size(), 3);
    for (const QImage &chart : charts)
        QVERIFY(!chart.isNull());

    // Two dates the wrong way round are refused on the first date.
    child<QComboBox>(&screen, "cmbPeriode")->setCurrentIndex(3);
    child<DateEdit>(&screen, "edDu")->setDate(QDate(2024, 4, 1));
    child<DateEdit>(&screen, "edAu")->setDate(QDate(2024, 3, 1));
    screen.btnShowClick();
    QCOMPARE(prompts.entries(),
             QStringList{QStringLiteral("error: La date de début de la période est après sa date de fin !")});
    // The refused period leaves the shown dashboard as it was.
    QCOMPARE(screen.dashboard().period.first, QDate(2024, 3, 1));

    // "Exporter en CSV" writes the table of the tab shown.
    auto *tabs = child<QTabWidget>(&screen, "pgTableaux");
    // Shows the margin tab, so its table is the one exported.
    tabs->setCurrentWidget(grid);
    QString suggested;
    const QString path = m_db->path() + QStringLiteral("/export.csv");
    // Replaces the file dialog: it records the suggested name and answers with a path under the
    // test directory.
    TfrmDashboard::setCsvNameAsker([&](QWidget *, const QString &name) {
        suggested = name;
        return path;
    });
    screen.btnCsvClick();
    // Puts back the normal asker, so the hook does not outlive this screen.
    TfrmDashboard::setCsvNameAsker(nullptr);
    // The suggested name joins the table's name with the period's first and last dates.
    QVERIFY(suggested.endsWith(QStringLiteral("marge_20240301_20240331.csv")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the margin as the CSV writes it, with a decimal comma.
    QVERIFY(file.readAll().contains("-3490,50"));

    // Only when the variable is set, the screen and each printed page at 72 dpi are saved as
    // images; nothing is checked.
    if (qEnvironmentVariableIsSet("KALVIS_SNAPSHOT_DIR")) {
        screen.resize(1100, 760);
        tabs->setCurrentIndex(0);
        screen.show();
        QTest::qWait(100);
        screen.grab().save(qEnvironmentVariable("KALVIS_SNAPSHOT_DIR") + QStringLiteral("/dashboard.png"));
        const Reports::Document doc =
            dashboardDocument(screen.dashboard(), screen.tables(), charts, QStringLiteral("KALVIS AUTO"));
        for (int page = 0; page < doc.pageCount(); ++page)
            Reports::pageImage(doc, page, 72)
                .save(qEnvironmentVariable("KALVIS_SNAPSHOT_DIR") +
                      QStringLiteral("/dashboard-page%1.png").arg(page + 1));
    }
}

// Creates the application the widgets and charts need, then runs every slot above with init and
// cleanup around each.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
