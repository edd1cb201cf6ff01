#include "core/sqlvalues.h"
#include "store/rowreader.h"
#include "testdirs.h"

#include <QTest>

// Stored dates and times read back, by SqlValues and by the row reader's direct path alike:
// the stored shape quickly, anything else as the parser reads it, an impossible value never
// moved to a nearby one.
class TestSqlValues : public QObject
{
    Q_OBJECT

private slots:
    void storedTexts_data();
    void storedTexts();
    void storedDateAndTimeReadAsTheirTexts();
    void rowReaderReadsEveryStoredKind();
};

void TestSqlValues::storedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29) << QTime();
    QTest::newRow("no leap day") << "2023-02-29" << QDate() << QTime();
    QTest::newRow("month 13") << "2024-13-01" << QDate() << QTime();
    QTest::newRow("date with a time after it") << "2024-03-05T10:00:00" << QDate(2024, 3, 5) << QTime();
    QTest::newRow("one-digit month") << "2024-3-05" << QDate() << QTime();
    QTest::newRow("time") << "08:30:15" << QDate() << QTime(8, 30, 15);
    QTest::newRow("time without seconds") << "08:30" << QDate() << QTime(8, 30);
    QTest::newRow("hour 24") << "24:00:00" << QDate() << QTime();
    QTest::newRow("letters") << "ab:cd:ef" << QDate() << QTime();
}

void TestSqlValues::storedTexts()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QCOMPARE(SqlValues::toDate(text), date);
    QCOMPARE(SqlValues::toTime(text), time);

    TestDatabase db;
    int rows = 0;
    QString error;
    QVERIFY(readRows(
        db.db(), QStringLiteral("SELECT :V, NULL"), {{QStringLiteral(":V"), text}},
        [&](const RowView &row) {
            ++rows;
            QCOMPARE(row.date(0), date);
            QCOMPARE(row.time(0), time);
            QCOMPARE(row.text(0), text);
            QVERIFY(row.isNull(1));
            QVERIFY(!row.date(1).isValid());
        },
        &error));
    QCOMPARE(rows, 1);
}

// What a screen or a document shows of a stored date or time is the same text on either
// source: the server hands back native values where the files hold text.
void TestSqlValues::storedDateAndTimeReadAsTheirTexts()
{
    TestDatabase db;
    db.exec(
        QStringLiteral("INSERT INTO FCTR (NUMCTR, DATED_CTR, HRED_CTR) VALUES (?, ?, ?)"),
        {QStringLiteral("0001"), SqlValues::fromDate(QDate(2024, 3, 5)), SqlValues::fromTime(QTime(8, 30))});
    const QString sql = QStringLiteral("SELECT DATED_CTR, HRED_CTR FROM FCTR");
    QCOMPARE(SqlValues::toText(db.scalar(sql)), QStringLiteral("2024-03-05"));
    QCOMPARE(SqlValues::toText(db.scalar(QStringLiteral("SELECT HRED_CTR FROM FCTR"))),
             QStringLiteral("08:30:00"));
    QStringList read;
    QString error;
    QVERIFY2(readRows(
                 db.db(), sql, {}, [&](const RowView &row) { read << row.text(0) << row.text(1); }, &error),
             qPrintable(error));
    QCOMPARE(read, (QStringList{"2024-03-05", "08:30:00"}));
}

// The server's reader takes integers, texts, dates and times from the text the server sent:
// signs, the largest amounts, names outside ASCII and missing values read as stored.
void TestSqlValues::rowReaderReadsEveryStoredKind()
{
    TestDatabase db;
    const QString arabic = QStringLiteral("سعيد بن علي");
    db.exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, CLIENT, TVA, REMISE, DATED_CTR, HRED_CTR, KMDP) "
                           "VALUES ('0001', ?, ?, ?, ?, ?, 0)"),
            {arabic, Q_INT64_C(-1234567), Q_INT64_C(922337203685477580),
             SqlValues::fromDate(QDate(1999, 12, 31)), SqlValues::fromTime(QTime(23, 59, 59))});
    int rows = 0;
    QString error;
    QVERIFY2(readRows(
                 db.db(),
                 QStringLiteral("SELECT CLIENT, TVA, REMISE, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR, KMDP, "
                                "CAST(TVA * 2 AS BIGINT), MP FROM FCTR"),
                 {},
                 [&](const RowView &row) {
                     ++rows;
                     QCOMPARE(row.text(0), arabic);
                     QCOMPARE(QString::fromUtf8(row.utf8(0).toByteArray()), arabic);
                     QCOMPARE(row.integer(1), Q_INT64_C(-1234567));
                     QCOMPARE(row.money(2).raw(), Q_INT64_C(922337203685477580));
                     QCOMPARE(row.date(3), QDate(1999, 12, 31));
                     QCOMPARE(row.time(4), QTime(23, 59, 59));
                     for (int missing : {5, 6, 9}) {
                         QVERIFY(row.isNull(missing));
                         QVERIFY(row.text(missing).isNull());
                     }
                     QVERIFY(!row.date(5).isValid());
                     QVERIFY(!row.time(6).isValid());
                     QCOMPARE(row.integer(7), 0);
                     QCOMPARE(row.integer(8), Q_INT64_C(-2469134));
                 },
                 &error),
             qPrintable(error));
    QCOMPARE(rows, 1);
}

QTEST_MAIN(TestSqlValues)
#include "tst_sqlvalues.moc"
