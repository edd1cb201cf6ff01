/*
 * Tests the invoice lines of a contract. GenerateInvoiceLines writes the computed rental,
 * excess-kilometre and damages lines under codes 01 to 03. NextInvoiceLineCode picks the code for
 * a clerk's own line, and TfrmAddLineFact checks and stores such lines.
 * GenerateInvoiceForStoredRecord rebuilds the lines and header from a stored contract. TfrmFact
 * lists, prints, adds and deletes lines. Each test starts on a fresh database holding contracts
 * '0001' and '0002' under a pinned clock; lines() reads FFACT back as formatted text, so
 * expectations show amounts as the application prints them. Dialogs are caught with setModalRunner
 * and message boxes with PromptRecorder.
 */
#include "core/clock.h"
#include "core/sqlvalues.h"
#include "promptrecorder.h"
#include "rentals/invoicelines.h"
#include "rentals/tfrmaddlinefact.h"
#include "rentals/tfrmfact.h"
#include "reports/tfrmpreview.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{

// Builds whole-unit amounts for the arguments of GenerateInvoiceLines and for InvoiceLine fields.
Money units(qint64 dinars)
{
    return Money::fromUnits(dinars);
}

// NULL is kept apart from zero because the damages line stores no quantity and no unit price.
QString moneyCell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("NULL") : SqlValues::toMoney(v).toText();
}

// The rental line generated alone for 3 days at 2500 with TVA 19. Its total is 3 × 2500 = 7
// 500.00, before TVA. Code 03 is the code of the last generated line.
const QString Rental3Days = QStringLiteral("03|LOCATION DE VOITURE 3 JOUR(S)|3.00|2 500.00|19.00|7 500.00");

// Takes the line by value so braced literals can be passed; SaveInvoiceLine receives the address
// of that copy.
bool saveLine(const QSqlDatabase &db, InvoiceLine line, QString *error)
{
    return SaveInvoiceLine(db, &line, error);
}

} // namespace

class TestInvoiceLines : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

    // "CODE|DESIG|QTE|TARIF|TVA|TOT" of every line of the contract, in code order.
    QStringList lines(const QString &number) const
    {
        QStringList out;
        QSqlQuery q(m_db->db());
        // Ordered by CODE as text, so digit codes sort before letter codes such as A0.
        q.prepare(QStringLiteral(
            "SELECT CODE, DESIG, QTE, TARIF, TVA, TOT FROM FFACT WHERE NUMCTR = ? ORDER BY CODE"));
        q.addBindValue(number);
        // A failed query aborts the run, so a broken read cannot pass as an empty list.
        if (!q.exec())
            qFatal("lines query failed");
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), moneyCell(q.value(2)),
                               moneyCell(q.value(3)), moneyCell(q.value(4)), moneyCell(q.value(5))}
                       .join(QLatin1Char('|'));
        return out;
    }
    QStringList codes(const QString &number) const
    {
        QStringList out;
        for (const QString &l : lines(number))
            out << l.section(QLatin1Char('|'), 0, 0);
        return out;
    }
    // Writes straight into FFACT, bypassing the code under test. Amounts are stored at 10000 per
    // unit: TVA 190000 reads as 19.00, and the default 1500 is stored as 15000000 and reads as 1
    // 500.00.
    void addLine(const QString &number, const QString &code,
                 const QString &desig = QStringLiteral("CARBURANT"), qint64 totalDinars = 1500)
    {
        m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) "
                                  "VALUES (?, ?, ?, 0, 0, 190000, ?)"),
                   {number, code, desig, totalDinars * 10000});
    }
    void generate(const QString &number, int kmSup, qint64 domage)
    {
        QString error;
        // Always 3 days at 2500 with TVA 19 and 15 per extra kilometre; only the extra kilometres
        // and the damages vary between calls.
        QVERIFY2(GenerateInvoiceLines(m_db->db(), number, 3, units(2500), units(19), kmSup, units(15),
                                      units(domage), &error),
                 qPrintable(error));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // Pinned so nothing depends on the day the test runs.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        // Lines are written only for a contract that exists.
        m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ETAT) VALUES ('0001', 'C'), ('0002', 'C')"));
    }
    void cleanup()
    {
        setModalRunner(nullptr);
        Clock::reset();
        m_db.reset();
    }

    void generationCodes_data()
    {
        QTest::addColumn<int>("kmSup");
        QTest::addColumn<qint64>("domage");
        QTest::addColumn<QStringList>("expected");
        // When other generated lines follow, the rental line takes code 01.
        const QString rental01 = QString(Rental3Days).replace(0, 2, QStringLiteral("01"));
        // 120 extra km × 15 = 1 800.00. The code is prefixed per row: 03 when it is the last line,
        // 02 when damages follow.
        const QString km = QStringLiteral("|KILOMETRES SUPPLEMENTAIRES |120.00|15.00|19.00|1 800.00");
        // Damages have no quantity or unit price, only a total; as the last line they take code
        // 03.
        const QString damages = QStringLiteral("03|DOMMAGES|NULL|NULL|19.00|4 000.00");
        QTest::newRow("rental only") << 0 << qint64(0) << QStringList{Rental3Days};
        QTest::newRow("damages") << 0 << qint64(4000) << QStringList{rental01, damages};
        QTest::newRow("kilometres") << 120 << qint64(0) << QStringList{rental01, QStringLiteral("03") + km};
        QTest::newRow("both") << 120 << qint64(4000)
                              << QStringList{rental01, QStringLiteral("02") + km, damages};
        // A negative distance or damages amount gives no line, the same as zero.
        QTest::newRow("negative inputs are no lines") << -5 << qint64(-1) << QStringList{Rental3Days};
    }
    void generationCodes()
    {
        QFETCH(int, kmSup);
        QFETCH(qint64, domage);
        QFETCH(QStringList, expected);
        // A previous generation with every line is replaced, not added to.
        generate(QStringLiteral("0001"), 50, 100);
        generate(QStringLiteral("0001"), kmSup, domage);
        QCOMPARE(lines(QStringLiteral("0001")), expected);
    }

    void userLinesSurviveAndAreNumberedPerContract()
    {
        const QSqlDatabase db = m_db->db();
        generate(QStringLiteral("0001"), 120, 4000);
        generate(QStringLiteral("0002"), 0, 0);
        QString code, error;
        // With 01 to 03 taken by generated lines, the first line of the clerk's own is 04.
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0001"), &code, &error));
        QCOMPARE(code, QStringLiteral("04"));
        // Fields are contract, code, designation, quantity, unit price, TVA and total.
        QVERIFY(saveLine(db,
                         {QStringLiteral("0001"), code, QStringLiteral("CARBURANT"), units(0), units(0),
                          units(19), units(1500)},
                         &error));
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0001"), &code, &error));
        QCOMPARE(code, QStringLiteral("05"));
        QVERIFY(saveLine(db,
                         {QStringLiteral("0001"), code, QStringLiteral("LIVRAISON"), units(1), units(800),
                          units(19), units(800)},
                         &error));
        // The other contract numbers its own lines, from "04" as well.
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0002"), &code, &error));
        // Codes are counted per contract: 0002 holds only 03 and still starts at 04.
        QCOMPARE(code, QStringLiteral("04"));
        QVERIFY(saveLine(db,
                         {QStringLiteral("0002"), code, QStringLiteral("LAVAGE"), units(0), units(0),
                          units(19), units(500)},
                         &error));

        // Regenerating without extras removes 01 and 02 and makes the rental 03, while the clerk's
        // 04 and 05 stay untouched.
        generate(QStringLiteral("0001"), 0, 0);
        QCOMPARE(lines(QStringLiteral("0001")),
                 (QStringList{Rental3Days, QStringLiteral("04|CARBURANT|0.00|0.00|19.00|1 500.00"),
                              QStringLiteral("05|LIVRAISON|1.00|800.00|19.00|800.00")}));
        // Contract 0002's lines are untouched by 0001's generation.
        QCOMPARE(codes(QStringLiteral("0002")), (QStringList{"03", "04"}));
        // Before any generation, a contract's first own line is "04" too: no generation deletes it.
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0003"), &code, &error));
        // 0003 has no FCTR row and no lines, and the answer is still 04.
        QCOMPARE(code, QStringLiteral("04"));
    }

    void nextCode_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generated only") << QStringList{"01", "02", "03"} << "04";
        // The next code follows the highest one in use, even though 04 is free.
        QTest::newRow("old global code") << QStringList{"03", "57"} << "58";
        // After 99 the first position becomes a letter: A0, then A1 and so on.
        QTest::newRow("digits exhausted") << QStringList{"99"} << "A0";
        // The digit carries into the letter: A9 → B0.
        QTest::newRow("capitals carry") << QStringList{"A9"} << "B0";
        // Z9 is the last possible code, so there is nothing above it and the first free code from
        // 04 on is used: 06.
        QTest::newRow("past the last, first gap") << QStringList{"04", "05", "Z9"} << "06";
        // 00 is not counted as a code in use, so the answer is the same as with no lines.
        QTest::newRow("a stray 00 is no user code") << QStringList{"00"} << "04";
    }
    void nextCode()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString &c : existing)
            addLine(QStringLiteral("0001"), c);
        // Another contract's Z8 must not influence contract 0001's next code.
        addLine(QStringLiteral("0002"), QStringLiteral("Z8"));
        QString code, error;
        QVERIFY2(NextInvoiceLineCode(m_db->db(), QStringLiteral("0001"), &code, &error), qPrintable(error));
        QCOMPARE(code, expected);
    }

    void fullInvoiceRefusesAnotherLine()
    {
        QStringList all;
        // 96 codes from 04 to 99 and 260 from A0 to Z9: every code a clerk's line can take.
        for (int i = 4; i <= 99; ++i)
            all << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        for (char c = 'A'; c <= 'Z'; ++c)
            for (char d = '0'; d <= '9'; ++d)
                all << QString(QLatin1Char(c)) + QLatin1Char(d);
        QVERIFY(m_db->db().transaction());
        for (const QString &c : all)
            addLine(QStringLiteral("0001"), c);
        QVERIFY(m_db->db().commit());
        QString code, error;
        // With no free code left, the call fails with the message the screens show.
        QVERIFY(!NextInvoiceLineCode(m_db->db(), QStringLiteral("0001"), &code, &error));
        QCOMPARE(error, QStringLiteral("Cette facture a atteint le nombre maximum de lignes !"));

        // The screen refuses before opening the dialog; the dialog refuses too, writing nothing.
        PromptRecorder prompts;
        bool opened = false;
        setModalRunner([&opened](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        });
        TfrmFact screen;
        screen.RecordKey = QStringLiteral("0001");
        screen.show();
        // The screen asks for a code before opening the dialog, so it reports the error and the
        // runner is never called.
        child<QToolButton>(&screen, "btnAddLine")->click();
        QVERIFY(!opened);
        QCOMPARE(prompts.entries(),
                 QStringList{"error: Cette facture a atteint le nombre maximum de lignes !"});

        prompts.clear();
        // Opened directly, the dialog makes the same check on OK, stays open and writes nothing.
        TfrmAddLineFact dialog;
        dialog.ContractNumber = QStringLiteral("0001");
        dialog.show();
        child<QLineEdit>(&dialog, "edDesig")->setText(QStringLiteral("EXTRA"));
        child<QPushButton>(&dialog, "btnOk")->click();
        QCOMPARE(prompts.texts(), QStringList{"Cette facture a atteint le nombre maximum de lignes !"});
        QVERIFY(dialog.isVisible());
        // The line count is unchanged: no line was added.
        QCOMPARE(lines(QStringLiteral("0001")).size(), all.size());
    }

    void failedGenerationLeavesTheOldLines()
    {
        // The trigger below uses SQLite syntax; LOCAL_FILES_ONLY carries that reason.
        LOCAL_FILES_ONLY("the failure is an SQLite trigger");
        generate(QStringLiteral("0001"), 120, 0);
        addLine(QStringLiteral("0001"), QStringLiteral("04"));
        const QStringList before = lines(QStringLiteral("0001"));
        // Aborts any insert of a DOMMAGES line, so the generation below fails part way.
        m_db->exec(QStringLiteral(
            "CREATE TRIGGER FFACT.noDamages BEFORE INSERT ON FFACT WHEN NEW.DESIG = 'DOMMAGES' "
            "BEGIN SELECT RAISE(ABORT, 'damages refused'); END"));
        QString error;
        // The lines compare equal to before, so neither the removal of the old generated lines nor
        // the inserts done before the abort are kept; the trigger's message reaches the error
        // text.
        QVERIFY(!GenerateInvoiceLines(m_db->db(), QStringLiteral("0001"), 5, units(3000), units(19), 0,
                                      units(15), units(4000), &error));
        QVERIFY2(error.contains(QStringLiteral("damages refused")), qPrintable(error));
        QCOMPARE(lines(QStringLiteral("0001")), before);

        // A blank contract number is refused, and no line with a blank NUMCTR is written.
        QVERIFY(!GenerateInvoiceLines(m_db->db(), QStringLiteral("  "), 5, units(3000), units(19), 0,
                                      units(15), units(0), &error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE TRIM(NUMCTR) = ''")).toInt(),
                 0);
    }

    void storedContract()
    {
        m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, KM) VALUES ('007', 'CLIO', 100)"));
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0003', 'BENALI KARIM')"));
        // 3 days and 2 hours: 4 billed days, 400 km allowed of the 550 driven.
        m_db->exec(QStringLiteral(
            "INSERT INTO FCTR (NUMCTR, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
            "HREF_CTR, TARIF, TVA, TARIFKMSUP, DOMAGE, MP, REFMP, KMDP, KMAR, KMSUP) "
            "VALUES ('0042', '2026-03-14', 'C', '0003', '007', '2026-03-01', '08:00:00', "
            "'2026-03-04', '10:00:00', 25000000, 190000, 150000, 0, '1', 'CPA 123', 1000, 1550, 7)"));
        addLine(QStringLiteral("0042"), QStringLiteral("03"), QStringLiteral("OLD"));
        InvoiceHeader header;
        QString error;
        QVERIFY2(GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0042"), &header, &error),
                 qPrintable(error));
        // 4 billed days × 2500 = 10 000.00 and 150 km × 15 = 2 250.00. With no damages the
        // kilometres line takes code 03.
        QCOMPARE(lines(QStringLiteral("0042")),
                 (QStringList{"01|LOCATION DE VOITURE 4 JOUR(S)|4.00|2 500.00|19.00|10 000.00",
                              "03|KILOMETRES SUPPLEMENTAIRES |150.00|15.00|19.00|2 250.00"}));
        QCOMPARE(header.number, QStringLiteral("0042"));
        QCOMPARE(header.date, QStringLiteral("14/03/2026"));
        QCOMPARE(header.client, QStringLiteral("BENALI KARIM"));
        // MP '1' reads as cheque, and REFMP becomes the reference.
        QCOMPARE(header.payment, QStringLiteral("Chèque"));
        QCOMPARE(header.reference, QStringLiteral("CPA 123"));

        // A car not back yet (return reading 0) has no excess; cash reads "Espèces".
        m_db->exec(QStringLiteral("UPDATE FCTR SET KMAR = 0, MP = '0', DOMAGE = 20000000"));
        QVERIFY(GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0042"), &header, &error));
        // With no return reading there is no kilometres line, only the rental and the damages.
        QCOMPARE(codes(QStringLiteral("0042")), (QStringList{"01", "03"}));
        QCOMPARE(lines(QStringLiteral("0042")).last(),
                 QStringLiteral("03|DOMMAGES|NULL|NULL|19.00|2 000.00"));
        QCOMPARE(header.payment, QStringLiteral("Espèces"));

        // An unknown contract fails, its number appears in the error, and no lines are written for
        // it.
        QVERIFY(!GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0099"), &header, &error));
        QVERIFY(error.contains(QStringLiteral("0099")));
        QVERIFY(codes(QStringLiteral("0099")).isEmpty());
    }

    void lineChecks_data()
    {
        QTest::addColumn<QString>("desig");
        QTest::addColumn<QString>("qte");
        QTest::addColumn<QString>("tarif");
        QTest::addColumn<QString>("tva");
        QTest::addColumn<QString>("tot");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("field");   // refused: focused field; saved: the stored line
        const QString missing = QStringLiteral("Le champ est manquant !");
        const QString numeric = QStringLiteral("Le champ doit être numérique !");
        const QString below = QStringLiteral("Le champ est inférieure à zéro !");
        // A blank designation is refused first, before any amount is read.
        QTest::newRow("designation blank") << "   "
                                           << "x"
                                           << "x"
                                           << "x"
                                           << "x" << missing << "edDesig";
        // An empty quantity is not read as zero.
        QTest::newRow("quantity empty") << "A"
                                        << ""
                                        << "x"
                                        << "x"
                                        << "x" << numeric << "edQte";
        QTest::newRow("quantity letters") << "A"
                                          << "abc"
                                          << "1"
                                          << "1"
                                          << "1" << numeric << "edQte";
        // The quantity is checked before the price: −1 is refused on edQte even though the price
        // is unreadable too.
        QTest::newRow("quantity before price") << "A"
                                               << "-1"
                                               << "abc"
                                               << "1"
                                               << "1" << below << "edQte";
        // The price is read before the TVA, so the unreadable price is reported and the negative
        // TVA never is.
        QTest::newRow("price unreadable") << "A"
                                          << "1"
                                          << "1.2.3"
                                          << "-1"
                                          << "1" << numeric << "edTarif";
        QTest::newRow("price negative") << "A"
                                        << "1"
                                        << "-0.01"
                                        << "1"
                                        << "1" << below << "edTarif";
        QTest::newRow("tva negative") << "A"
                                      << "1"
                                      << "1"
                                      << "-19"
                                      << "1" << below << "edTva";
        QTest::newRow("tva numeric") << "A"
                                     << "1"
                                     << "1"
                                     << "1-9"
                                     << "1" << numeric << "edTva";
        // Both factors are zero, so the typed total is used, and an empty one is refused.
        QTest::newRow("total unreadable") << "A"
                                          << "0"
                                          << "0"
                                          << "19"
                                          << "" << numeric << "edTot";
        // 2 × 10 makes the total, but the typed −5 is still checked and refused.
        QTest::newRow("typed total negative though computed") << "A"
                                                              << "2"
                                                              << "10"
                                                              << "19"
                                                              << "-5" << below << "edTot";
        // A letter O is not accepted in place of a zero.
        QTest::newRow("unit price with a letter O") << "A"
                                                    << "1"
                                                    << "1O0"
                                                    << "0"
                                                    << "0" << numeric << "edTarif";
        // The quantity alone is larger than any amount Money can hold, so it reads as not numeric.
        QTest::newRow("quantity beyond the largest amount") << "A"
                                                            << "99999999999"
                                                            << "1"
                                                            << "0"
                                                            << "0" << numeric << "edQte";
        // Each factor fits, but 100000 × 100000.01 = 10 000 001 000 is refused as a line total,
        // with focus on the quantity.
        QTest::newRow("product too large") << "A"
                                           << "100000"
                                           << "100000.01"
                                           << "0"
                                           << "0"
                                           << "Le total de la ligne est trop grand !"
                                           << "edQte";
        // An exponent is not accepted in a number.
        QTest::newRow("tva with an exponent") << "A"
                                              << "1"
                                              << "1"
                                              << "1e2"
                                              << "0" << numeric << "edTva";
        // The designation is trimmed. 2.5 × 333.33 = 833.325 is cut to 833.32 rather than rounded,
        // and the typed 9 is ignored because both factors are non-zero.
        QTest::newRow("total cut not rounded") << "  ESSENCE  "
                                               << "2.5"
                                               << "333.33"
                                               << "19"
                                               << "9"
                                               << ""
                                               << "04|ESSENCE|2.50|333.33|19.00|833.32";
        // With both factors zero, the typed amount is the line's total.
        QTest::newRow("flat line") << "FORFAIT"
                                   << "0"
                                   << "0.00"
                                   << "19"
                                   << "1 500"
                                   << ""
                                   << "04|FORFAIT|0.00|0.00|19.00|1 500.00";
        // Either factor alone still makes the total: the typed amount is no flat line then.
        QTest::newRow("quantity without a price") << "A"
                                                  << "3"
                                                  << "0"
                                                  << "19"
                                                  << "1 500"
                                                  << ""
                                                  << "04|A|3.00|0.00|19.00|0.00";
        QTest::newRow("price without a quantity") << "A"
                                                  << "0"
                                                  << "250"
                                                  << "19"
                                                  << "1 500"
                                                  << ""
                                                  << "04|A|0.00|250.00|19.00|0.00";
        // An empty price is not read as zero, even with a quantity present.
        QTest::newRow("price left empty") << "A"
                                          << "3"
                                          << ""
                                          << "19"
                                          << "0" << numeric << "edTarif";
        // TVA has no upper bound: 250 is stored.
        QTest::newRow("no upper bound on tva") << "A"
                                               << "1"
                                               << "100"
                                               << "250"
                                               << "0"
                                               << ""
                                               << "04|A|1.00|100.00|250.00|100.00";
    }
    void lineChecks()
    {
        QFETCH(QString, desig);
        QFETCH(QString, qte);
        QFETCH(QString, tarif);
        QFETCH(QString, tva);
        QFETCH(QString, tot);
        QFETCH(QString, message);
        QFETCH(QString, field);
        // The generation leaves only 03, the rental line, so a saved line takes code 04.
        generate(QStringLiteral("0001"), 0, 0);
        PromptRecorder prompts;
        TfrmAddLineFact s;
        s.ContractNumber = QStringLiteral("0001");
        s.show();
        // A new line opens with a total of 0.00, and OK stays disabled until a designation is
        // typed.
        QCOMPARE(child<QLineEdit>(&s, "edTot")->text(), QStringLiteral("0.00"));
        QVERIFY(!child<QPushButton>(&s, "btnOk")->isEnabled());
        child<QLineEdit>(&s, "edDesig")->setText(desig);
        QVERIFY(child<QPushButton>(&s, "btnOk")->isEnabled());
        child<QLineEdit>(&s, "edQte")->setText(qte);
        child<QLineEdit>(&s, "edTarif")->setText(tarif);
        child<QLineEdit>(&s, "edTva")->setText(tva);
        child<QLineEdit>(&s, "edTot")->setText(tot);
        child<QPushButton>(&s, "btnOk")->click();
        if (message.isEmpty()) {
            QCOMPARE(prompts.entries(), QStringList());
            QCOMPARE(s.result(), int(QDialog::Accepted));
            QCOMPARE(s.RecordKey, QStringLiteral("04"));
            // The saved line follows the generated rental line; field holds its stored text for
            // these rows.
            QCOMPARE(lines(QStringLiteral("0001")), (QStringList{Rental3Days, field}));
        } else {
            QCOMPARE(prompts.entries(), QStringList{"error: " + message});
            // On refusal the field that failed takes the focus, the dialog stays open and no key
            // is set.
            QCOMPARE(s.focusWidget(), child<QWidget>(&s, qPrintable(field)));
            QVERIFY(s.isVisible());
            QVERIFY(s.RecordKey.isEmpty());
            QCOMPARE(lines(QStringLiteral("0001")), QStringList{Rental3Days});
        }
    }

    void typedLikeAClerk()
    {
        TfrmAddLineFact s;
        s.ContractNumber = QStringLiteral("0001");
        s.show();
        auto *desig = child<QLineEdit>(&s, "edDesig");
        QCOMPARE(s.focusWidget(), desig);
        QTest::keyClicks(desig, QStringLiteral("gasoil"));
        // The designation is upper-cased as it is typed.
        QCOMPARE(desig->text(), QStringLiteral("GASOIL"));
        QTest::keyClick(desig, Qt::Key_Return);
        auto *qte = child<QLineEdit>(&s, "edQte");
        QCOMPARE(s.focusWidget(), qte);
        qte->clear();
        QTest::keyClicks(qte, QStringLiteral("2,5"));
        // A comma typed as the decimal mark becomes a dot.
        QCOMPARE(qte->text(), QStringLiteral("2.5"));
        QTest::keyClick(qte, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), child<QLineEdit>(&s, "edTarif"));
        child<QLineEdit>(&s, "edTarif")->setText(QStringLiteral("100"));
        child<QPushButton>(&s, "btnOk")->click();
        // 2.5 × 100 = 250.00. The TVA left untouched on a new line is 0.00, and the line takes
        // code 04 on a contract with no lines yet.
        QCOMPARE(lines(QStringLiteral("0001")), QStringList{"04|GASOIL|2.50|100.00|0.00|250.00"});
        // After OK the total field shows the computed product.
        QCOMPARE(child<QLineEdit>(&s, "edTot")->text(), QStringLiteral("250.00"));
    }

    void modifyAndReinsert()
    {
        generate(QStringLiteral("0001"), 0, 4000);
        addLine(QStringLiteral("0001"), QStringLiteral("04"), QStringLiteral("CARBURANT"), 1500);
        {
            TfrmAddLineFact s;
            s.ContractNumber = QStringLiteral("0001");
            // A set RecordKey opens that line for editing with its stored values.
            s.RecordKey = QStringLiteral("04");
            s.show();
            QCOMPARE(child<QLineEdit>(&s, "edDesig")->text(), QStringLiteral("CARBURANT"));
            QCOMPARE(child<QLineEdit>(&s, "edTot")->text(), QStringLiteral("1 500.00"));
            QCOMPARE(child<QLineEdit>(&s, "edTva")->text(), QStringLiteral("19.00"));
            // OK stays disabled until a field changes.
            QVERIFY(!child<QPushButton>(&s, "btnOk")->isEnabled());
            // Quantity and price are both zero, so the typed total is what gets stored.
            child<QLineEdit>(&s, "edTot")->setText(QStringLiteral("1 750.00"));
            child<QPushButton>(&s, "btnOk")->click();
            // The key is kept: the line is updated in place, not added again.
            QCOMPARE(s.RecordKey, QStringLiteral("04"));
        }
        QCOMPARE(lines(QStringLiteral("0001")).last(),
                 QStringLiteral("04|CARBURANT|0.00|0.00|19.00|1 750.00"));
        {
            // The damages line has no quantity nor unit price: it opens with zeros.
            TfrmAddLineFact s;
            s.ContractNumber = QStringLiteral("0001");
            s.RecordKey = QStringLiteral("03");
            s.show();
            QCOMPARE(child<QLineEdit>(&s, "edDesig")->text(), QStringLiteral("DOMMAGES"));
            QCOMPARE(child<QLineEdit>(&s, "edQte")->text(), QStringLiteral("0.00"));
            QCOMPARE(child<QLineEdit>(&s, "edTot")->text(), QStringLiteral("4 000.00"));
        }
        // The line is removed behind the dialog's back.
        m_db->exec(QStringLiteral("DELETE FROM FFACT WHERE CODE = '04'"));
        {
            // A line deleted meanwhile opens empty and is written again under its code.
            TfrmAddLineFact s;
            s.ContractNumber = QStringLiteral("0001");
            s.RecordKey = QStringLiteral("04");
            s.show();
            QVERIFY(child<QLineEdit>(&s, "edDesig")->text().isEmpty());
            child<QLineEdit>(&s, "edDesig")->setText(QStringLiteral("PEAGE"));
            child<QLineEdit>(&s, "edTot")->setText(QStringLiteral("200"));
            child<QPushButton>(&s, "btnOk")->click();
        }
        QCOMPARE(lines(QStringLiteral("0001")).last(), QStringLiteral("04|PEAGE|0.00|0.00|0.00|200.00"));
        QCOMPARE(lines(QStringLiteral("0001")).size(), 3);
    }

    void screenShowsLinesAndGuardsGeneratedOnes()
    {
        generate(QStringLiteral("0001"), 120, 4000);
        addLine(QStringLiteral("0001"), QStringLiteral("04"));
        generate(QStringLiteral("0002"), 0, 0);
        TfrmFact screen;
        screen.RecordKey = QStringLiteral("0001");
        // Header fields in order: number, date, client, payment and reference.
        screen.setHeader({QStringLiteral("0001"), QStringLiteral("14/03/2026"),
                          QStringLiteral("BENALI KARIM"), QStringLiteral("Chèque"),
                          QStringLiteral("CPA 123")});
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("Facture"));
        QCOMPARE(child<QLineEdit>(&screen, "edNumFCT")->text(), QStringLiteral("0001"));
        QCOMPARE(child<QLineEdit>(&screen, "edDateFct")->text(), QStringLiteral("14/03/2026"));
        QCOMPARE(child<QLineEdit>(&screen, "edClient")->text(), QStringLiteral("BENALI KARIM"));
        QCOMPARE(child<QLineEdit>(&screen, "edMP")->text(), QStringLiteral("Chèque"));
        QCOMPARE(child<QLineEdit>(&screen, "edRefFCT")->text(), QStringLiteral("CPA 123"));
        // The status bar counts the contract's four lines.
        QCOMPARE(child<QStatusBar>(&screen, "stBar")->currentMessage(), QStringLiteral("4 Client(s)"));

        auto *grid = child<MasterGrid>(&screen, "grdClient");
        MasterListModel *model = grid->listModel();
        QStringList titles;
        // Only visible columns are kept, so the hidden key columns do not appear among the titles.
        for (int c = 0; c < model->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                titles << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Désignation", "Quantité", "Tarif", "TVA ", "Total H.T "}));
        auto *cells = qobject_cast<InvoiceCellDelegate *>(grid->itemDelegate());
        QVERIFY(cells);
        const int qteCol = model->fieldColumn(QStringLiteral("QTE"));
        const int totCol = model->fieldColumn(QStringLiteral("TOT"));
        // Row 1 is the kilometres line with 120 units; row 2 is the damages line, whose NULL
        // quantity shows as empty beside its 4 000.00 total.
        QCOMPARE(cells->cellText(model->index(1, qteCol)), QStringLiteral("120.00"));
        QCOMPARE(cells->cellText(model->index(2, qteCol)), QString());
        QCOMPARE(cells->cellText(model->index(2, totCol)), QStringLiteral("4 000.00"));
        QVERIFY(model->index(2, totCol).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

        auto *print = child<QToolButton>(&screen, "btnPrint");
        QCOMPARE(print->text(), QStringLiteral("Imprimer"));
        QString shownNumber, shownTitle;
        // Records the preview's title and its lNumFact field instead of showing the preview.
        setModalRunner([&](QDialog *d) {
            if (auto *preview = qobject_cast<TfrmPreview *>(d)) {
                shownTitle = preview->windowTitle();
                shownNumber = preview->document().value(QStringLiteral("lNumFact"));
            }
            return int(QDialog::Rejected);
        });
        print->click();
        setModalRunner(nullptr);
        QCOMPARE(shownTitle, QStringLiteral("Facture de vente - 1 page"));
        // The printed invoice number begins with the contract number and a slash.
        QVERIFY2(shownNumber.startsWith(screen.RecordKey + QLatin1Char('/')), qPrintable(shownNumber));

        const char *guarded[] = {"btnModif", "btnDelLine"};
        for (int row = 0; row < 4; ++row) {
            grid->goToRow(row);
            const bool user = row == 3;
            QCOMPARE(grid->currentText(QStringLiteral("CODE")), QStringLiteral("0%1").arg(row + 1));
            for (const char *name : guarded)
                QCOMPARE(child<QToolButton>(&screen, name)->isEnabled(), user);
            QCOMPARE(child<QAction>(&screen, "mnModif")->isEnabled(), user);
            QCOMPARE(child<QAction>(&screen, "mnDelLine")->isEnabled(), user);
            QVERIFY(child<QToolButton>(&screen, "btnDelFact")->isEnabled());
        }

        // A double-click opens any line, generated ones too, and keeps it current afterwards.
        QString opened;
        setModalRunner([&opened](QDialog *d) {
            auto *line = qobject_cast<TfrmAddLineFact *>(d);
            opened = line->ContractNumber + QLatin1Char('/') + line->RecordKey;
            return int(QDialog::Rejected);
        });
        grid->goToRow(1);
        // Emitting the signal stands in for a real double-click on the current row.
        emit grid->rowDoubleClicked();
        QCOMPARE(opened, QStringLiteral("0001/02"));
        QCOMPARE(grid->currentText(QStringLiteral("CODE")), QStringLiteral("02"));
        // The tool bar's modify does nothing on a generated line.
        opened.clear();
        // On a generated line the button and the menu action are disabled, so neither opens the
        // dialog.
        child<QToolButton>(&screen, "btnModif")->click();
        child<QAction>(&screen, "mnModif")->trigger();
        QVERIFY(opened.isEmpty());
    }

    void screenAddsThroughButtonAndMenu()
    {
        generate(QStringLiteral("0001"), 0, 4000);
        TfrmFact screen;
        screen.RecordKey = QStringLiteral("0001");
        screen.show();
        auto *grid = child<MasterGrid>(&screen, "grdClient");
        // Row 1 is the damages line, code 03.
        grid->goToRow(1);
        int runs = 0;
        // Fills in and confirms the dialog as a clerk would, and returns the dialog's own result.
        setModalRunner([&runs](QDialog *d) {
            ++runs;
            d->show();
            child<QLineEdit>(d, "edDesig")->setText(QStringLiteral("LIGNE %1").arg(runs));
            child<QLineEdit>(d, "edTot")->setText(QStringLiteral("100"));
            child<QPushButton>(d, "btnOk")->click();
            return d->result();
        });
        child<QToolButton>(&screen, "btnAddLine")->click();
        child<QAction>(&screen, "mnAddLine")->trigger();
        QCOMPARE(runs, 2);
        // The two adds take codes 04 and 05, after the generated 01 and 03.
        QCOMPARE(codes(QStringLiteral("0001")), (QStringList{"01", "03", "04", "05"}));
        QCOMPARE(lines(QStringLiteral("0001")).at(3), QStringLiteral("05|LIGNE 2|0.00|0.00|0.00|100.00"));
        // The line current before the add stays current.
        QCOMPARE(grid->currentText(QStringLiteral("CODE")), QStringLiteral("03"));
        // Four lines: 01, 03, 04 and 05.
        QCOMPARE(child<QStatusBar>(&screen, "stBar")->currentMessage(), QStringLiteral("4 Client(s)"));
    }

    // The keys act as the buttons: Delete only on a line of the clerk's (with its question),
    // Insert opens a new line.
    void keysOfTheInvoice()
    {
        generate(QStringLiteral("0001"), 120, 4000);
        addLine(QStringLiteral("0001"), QStringLiteral("04"));
        PromptRecorder prompts;
        QStringList opened;
        setModalRunner([&opened](QDialog *d) {
            opened << d->metaObject()->className();
            return int(QDialog::Rejected);
        });
        TfrmFact screen;
        screen.RecordKey = QStringLiteral("0001");
        screen.show();
        // Waiting for activation makes the key events below reach the grid.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *grid = child<MasterGrid>(&screen, "grdClient");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        grid->goToRow(0);
        // Delete on a generated line asks nothing and removes nothing.
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(prompts.entries(), QStringList());
        QCOMPARE(codes(QStringLiteral("0001")).size(), 4);
        grid->goToRow(3);
        // The answer is queued before the key, for the question the key raises.
        prompts.answer(Prompt::Answer::Yes);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cette ligne ?"});
        QCOMPARE(codes(QStringLiteral("0001")), (QStringList{"01", "02", "03"}));
        // Insert opens the add-line dialog, which the runner rejects.
        QTest::keyClick(grid, Qt::Key_Insert);
        setModalRunner(nullptr);
        QCOMPARE(opened, QStringList{"TfrmAddLineFact"});
    }

    void screenDeletes()
    {
        generate(QStringLiteral("0001"), 120, 4000);
        addLine(QStringLiteral("0001"), QStringLiteral("04"));
        addLine(QStringLiteral("0001"), QStringLiteral("05"));
        generate(QStringLiteral("0002"), 0, 0);
        addLine(QStringLiteral("0002"), QStringLiteral("04"));
        PromptRecorder prompts;
        TfrmFact screen;
        screen.RecordKey = QStringLiteral("0001");
        screen.show();
        auto *grid = child<MasterGrid>(&screen, "grdClient");
        auto *status = child<QStatusBar>(&screen, "stBar");

        grid->goToRow(4);
        prompts.answer(Prompt::Answer::No);
        // With No as the answer, all five lines stay.
        child<QToolButton>(&screen, "btnDelLine")->click();
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cette ligne ?"});
        QCOMPARE(codes(QStringLiteral("0001")).size(), 5);
        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        child<QAction>(&screen, "mnDelLine")->trigger();
        QCOMPARE(codes(QStringLiteral("0001")), (QStringList{"01", "02", "03", "04"}));
        QCOMPARE(codes(QStringLiteral("0002")), (QStringList{"03", "04"}));
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(status->currentMessage(), QStringLiteral("4 Client(s)"));

        prompts.clear();
        prompts.answer(Prompt::Answer::No);
        // Deleting the invoice asks its own question; No keeps every line.
        child<QToolButton>(&screen, "btnDelFact")->click();
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(codes(QStringLiteral("0001")).size(), 4);
        prompts.answer(Prompt::Answer::Yes);
        // Yes removes every line of 0001, generated ones included, and leaves 0002's lines alone.
        child<QAction>(&screen, "mnDelFact")->trigger();
        QVERIFY(codes(QStringLiteral("0001")).isEmpty());
        QCOMPARE(codes(QStringLiteral("0002")), (QStringList{"03", "04"}));
        QCOMPARE(status->currentMessage(), QStringLiteral("0 Client(s)"));
        // With no lines, the row actions are disabled while adding stays possible.
        for (const char *name : {"btnModif", "btnDelLine", "btnDelFact"})
            QVERIFY(!child<QToolButton>(&screen, name)->isEnabled());
        QVERIFY(child<QToolButton>(&screen, "btnAddLine")->isEnabled());

        // A line added to the emptied invoice carries the screen's contract number.
        setModalRunner([](QDialog *d) {
            d->show();
            child<QLineEdit>(d, "edDesig")->setText(QStringLiteral("RETARD"));
            child<QLineEdit>(d, "edTot")->setText(QStringLiteral("300"));
            child<QPushButton>(d, "btnOk")->click();
            return d->result();
        });
        child<QToolButton>(&screen, "btnAddLine")->click();
        // The first line of an emptied invoice still takes code 04, and it is written under the
        // screen's RecordKey.
        QCOMPARE(lines(QStringLiteral("0001")), QStringList{"04|RETARD|0.00|0.00|0.00|300.00"});
        QCOMPARE(status->currentMessage(), QStringLiteral("1 Client(s)"));
        // The new line becomes current, so modify is enabled again.
        QVERIFY(child<QToolButton>(&screen, "btnModif")->isEnabled());
    }
};

QTEST_MAIN(TestInvoiceLines)
#include "tst_invoicelines.moc"
