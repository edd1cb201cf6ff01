#include "core/clock.h"
#include "core/sqlvalues.h"
#include "rentals/invoicelines.h"
#include "testdirs.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

Money units(qint64 dinars)
{
    return Money::fromUnits(dinars);
}

QString moneyCell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("NULL") : SqlValues::toMoney(v).toText();
}

const QString Rental3Days = QStringLiteral("03|LOCATION DE VOITURE 3 JOUR(S)|3.00|2 500.00|19.00|7 500.00");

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
        q.prepare(QStringLiteral("SELECT CODE, DESIG, QTE, TARIF, TVA, TOT FROM FFACT WHERE NUMCTR = ? ORDER BY CODE"));
        q.addBindValue(number);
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
    void addLine(const QString &number, const QString &code, const QString &desig = QStringLiteral("CARBURANT"),
                 qint64 totalDinars = 1500)
    {
        m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) "
                                  "VALUES (?, ?, ?, 0, 0, 190000, ?)"),
                   {number, code, desig, totalDinars * 10000});
    }
    void generate(const QString &number, int kmSup, qint64 domage)
    {
        QString error;
        QVERIFY2(GenerateInvoiceLines(m_db->db(), number, 3, units(2500), units(19), kmSup, units(15), units(domage),
                                      &error),
                 qPrintable(error));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }
    void cleanup()
    {
        Clock::reset();
        m_db.reset();
    }

    void generationCodes_data()
    {
        QTest::addColumn<int>("kmSup");
        QTest::addColumn<qint64>("domage");
        QTest::addColumn<QStringList>("expected");
        const QString rental01 = QString(Rental3Days).replace(0, 2, QStringLiteral("01"));
        const QString km = QStringLiteral("|KILOMETRES SUPPLEMENTAIRES |120.00|15.00|19.00|1 800.00");
        const QString damages = QStringLiteral("03|DOMMAGES|NULL|NULL|19.00|4 000.00");
        QTest::newRow("rental only") << 0 << qint64(0) << QStringList{Rental3Days};
        QTest::newRow("damages") << 0 << qint64(4000) << QStringList{rental01, damages};
        QTest::newRow("kilometres") << 120 << qint64(0) << QStringList{rental01, QStringLiteral("03") + km};
        QTest::newRow("both") << 120 << qint64(4000) << QStringList{rental01, QStringLiteral("02") + km, damages};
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
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0001"), &code, &error));
        QCOMPARE(code, QStringLiteral("04"));
        QVERIFY(SaveInvoiceLine(db, {QStringLiteral("0001"), code, QStringLiteral("CARBURANT"), units(0), units(0),
                                     units(19), units(1500)},
                                &error));
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0001"), &code, &error));
        QCOMPARE(code, QStringLiteral("05"));
        QVERIFY(SaveInvoiceLine(db, {QStringLiteral("0001"), code, QStringLiteral("LIVRAISON"), units(1), units(800),
                                     units(19), units(800)},
                                &error));
        // The other contract numbers its own lines, from "04" as well.
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0002"), &code, &error));
        QCOMPARE(code, QStringLiteral("04"));
        QVERIFY(SaveInvoiceLine(db, {QStringLiteral("0002"), code, QStringLiteral("LAVAGE"), units(0), units(0),
                                     units(19), units(500)},
                                &error));

        generate(QStringLiteral("0001"), 0, 0);
        QCOMPARE(lines(QStringLiteral("0001")),
                 (QStringList{Rental3Days, QStringLiteral("04|CARBURANT|0.00|0.00|19.00|1 500.00"),
                              QStringLiteral("05|LIVRAISON|1.00|800.00|19.00|800.00")}));
        QCOMPARE(codes(QStringLiteral("0002")), (QStringList{"03", "04"}));
        // Before any generation, a contract's first own line is "04" too: no generation deletes it.
        QVERIFY(NextInvoiceLineCode(db, QStringLiteral("0003"), &code, &error));
        QCOMPARE(code, QStringLiteral("04"));
    }

    void nextCode_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generated only") << QStringList{"01", "02", "03"} << "04";
        QTest::newRow("old global code") << QStringList{"03", "57"} << "58";
        QTest::newRow("digits exhausted") << QStringList{"99"} << "A0";
        QTest::newRow("capitals carry") << QStringList{"A9"} << "B0";
        QTest::newRow("past the last, first gap") << QStringList{"04", "05", "Z9"} << "06";
        QTest::newRow("a stray 00 is no user code") << QStringList{"00"} << "04";
    }
    void nextCode()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString &c : existing)
            addLine(QStringLiteral("0001"), c);
        addLine(QStringLiteral("0002"), QStringLiteral("Z8"));
        QString code, error;
        QVERIFY2(NextInvoiceLineCode(m_db->db(), QStringLiteral("0001"), &code, &error), qPrintable(error));
        QCOMPARE(code, expected);
    }

    void fullInvoiceRefusesAnotherLine()
    {
        QStringList all;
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
        QVERIFY(!NextInvoiceLineCode(m_db->db(), QStringLiteral("0001"), &code, &error));
        QCOMPARE(error, QStringLiteral("Cette facture a atteint le nombre maximum de lignes !"));

        QCOMPARE(lines(QStringLiteral("0001")).size(), all.size());
    }

    void failedGenerationLeavesTheOldLines()
    {
        generate(QStringLiteral("0001"), 120, 0);
        addLine(QStringLiteral("0001"), QStringLiteral("04"));
        const QStringList before = lines(QStringLiteral("0001"));
        m_db->exec(QStringLiteral("CREATE TRIGGER FFACT.noDamages BEFORE INSERT ON FFACT WHEN NEW.DESIG = 'DOMMAGES' "
                                  "BEGIN SELECT RAISE(ABORT, 'damages refused'); END"));
        QString error;
        QVERIFY(!GenerateInvoiceLines(m_db->db(), QStringLiteral("0001"), 5, units(3000), units(19), 0, units(15),
                                      units(4000), &error));
        QVERIFY2(error.contains(QStringLiteral("damages refused")), qPrintable(error));
        QCOMPARE(lines(QStringLiteral("0001")), before);

        QVERIFY(!GenerateInvoiceLines(m_db->db(), QStringLiteral("  "), 5, units(3000), units(19), 0, units(15),
                                      units(0), &error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE TRIM(NUMCTR) = ''")).toInt(), 0);
    }

    void storedContract()
    {
        m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, KM) VALUES ('007', 'CLIO', 100)"));
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0003', 'BENALI KARIM')"));
        // 3 days and 2 hours: 4 billed days, 400 km allowed of the 550 driven.
        m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                                  "HREF_CTR, TARIF, TVA, TARIFKMSUP, DOMAGE, MP, REFMP, KMDP, KMAR, KMSUP) "
                                  "VALUES ('0042', '2026-03-14', 'C', '0003', '007', '2026-03-01', '08:00:00', "
                                  "'2026-03-04', '10:00:00', 25000000, 190000, 150000, 0, '1', 'CPA 123', 1000, 1550, 7)"));
        addLine(QStringLiteral("0042"), QStringLiteral("03"), QStringLiteral("OLD"));
        InvoiceHeader header;
        QString error;
        QVERIFY2(GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0042"), &header, &error), qPrintable(error));
        QCOMPARE(lines(QStringLiteral("0042")),
                 (QStringList{"01|LOCATION DE VOITURE 4 JOUR(S)|4.00|2 500.00|19.00|10 000.00",
                              "03|KILOMETRES SUPPLEMENTAIRES |150.00|15.00|19.00|2 250.00"}));
        QCOMPARE(header.number, QStringLiteral("0042"));
        QCOMPARE(header.date, QStringLiteral("14/03/2026"));
        QCOMPARE(header.client, QStringLiteral("BENALI KARIM"));
        QCOMPARE(header.payment, QStringLiteral("Chèque"));
        QCOMPARE(header.reference, QStringLiteral("CPA 123"));

        // A car not back yet (return reading 0) has no excess; cash reads "Espèces".
        m_db->exec(QStringLiteral("UPDATE FCTR SET KMAR = 0, MP = '0', DOMAGE = 20000000"));
        QVERIFY(GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0042"), &header, &error));
        QCOMPARE(codes(QStringLiteral("0042")), (QStringList{"01", "03"}));
        QCOMPARE(lines(QStringLiteral("0042")).last(), QStringLiteral("03|DOMMAGES|NULL|NULL|19.00|2 000.00"));
        QCOMPARE(header.payment, QStringLiteral("Espèces"));

        QVERIFY(!GenerateInvoiceForStoredRecord(m_db->db(), QStringLiteral("0099"), &header, &error));
        QVERIFY(error.contains(QStringLiteral("0099")));
        QVERIFY(codes(QStringLiteral("0099")).isEmpty());
    }
};

QTEST_MAIN(TestInvoiceLines)
#include "tst_invoicelines.moc"
