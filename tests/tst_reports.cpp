/*
 * Checks each printed form built from rental data: invoices, reservation and payment vouchers, the
 * contract front, the blank and back forms, the price detail, and the technical sheet with its
 * dialog. Some builders read a contract from the test database (buildInvoice,
 * buildReservationVoucher, buildContractFront, buildTechSheet); others lay out a plain struct
 * (invoiceDocument, paymentVoucherDocument and the like). The tests read named items back through
 * Document::value() and named(). init() gives each test a new database seeded with one client, one
 * car and one wilaya, a fixed clock and the company parameters from company(). cleanup() clears
 * the dialog hooks and restores the clock.
 */
#include "core/amountinwords.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/sharedvalues.h"
#include "core/stampduty.h"
#include "promptrecorder.h"
#include "reports/contractforms.h"
#include "reports/invoicereport.h"
#include "reports/pricedetail.h"
#include "reports/renderer.h"
#include "reports/reportjobs.h"
#include "reports/techsheet.h"
#include "reports/tfrmfichetech.h"
#include "reports/tfrmpreview.h"
#include "reports/vouchers.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetmodal.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Reports;

class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invoiceFooter_data();
    void invoiceFooter();
    void invoiceLinesAndNumber();
    void invoiceWithoutLinesOrRecord();
    void longInvoiceCarriesTotalsOnEveryPage();
    void reservationVoucher_data();
    void reservationVoucher();
    void paymentVoucher_data();
    void paymentVoucher();
    void contractDuration_data();
    void contractDuration();
    void contractFront();
    void contractFrontOfMissingRecord();
    void blankAndBackForms();
    void priceDetailPrintsItsTexts();
    void techSheet();
    void techSheetDialog();
    void everyDocumentRendersToPdf();

private:
    // Recreated by init() for each test, so the rows one test inserts are set up again from
    // scratch for the next.
    std::unique_ptr<TestDatabase> m_db;
    // Records the prompts raised during a test; tests that assert its entries are empty check that
    // the builder showed no prompt.
    std::unique_ptr<PromptRecorder> m_prompts;
};

namespace
{

// A company fixture whose values reappear in the expected texts. For example, "M.F : MF-2" comes
// from MF, "KALVIS AUTO SARL" joins name and Statut, and "Oran, le ..." starts with Ville.
Company company()
{
    Company c;
    c.name = QStringLiteral("KALVIS AUTO");
    c.params.Statut = QStringLiteral("SARL");
    c.params.Adr = QStringLiteral("12 RUE DES ROSES ORAN");
    c.params.Tel = QStringLiteral("041 00 00 00");
    c.params.Mob = QStringLiteral("0550 00 00 00");
    c.params.Fax = QStringLiteral("041 11 11 11");
    c.params.RC = QStringLiteral("RC-1");
    c.params.MF = QStringLiteral("MF-2");
    c.params.AI = QStringLiteral("AI-3");
    c.params.RIB = QStringLiteral("RIB-4");
    c.params.Capital = QStringLiteral("Capital 1 000 000 DA");
    c.params.Ville = QStringLiteral("Oran");
    return c;
}

// Builds one invoice line; flat clears hasQuantity and hasUnitPrice, marking a line that has no
// quantity or unit price.
InvoiceReportLine line(const QString &desig, double qty, double price, double tva, double total,
                       bool flat = false)
{
    InvoiceReportLine l;
    l.designation = desig;
    l.quantity = Money::fromDouble(qty);
    l.unitPrice = Money::fromDouble(price);
    l.hasQuantity = l.hasUnitPrice = !flat;
    l.tva = Money::fromDouble(tva);
    l.total = Money::fromDouble(total);
    return l;
}

// Uses the same page count as the model tests: it matches "/Type /Page" but not "/Pages", and
// gives -1 for a file that cannot be opened.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// Texts of the footer captions, in order, on a page.
QStringList footerCaptions(const Document &doc, int page)
{
    // Captions are matched as whole texts and kept in page order, so the result shows which footer
    // rows were printed and in what sequence.
    const QStringList known = {QStringLiteral("Total H.T :"),      QStringLiteral("Remise :"),
                               QStringLiteral("H.T ap. Remise :"), QStringLiteral("T.V.A :"),
                               QStringLiteral("Timbre :"),         QStringLiteral("Total à payer :")};
    QStringList out;
    for (const QString &t : doc.texts(page))
        if (known.contains(t))
            out << t;
    return out;
}

} // namespace

void TestReports::init()
{
    // Sets up a new recorder and database for each test; the fixed clock supplies the 15/03/2024
    // that the technical sheet dialog prints.
    m_prompts = std::make_unique<PromptRecorder>();
    m_db = std::make_unique<TestDatabase>();
    Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    Shared::setWorkYear(2024);
    CompanyParameters() = company().params;
    setCompanyName(company().name);
    // Wilaya code 31 maps to ORAN, which invoices print for client 0001 through its WIL column.
    m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', '31', 'ORAN')"));
    m_db->exec(
        QStringLiteral("INSERT INTO FCLD (CODE, NOM, ADR, WIL, ID_PIECE) VALUES ('0001', 'BENALI AHMED', "
                       "'5 RUE KHEMISTI', '31', '0')"));
    // Money columns hold the amount times 10 000, so TARIF 35000000 reads back as "3 500.00" on
    // the reservation voucher.
    m_db->exec(
        QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM, NO_POLICE) VALUES "
                       "('001', 'CLIO 4', '12345-116-31', 'RENAULT', 'VF1ABC', 35000000, 300, 'POL-9')"));
}

void TestReports::cleanup()
{
    // The modal and print-dialog runners are global hooks. The lambda in techSheetDialog captures
    // locals by reference, so it must be cleared before those locals go away.
    setModalRunner(nullptr);
    TfrmPreview::setPrintDialogRunner(nullptr);
    m_db.reset();
    m_prompts.reset();
    Clock::reset();
}

void TestReports::invoiceFooter_data()
{
    QTest::addColumn<QString>("mp");
    QTest::addColumn<double>("remise");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QList<double>>("totals");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("values"); // lTotalHT, lRemise, lHTNet, lTVA, lTimbre, lTotalAPayer
    const QStringList closed = {QStringLiteral("Total H.T :"), QStringLiteral("T.V.A :"),
                                QStringLiteral("Total à payer :")};
    // Worked cheque row: 9 000 + 500 = 9 500 before tax; 19 % of that is 1 805, for a total of 11
    // 305. Mode "2" adds no stamp, and an empty value cell means that the named item must be
    // absent.
    QTest::newRow("cheque, no discount")
        << QStringLiteral("2") << 0.0 << 19.0 << QStringLiteral("TTC * 0.01") << QList<double>{9000, 500}
        << closed << QStringList{QStringLiteral("9 500.00"), {}, {},
                                 QStringLiteral("1 805.00"), {}, QStringLiteral("11 305.00")};
    // Mode "0" applies the stamp formula: 11 305 × 0.01 = 113.05, expected as 113.00, and 11 305 +
    // 113 = 11 418 to pay.
    QTest::newRow("cash bears the stamp")
        << QStringLiteral("0") << 0.0 << 19.0 << QStringLiteral("TTC * 0.01") << QList<double>{9000, 500}
        << QStringList{QStringLiteral("Total H.T :"), QStringLiteral("T.V.A :"), QStringLiteral("Timbre :"),
                       QStringLiteral("Total à payer :")}
        << QStringList{
               QStringLiteral("9 500.00"), {}, {}, QStringLiteral("1 805.00"), QStringLiteral("113.00"),
               QStringLiteral("11 418.00")};
    // 9 500 - 1 000 = 8 500 after the discount; 19 % of 8 500 is 1 615, for a total of 10 115. The
    // discount rows appear only in this case.
    QTest::newRow("discount") << QStringLiteral("1") << 1000.0 << 19.0 << QString()
                              << QList<double>{9000, 500}
                              << QStringList{QStringLiteral("Total H.T :"), QStringLiteral("Remise :"),
                                             QStringLiteral("H.T ap. Remise :"), QStringLiteral("T.V.A :"),
                                             QStringLiteral("Total à payer :")}
                              << QStringList{QStringLiteral("9 500.00"),
                                             QStringLiteral("-1 000.00"),
                                             QStringLiteral("8 500.00"),
                                             QStringLiteral("1 615.00"),
                                             {},
                                             QStringLiteral("10 115.00")};
    // 10 × 5.55 % = 0.555, expected as 0.55, so the tax is cut rather than rounded up.
    QTest::newRow("tax cut to the cent")
        << QStringLiteral("1") << 0.0 << 5.55 << QString() << QList<double>{10} << closed
        << QStringList{QStringLiteral("10.00"), {}, {}, QStringLiteral("0.55"), {}, QStringLiteral("10.55")};
    // An empty formula gives no stamp row, even in cash mode.
    QTest::newRow("cash with an empty formula has no stamp")
        << QStringLiteral("0") << 0.0 << 0.0 << QString() << QList<double>{100} << closed
        << QStringList{QStringLiteral("100.00"), {}, {},
                       QStringLiteral("0.00"),   {}, QStringLiteral("100.00")};
}

void TestReports::invoiceFooter()
{
    QFETCH(QString, mp);
    QFETCH(double, remise);
    QFETCH(double, rate);
    QFETCH(QString, formula);
    QFETCH(QList<double>, totals);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, values);
    InvoiceReport inv;
    inv.recordKey = QStringLiteral("0012");
    inv.workYear = 2024;
    inv.mp = mp;
    inv.remise = Money::fromDouble(remise);
    inv.tvaRate = Money::fromDouble(rate);
    inv.stampFormula = formula;
    // Each line is one unit at price t with total t, so the totals list sums to the footer's
    // amount before tax.
    for (double t : totals)
        inv.lines << line(QStringLiteral("L"), 1, t, rate, t);
    const Document doc = invoiceDocument(inv, company());
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(footerCaptions(doc, 0), captions);
    const QStringList names = {QStringLiteral("lTotalHT"), QStringLiteral("lRemise"),
                               QStringLiteral("lHTNet"),   QStringLiteral("lTVA"),
                               QStringLiteral("lTimbre"),  QStringLiteral("lTotalAPayer")};
    for (int i = 0; i < names.size(); ++i) {
        // An empty expected value means the item must not exist at all, not merely be blank.
        QCOMPARE(doc.named(names.at(i)) != nullptr, !values.at(i).isEmpty());
        QCOMPARE(doc.value(names.at(i)), values.at(i));
    }
    // the rows close up: one row height apart whatever is left out
    QList<double> tops;
    for (const QString &n : names)
        if (const Item *it = doc.named(n))
            tops << it->rect.top();
    // Equal gaps between consecutive printed rows show that the omitted rows leave no holes.
    for (int i = 1; i < tops.size(); ++i)
        QCOMPARE(tops.at(i) - tops.at(i - 1), tops.at(1) - tops.at(0));
    // The amount in words must match the printed total to pay, parsed back from its text.
    QCOMPARE(doc.value(QStringLiteral("lLettres")),
             AmountInWords(Money::parseOrZero(values.last()).toDouble()));
    if (QTest::currentDataTag() == QLatin1String("cheque, no discount"))
        QVERIFY(doc.value(QStringLiteral("lLettres"))
                    .startsWith(QStringLiteral("Onze Mille Trois Cent Cinq Dinars")));
}

void TestReports::invoiceLinesAndNumber()
{
    // The work year is 2025 and the contract's year is 2023; the expected number "0007/25" takes
    // its suffix from the work year, not from ANNEE.
    Shared::setWorkYear(2025);
    m_db->exec(
        QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, TVA, REMISE, MP) VALUES "
                       "('0007', '2023', '2023-12-30', 'C', '0001', '001', 190000, 0, '2')"));
    // stored out of code order: the invoice lists them by code
    m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) VALUES "
                              "('0007', '03', 'DOMMAGES', NULL, NULL, 190000, 5000000), "
                              "('0007', '01', 'LOCATION 3 JOURS', 30000, 30000000, 190000, 90000000), "
                              "('0007', '04', 'LAVAGE', 0, 0, 190000, 8000000)"));
    Document doc;
    QString error;
    // After the key come the printed date, the payment mode text and the payment reference, which
    // show up as lDate, lReglement and lRefMP.
    QVERIFY2(buildInvoice(m_db->db(), QStringLiteral("0007"), QStringLiteral("02/01/2025"),
                          QStringLiteral("Chèque"), QStringLiteral("CPA 123"), &doc, &error),
             qPrintable(error));
    QCOMPARE(doc.title, QStringLiteral("Facture de vente"));
    QCOMPARE(doc.value(QStringLiteral("lNumFact")), QStringLiteral("0007/25"));
    QCOMPARE(doc.value(QStringLiteral("lDate")), QStringLiteral("02/01/2025"));
    QCOMPARE(doc.value(QStringLiteral("lReglement")), QStringLiteral("Chèque"));
    QCOMPARE(doc.value(QStringLiteral("lRefMP")), QStringLiteral("CPA 123"));
    QCOMPARE(doc.value(QStringLiteral("lClient")), QStringLiteral("Client : 0001"));
    QCOMPARE(doc.value(QStringLiteral("lNomClient")), QStringLiteral("BENALI AHMED"));
    QCOMPARE(doc.value(QStringLiteral("lWilaya")), QStringLiteral("ORAN"));
    QVERIFY(doc.hasText(QStringLiteral("M.F : MF-2")));
    QVERIFY(doc.hasText(QStringLiteral("Fax  : 041 11 11 11")));

    // Collects the six column cells in page order. The rows are numbered 1 to 3 after sorting by
    // code, a NULL or zero quantity or price prints as an empty cell, and 9 000 + 500 + 800 = 10
    // 300 before tax.
    QStringList rows;
    for (const Item &it : doc.pages.first().items)
        if (QStringList{QStringLiteral("No"), QStringLiteral("Desig"), QStringLiteral("Qte"),
                        QStringLiteral("Tarif"), QStringLiteral("Tva"), QStringLiteral("Tot")}
                .contains(it.name))
            rows << it.text;
    QCOMPARE(rows, (QStringList{QStringLiteral("1"), QStringLiteral("LOCATION 3 JOURS"),
                                QStringLiteral("3.00"), QStringLiteral("3 000.00"), QStringLiteral("19.00"),
                                QStringLiteral("9 000.00"), QStringLiteral("2"), QStringLiteral("DOMMAGES"),
                                QString(), QString(), QStringLiteral("19.00"), QStringLiteral("500.00"),
                                QStringLiteral("3"), QStringLiteral("LAVAGE"), QString(), QString(),
                                QStringLiteral("19.00"), QStringLiteral("800.00")}));
    QCOMPARE(doc.value(QStringLiteral("lTotalHT")), QStringLiteral("10 300.00"));
    QVERIFY(m_prompts->entries().isEmpty());
}

void TestReports::invoiceWithoutLinesOrRecord()
{
    // A stamp formula that cannot be evaluated, in force for both halves of this test.
    CompanyParameters().Formule = QStringLiteral("TTC *");
    Document doc;
    QString error;
    QVERIFY(buildInvoice(m_db->db(), QStringLiteral("9999"), QStringLiteral("15/03/2024"), QString(),
                         QString(), &doc, &error));
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.value(QStringLiteral("No")), QStringLiteral("1"));
    QCOMPARE(doc.value(QStringLiteral("Desig")), QString());
    QCOMPARE(doc.value(QStringLiteral("Tot")), QString());
    QCOMPARE(doc.value(QStringLiteral("lClient")), QStringLiteral("Client : "));
    QCOMPARE(doc.value(QStringLiteral("lNomClient")), QString());
    QCOMPARE(doc.value(QStringLiteral("lWilaya")), QStringLiteral("???"));
    QCOMPARE(doc.value(QStringLiteral("lTotalHT")), QStringLiteral("0.00"));
    QCOMPARE(doc.value(QStringLiteral("lTotalAPayer")), QStringLiteral("0.00"));
    QCOMPARE(doc.value(QStringLiteral("lLettres")), QString());
    QVERIFY(!doc.named(QStringLiteral("lTimbre")));
    QVERIFY(m_prompts->entries().isEmpty()); // no payment mode: the formula is not even read

    // a cash contract with a broken formula: its message for the caller, no stamp
    m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, TVA, REMISE, MP) VALUES "
                              "('0008', '2024', 'C', '0001', 0, 0, '0')"));
    m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) VALUES "
                              "('0008', '01', 'LOCATION', 10000, 10000000, 0, 10000000)"));
    QString warning;
    // doc and error are reused. The optional warning out-parameter receives the stamp message
    // while the prompt recorder stays empty. The stamp row is dropped, and the 1 000 before tax,
    // with no tax, is the amount to pay.
    QVERIFY(buildInvoice(m_db->db(), QStringLiteral("0008"), QString(), QString(), QString(), &doc, &error,
                         &warning));
    QCOMPARE(warning, InvalidStampDutyMessage());
    QVERIFY(m_prompts->entries().isEmpty());
    QVERIFY(!doc.named(QStringLiteral("lTimbre")));
    QCOMPARE(doc.value(QStringLiteral("lTotalAPayer")), QStringLiteral("1 000.00"));
}

void TestReports::longInvoiceCarriesTotalsOnEveryPage()
{
    InvoiceReport inv;
    inv.recordKey = QStringLiteral("0001");
    inv.workYear = 2024;
    // Eighty lines of 100 each, with no tax, are enough to span several pages.
    for (int i = 0; i < 80; ++i)
        inv.lines << line(QStringLiteral("LIGNE %1").arg(i + 1), 1, 100, 0, 100);
    const Document doc = invoiceDocument(inv, company());
    QVERIFY(doc.pageCount() >= 2);
    int rows = 0;
    double running = 0;
    // lTotalHT on each page must equal the running total of the rows printed up to and including
    // that page; a page that ends at row 40 would show 4 000.00.
    for (int p = 0; p < doc.pageCount(); ++p) {
        QVERIFY(doc.texts(p).contains(QStringLiteral("Facture N° :"))); // page header on every page
        QString total;
        for (const Item &it : doc.pages.at(p).items) {
            if (it.name == QLatin1String("Desig"))
                ++rows;
            if (it.name == QLatin1String("lTotalHT"))
                total = it.text;
        }
        running = rows * 100.0;
        QCOMPARE(total, Money::fromDouble(running).toText());
    }
    QCOMPARE(rows, 80);
}

void TestReports::reservationVoucher_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>(
        "expected"); // number, name, address, make, desig, chassis, plate, rate, advance, from, at, to, at
    QTest::newRow("stored reservation")
        << QStringLiteral("0015")
        << QStringList{QStringLiteral("0015/2024"),      QStringLiteral("BENALI AHMED"),
                       QStringLiteral("5 RUE KHEMISTI"), QStringLiteral("RENAULT"),
                       QStringLiteral("CLIO 4"),         QStringLiteral("VF1ABC"),
                       QStringLiteral("12345-116-31"),   QStringLiteral("3 500.00"),
                       QStringLiteral("1 000.00"),       QStringLiteral("20/03/2024"),
                       QStringLiteral("08:00 "),         QStringLiteral("23/03/2024"),
                       QStringLiteral("17:30 ")};
    QTest::newRow("no such record") << QStringLiteral("9999")
                                    << QStringList{QStringLiteral("/"),      QStringLiteral("???"),
                                                   QStringLiteral("???"),    QString(),
                                                   QStringLiteral("????"),   QString(),
                                                   QStringLiteral("????"),   QStringLiteral("0.00"),
                                                   QStringLiteral("0.00"),   QString(),
                                                   QStringLiteral("00:00 "), QString(),
                                                   QStringLiteral("00:00 ")};
}

void TestReports::reservationVoucher()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    // This row is inserted for every data row; the "no such record" row asks for key 9999 instead.
    // AVANCE 10000000 is the advance of "1 000.00".
    m_db->exec(QStringLiteral(
        "INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
        "DATEF_CTR, HREF_CTR, TARIF, AVANCE) VALUES ('0015', '2024', '2024-03-15', 'R', '0001', "
        "'001', '2024-03-20', '08:00:00', '2024-03-23', '17:30:00', 35000000, 10000000)"));
    Document doc;
    QString error;
    QVERIFY2(buildReservationVoucher(m_db->db(), key, &doc, &error), qPrintable(error));
    QCOMPARE(doc.title, QStringLiteral("Bon de resérvation"));
    QCOMPARE(doc.paper, Paper::A4);
    const QStringList names = {
        QStringLiteral("lNumero"), QStringLiteral("lNom"),    QStringLiteral("lAdresse"),
        QStringLiteral("lMarque"), QStringLiteral("lDesig"),  QStringLiteral("lNoSerie"),
        QStringLiteral("lImmat"),  QStringLiteral("lTarif"),  QStringLiteral("lAvance"),
        QStringLiteral("lDateD"),  QStringLiteral("lHeureD"), QStringLiteral("lDateF"),
        QStringLiteral("lHeureF")};
    QStringList got;
    for (const QString &n : names)
        got << doc.value(n);
    QCOMPARE(got, expected);
    // The voucher header joins the company name and Statut.
    QCOMPARE(doc.value(QStringLiteral("hdrName")), QStringLiteral("KALVIS AUTO SARL"));
    QVERIFY(doc.hasText(QStringLiteral("Société de location de véhicules avec et sans chauffeur")));
    QVERIFY(doc.hasText(QStringLiteral("Mobile : 0550 00 00 00 / Fixe : 041 00 00 00")));
    QVERIFY(doc.hasText(QStringLiteral("BON DE RESERVATION")));
}

void TestReports::paymentVoucher_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("words");
    QTest::newRow("whole amount") << 35000.0 << QStringLiteral("35 000.00")
                                  << QStringLiteral("Trente Cinq Mille Dinars");
    // A zero amount prints no words. A negative amount keeps its sign in figures, but its words
    // spell the absolute value.
    QTest::newRow("nothing to pay") << 0.0 << QStringLiteral("0.00") << QString();
    QTest::newRow("negative") << -1500.0 << QStringLiteral("-1 500.00") << AmountInWords(1500);
}

void TestReports::paymentVoucher()
{
    QFETCH(double, amount);
    QFETCH(QString, figures);
    QFETCH(QString, words);
    PaymentVoucher v;
    v.number = QStringLiteral("0012");
    v.clientName = QStringLiteral("BENALI AHMED");
    v.duration = QStringLiteral("3 jours  et 00 heure");
    v.amountToPay = Money::fromDouble(amount);
    v.placeDate = QStringLiteral("Oran, le 15/03/2024");
    const Document doc = paymentVoucherDocument(v, company());
    QCOMPARE(doc.title, QStringLiteral("Reçu"));
    QCOMPARE(doc.value(QStringLiteral("lMontant")), figures);
    // A prefix match allows text after the words. Every string starts with an empty one, so the
    // check that follows is what makes the zero row require empty words.
    QVERIFY2(doc.value(QStringLiteral("lLettres")).startsWith(words),
             qPrintable(doc.value(QStringLiteral("lLettres"))));
    QCOMPARE(doc.value(QStringLiteral("lLettres")).isEmpty(), words.isEmpty());
    QCOMPARE(doc.value(QStringLiteral("lTitre")), QStringLiteral("B O N    P O U R"));
    QCOMPARE(doc.value(QStringLiteral("lNumero")), QStringLiteral("N° : 0012"));
    QCOMPARE(doc.value(QStringLiteral("lDuree")), v.duration);
    QCOMPARE(doc.value(QStringLiteral("lVilleDate")), v.placeDate);
    // The first four texts are the company header in print order: name, Statut, address, then the
    // phone line.
    QCOMPARE(doc.texts(0).mid(0, 4),
             (QStringList{QStringLiteral("KALVIS AUTO"), QStringLiteral("SARL"),
                          QStringLiteral("12 RUE DES ROSES ORAN"),
                          QStringLiteral("Mobile : 0550 00 00 00 / Fixe : 041 00 00 00")}));
}

void TestReports::contractDuration_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    const QDateTime s(QDate(2024, 3, 1), QTime(8, 0));
    // Duration rules shown by the rows: hours are two digits and cut, not rounded, so 23 h 59
    // gives 23. "jour" is singular for 0 or 1 day. The hours part is dropped only for whole days,
    // so 30 minutes still prints "et 00 Heure(s)". Null dates give "0 jour".
    QTest::newRow("days and hours") << s << QDateTime(QDate(2024, 3, 4), QTime(10, 30))
                                    << QStringLiteral("3 jour(s) et 02 Heure(s)");
    QTest::newRow("whole days") << s << QDateTime(QDate(2024, 3, 4), QTime(8, 0))
                                << QStringLiteral("3 jour(s)");
    QTest::newRow("one day") << s << QDateTime(QDate(2024, 3, 2), QTime(8, 0)) << QStringLiteral("1 jour");
    QTest::newRow("one day and an hour")
        << s << QDateTime(QDate(2024, 3, 2), QTime(9, 0)) << QStringLiteral("1 jour et 01 Heure(s)");
    QTest::newRow("half an hour") << s << QDateTime(QDate(2024, 3, 1), QTime(8, 30))
                                  << QStringLiteral("0 jour et 00 Heure(s)");
    QTest::newRow("23 hours") << s << QDateTime(QDate(2024, 3, 2), QTime(7, 59))
                              << QStringLiteral("0 jour et 23 Heure(s)");
    QTest::newRow("no dates") << QDateTime() << QDateTime() << QStringLiteral("0 jour");
}

void TestReports::contractDuration()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    QCOMPARE(contractDurationText(start.date(), start.time(), end.date(), end.time()), text);
}

void TestReports::contractFront()
{
    // Driver 01 has an empty nationality and a blank permit number; driver 02 has no passport.
    // Contract 0012 names only driver 01, and contract 0013 names both drivers and has a zero
    // KMDP.
    m_db->exec(QStringLiteral(
        "INSERT INTO FDRIVER (CLIENT, CODE, NOM, DN, LN, NATIONALITE, NUM_PERMIS, DATE_PERMIS, "
        "AUTORITE_PERMIS, NUM_PSP, DATE_PSP, AUTORITE_PSP) VALUES "
        "('0001', '01', 'BENALI AHMED', '1980-05-02', 'ORAN', '', '  ', '2001-06-07', "
        "'DAIRA ORAN', 'P123', '2020-01-10', 'WILAYA ORAN'), "
        "('0001', '02', 'BENALI KARIM', '1985-01-01', 'ALGER', '', 'PC77', '2010-02-03', "
        "'DAIRA ALGER', '', NULL, '')"));
    m_db->exec(
        QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                       "DATEF_CTR, HREF_CTR, KMDP, DRIVER_1, DRIVER_2) VALUES "
                       "('0012', '2024', '2024-03-01', 'C', '0001', '001', '2024-03-01', '08:00:00', "
                       "'2024-03-04', '10:30:00', 45210, '01', ''), "
                       "('0013', '2024', '2024-03-01', 'C', '0001', '001', '2024-03-01', '08:00:00', "
                       "'2024-03-02', '08:00:00', 0, '01', '02')"));
    Document doc;
    QString error;
    QVERIFY2(buildContractFront(m_db->db(), QStringLiteral("0012"), &doc, &error), qPrintable(error));
    QCOMPARE(doc.title, QStringLiteral("Contrat de location"));
    QCOMPARE(doc.value(QStringLiteral("lNumero")), QStringLiteral("0012/2024"));
    QCOMPARE(doc.value(QStringLiteral("lNom")), QStringLiteral("BENALI AHMED"));
    QCOMPARE(doc.value(QStringLiteral("lAdresse")), QStringLiteral("5 RUE KHEMISTI"));
    QCOMPARE(doc.value(QStringLiteral("lType")), QStringLiteral("CLIO 4"));
    QCOMPARE(doc.value(QStringLiteral("lChassis")), QStringLiteral("VF1ABC"));
    QCOMPARE(doc.value(QStringLiteral("lPolice")), QStringLiteral("POL-9"));
    QCOMPARE(doc.value(QStringLiteral("lKmAut")), QStringLiteral("300"));
    QCOMPARE(doc.value(QStringLiteral("lKmDep")), QStringLiteral("45210"));
    // The departure and authorised kilometres share one row.
    QCOMPARE(doc.named(QStringLiteral("lKmDep"))->rect.top(),
             doc.named(QStringLiteral("lKmAut"))->rect.top());
    QCOMPARE(doc.value(QStringLiteral("lDuree")), QStringLiteral("3 jour(s) et 02 Heure(s)"));
    QCOMPARE(doc.value(QStringLiteral("lDateD")), QStringLiteral("01/03/2024"));
    QCOMPARE(doc.value(QStringLiteral("lVilleDate")), QStringLiteral("Oran, le 01/03/2024"));
    QCOMPARE(doc.value(QStringLiteral("d1Naissance")), QStringLiteral("02/05/1980 à ORAN"));
    // An empty nationality for the first driver prints "ALGERIENNE", and a blank permit number
    // prints as dots padded before the date.
    QCOMPARE(doc.value(QStringLiteral("d1Nationalite")), QStringLiteral("ALGERIENNE"));
    QCOMPARE(doc.value(QStringLiteral("d1Permis")), QStringLiteral("...      du 07/06/2001"));
    QCOMPARE(doc.value(QStringLiteral("d1Passeport")), QStringLiteral("P123 du 10/01/2020"));
    QCOMPARE(doc.value(QStringLiteral("d1Expiration")), QStringLiteral("08/01/2025"));
    // With DRIVER_2 empty, each second-driver field prints a line of 53 dashes.
    for (const QString &n :
         {QStringLiteral("d2Nom"), QStringLiteral("d2Nationalite"), QStringLiteral("d2Expiration")})
        QCOMPARE(doc.value(n), QString(53, QLatin1Char('-')));
    QVERIFY(doc.hasText(QStringLiteral("CONTRAT DE LOCATION")));
    QVERIFY(doc.hasText(QStringLiteral("ET ATTESTATION DE CIRCULATION")));

    QVERIFY(buildContractFront(m_db->db(), QStringLiteral("0013"), &doc, &error));
    // A zero departure mileage prints a line of 37 dashes instead of 0.
    QCOMPARE(doc.value(QStringLiteral("lKmDep")), QString(37, QLatin1Char('-')));
    QCOMPARE(doc.value(QStringLiteral("lDuree")), QStringLiteral("1 jour"));
    QCOMPARE(doc.value(QStringLiteral("d2Nom")), QStringLiteral("BENALI KARIM"));
    QCOMPARE(doc.value(QStringLiteral("d2Permis")), QStringLiteral("PC77 du 03/02/2010"));
    // Unlike the first driver, the second driver with an empty nationality prints dashes.
    QCOMPARE(doc.value(QStringLiteral("d2Nationalite")), QString(53, QLatin1Char('-')));
    QCOMPARE(doc.value(QStringLiteral("d2Passeport")), QString(53, QLatin1Char('-')));
}

void TestReports::contractFrontOfMissingRecord()
{
    Document doc;
    QString error;
    // A missing contract still builds; the first driver's nationality keeps its default while the
    // driver's name shows dashes.
    QVERIFY(buildContractFront(m_db->db(), QStringLiteral("9999"), &doc, &error));
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.value(QStringLiteral("lNumero")), QStringLiteral("/"));
    QCOMPARE(doc.value(QStringLiteral("lNom")), QStringLiteral("???"));
    QCOMPARE(doc.value(QStringLiteral("lAdresse")), QStringLiteral("???"));
    QCOMPARE(doc.value(QStringLiteral("lType")), QString());
    QCOMPARE(doc.value(QStringLiteral("lDuree")), QStringLiteral("0 jour"));
    QCOMPARE(doc.value(QStringLiteral("d1Nationalite")), QStringLiteral("ALGERIENNE"));
    QCOMPARE(doc.value(QStringLiteral("d1Nom")), QString(53, QLatin1Char('-')));
}

void TestReports::blankAndBackForms()
{
    Document blank;
    QString error;
    // The blank form fills its fields with underscores of fixed lengths and prints the company
    // name without Statut.
    QVERIFY(buildBlankContract(m_db->db(), QStringLiteral("0001"), &blank, &error));
    QCOMPARE(blank.title, QStringLiteral("Contrat de location - vierge"));
    QCOMPARE(blank.value(QStringLiteral("lNom")), QString(51, QLatin1Char('_')));
    QCOMPARE(blank.value(QStringLiteral("lNumero")), QString(12, QLatin1Char('_')));
    QCOMPARE(blank.value(QStringLiteral("d1Nom")), QString(36, QLatin1Char('_')));
    QCOMPARE(blank.value(QStringLiteral("lVilleDate")), QStringLiteral("Oran, le ___/___/______"));
    QVERIFY(blank.hasText(QStringLiteral("N° Contrat : ")));
    // hasText() matches whole texts, so the caption must be exactly "N° Contrat : ", with its
    // trailing space.
    QVERIFY(!blank.hasText(QStringLiteral("N° Contrat")));
    QCOMPARE(blank.value(QStringLiteral("hdrName")), QStringLiteral("KALVIS AUTO"));

    const Document back = contractBackDocument();
    QCOMPARE(back.pageCount(), 1);
    // The back page carries no company header.
    QVERIFY(!back.named(QStringLiteral("hdrName")));
    const QStringList texts = back.texts();
    QStringList headings;
    for (const QString &t : texts)
        if (QRegularExpression(QStringLiteral("^(\\d ?- |ATTENTION)")).match(t).hasMatch())
            headings << t;
    QCOMPARE(
        headings,
        (QStringList{QStringLiteral("1- Conditions de location"), QStringLiteral("2 - Qu'est ce que je loue"),
                     QStringLiteral("3 - Pour quelle utilisation du véhicule"),
                     QStringLiteral("4 - Qui est autorisé à conduire"), QStringLiteral("ATTENTION : "),
                     QStringLiteral("5 - Quelles sont mes obligations en cas d'accident ou de vol ?")}));
    QVERIFY(back.hasText(QStringLiteral("LU ET APPROUVE")));
    // every text stays on the page
    for (const Item &it : back.pages.first().items)
        QVERIFY2(it.rect.bottom() <= 287, qPrintable(it.text));
}

void TestReports::priceDetailPrintsItsTexts()
{
    QMap<QString, QString> labels;
    // Each label gets a distinct value, so an item that shows another label's value is caught;
    // lRem is then set to "0.00".
    for (const QString &n : priceDetailLabels())
        labels.insert(n, QStringLiteral("v-") + n);
    labels.insert(QStringLiteral("lRem"), QStringLiteral("0.00"));
    const Document doc = priceDetailDocument(labels, company());
    QCOMPARE(doc.paper, Paper::A5);
    QCOMPARE(doc.title, QStringLiteral("Bon de resérvation"));
    QCOMPARE(priceDetailLabels().size(), 17);
    for (const QString &n : priceDetailLabels())
        QCOMPARE(doc.value(n), labels.value(n));
    QVERIFY(doc.hasText(QStringLiteral("Remise : ")));
    QVERIFY(doc.hasText(QStringLiteral("DETAIL DE LA FACTURATION")));
    QVERIFY(doc.hasText(QStringLiteral("Adresse : 12 RUE DES ROSES ORAN")));
    // The price detail header shows the address line but no R.C line.
    QVERIFY(!doc.hasText(QStringLiteral("R.C : RC-1")));
    // Every item must fit inside the A5 page, 148 by 210.
    for (const Item &it : doc.pages.first().items)
        QVERIFY2(it.rect.right() <= 148 && it.rect.bottom() <= 210, qPrintable(it.text));
}

void TestReports::techSheet()
{
    m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR) VALUES "
                              "('0042', '2024', '2024-03-14', 'C', '0001', '001')"));
    Document doc;
    QString error;
    // inspectionLine() builds the caption "AU RETOUR DU 15/03/2024" from the direction and the
    // date.
    QVERIFY(buildTechSheet(m_db->db(), QStringLiteral("0042"),
                           inspectionLine(QStringLiteral("RETOUR"), QDate(2024, 3, 15)), &doc, &error));
    QCOMPARE(doc.title, QStringLiteral("Fiche technique descriptive"));
    QCOMPARE(doc.value(QStringLiteral("lInspection")), QStringLiteral("AU RETOUR DU 15/03/2024"));
    QCOMPARE(doc.value(QStringLiteral("lNumero")), QStringLiteral("0042"));
    QCOMPARE(doc.value(QStringLiteral("lDate")), QStringLiteral("14/03/2024"));
    QCOMPARE(doc.value(QStringLiteral("lDesig")), QStringLiteral("CLIO 4"));
    QCOMPARE(doc.value(QStringLiteral("hdrRIB")), QStringLiteral("R.I.B : RIB-4"));
    QCOMPARE(doc.value(QStringLiteral("hdrAdr")), QStringLiteral("Adresse : 12 RUE DES ROSES ORAN"));

    // For a missing record the sheet leaves the number empty, not "/" as on the vouchers.
    QVERIFY(buildTechSheet(m_db->db(), QStringLiteral("9999"), QString(), &doc, &error));
    QCOMPARE(doc.value(QStringLiteral("lNumero")), QString());
    QCOMPARE(doc.value(QStringLiteral("lNom")), QStringLiteral("???"));
    QCOMPARE(doc.value(QStringLiteral("lImmat")), QStringLiteral("????"));
}

void TestReports::techSheetDialog()
{
    QString shownTitle, shownInspection;
    // The modal runner stands in for showing each dialog: it records the preview's title and
    // inspection line, then reports Rejected without waiting.
    setModalRunner([&](QDialog *d) {
        if (auto *p = qobject_cast<TfrmPreview *>(d)) {
            shownTitle = p->windowTitle();
            shownInspection = p->document().value(QStringLiteral("lInspection"));
        }
        return int(QDialog::Rejected);
    });
    TfrmFicheTech dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Fiche technique"));
    dlg.RecordKey = QStringLiteral("0042");
    // The direction combo starts on DEPART, and the date comes from the fixed clock.
    QCOMPARE(child<QComboBox>(&dlg, "cmbDepRet")->currentText(), QStringLiteral("DEPART"));
    QCOMPARE(dlg.inspectionLine(), QStringLiteral("AU DEPART DU 15/03/2024"));
    child<QComboBox>(&dlg, "cmbDepRet")->setCurrentIndex(1);
    // The preview title ends with the page count, and the dialog still reports Accepted although
    // the preview was rejected.
    QTest::mouseClick(child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(shownTitle, QStringLiteral("Fiche technique descriptive - 1 page"));
    QCOMPARE(shownInspection, QStringLiteral("AU RETOUR DU 15/03/2024"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    shownTitle.clear();
    TfrmFicheTech cancelled;
    // Cancel closes the dialog without showing any preview.
    QTest::mouseClick(child<QPushButton>(&cancelled, "btnCancel"), Qt::LeftButton);
    QVERIFY(shownTitle.isEmpty());
}

void TestReports::everyDocumentRendersToPdf()
{
    // Sixty lines overflow one invoice page, so this invoice tests output over several pages; the
    // other builders get default-constructed inputs, which checks that empty data still renders.
    InvoiceReport longInvoice;
    longInvoice.recordKey = QStringLiteral("0001");
    longInvoice.workYear = 2024;
    for (int i = 0; i < 60; ++i)
        longInvoice.lines << line(QStringLiteral("LIGNE"), 1, 10, 19, 10);
    QMap<QString, QString> labels;
    for (const QString &n : priceDetailLabels())
        labels.insert(n, QStringLiteral("1.00"));
    const QList<Document> docs = {reservationVoucherDocument(ReservationVoucher(), company()),
                                  paymentVoucherDocument(PaymentVoucher(), company()),
                                  invoiceDocument(longInvoice, company()),
                                  priceDetailDocument(labels, company()),
                                  contractFrontDocument(ContractFront(), company()),
                                  blankContractDocument(company()),
                                  contractBackDocument(),
                                  techSheetDocument(TechSheet(), company())};
    // 60 rows do not fit on one invoice page; every other document is one page
    const QList<int> pages = {1, 1, docs.at(2).pageCount(), 1, 1, 1, 1, 1};
    QVERIFY(docs.at(2).pageCount() > 1);
    QTemporaryDir dir;
    for (int i = 0; i < docs.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(i));
        QString error;
        QVERIFY2(writePdf(docs.at(i), path, &error), qPrintable(error));
        QCOMPARE(docs.at(i).pageCount(), pages.at(i));
        QCOMPARE(pdfPages(path), pages.at(i));
        // nothing lies outside the paper
        const QSizeF size = docs.at(i).size();
        for (const Page &p : docs.at(i).pages)
            for (const Item &it : p.items)
                QVERIFY2(it.rect.right() <= size.width() + 0.01 && it.rect.bottom() <= size.height() + 0.01,
                         qPrintable(docs.at(i).title + QStringLiteral(": ") + it.text));
    }
}

// QTEST_MAIN supplies main(); the .moc include that follows is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
