/*
 * Copies the local table files into a new database on the test server with ServerTransfer::run and
 * checks the result against the files. LocalAgency prepares and opens the local files,
 * fillEveryTable puts three rows of edge values into every descriptor table, and tableRows reads a
 * table back as sorted, normalized text, so rows read before the transfer can be compared with
 * rows read from the server. ServerDatabase creates its database when built and drops it when
 * destroyed. The tests also check the progress notices, that the local files' bytes do not change,
 * that a database already in use is refused and left as it was, and that a failure partway through
 * leaves no table on the server.
 */
#include "core/sqlvalues.h"
#include "store/datasource.h"
#include "store/engine.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "store/serverconnection.h"
#include "store/serverschema.h"
#include "store/servertransfer.h"
#include "store/structurecheck.h"
#include "testdirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Always on the test server: the local table files are moved into a fresh database of it.
namespace
{

// Every table of the descriptor with three rows: one with a value of every kind the tables
// hold at their edges (Arabic and quoted text, money to the ten-thousandth, a leap day, the
// last second of a day, the integer limits), one with NULL wherever the key allows, one with
// empty texts (which must not turn into NULL).
void fillEveryTable(const QSqlDatabase &db)
{
    // keys collects the zero-based positions of primary-key fields; keyFields counts from 1, so
    // key field 1 becomes position 0.
    for (const Schema::Table &table : Schema::tables()) {
        QSet<int> keys;
        for (const Schema::Index &idx : table.indexes)
            if (idx.primary)
                for (int k : idx.keyFields)
                    keys.insert(k - 1);
        for (int r = 0; r < 3; ++r) {
            QStringList names;
            QVariantList values;
            for (int i = 0; i < table.fields.size(); ++i) {
                const Schema::Field &f = table.fields.at(i);
                names << QLatin1Char('"') + f.name + QLatin1Char('"');
                // In row 1 every field that is not a key is NULL. Key fields still get values, and
                // those values differ by row, so the three rows keep distinct keys.
                if (r == 1 && !keys.contains(i)) {
                    values << QVariant();
                    continue;
                }
                switch (f.type) {
                case Schema::Alpha:
                    // In row 2, text fields that are not keys hold an empty string, to show it is
                    // not read back as NULL. Text keys keep the numbered text so they stay unique.
                    if (r == 2 && !keys.contains(i))
                        values << QStringLiteral("");
                    else
                        values << QStringLiteral("عقد الإيجار l'été \"%1\" %2").arg(r).arg(i);
                    break;
                case Schema::Date:
                    // The rows get 2024-02-29, that day plus 400 days and that day plus 800 days,
                    // three different dates.
                    values << SqlValues::fromDate(QDate(2024, 2, 29).addDays(r * 400));
                    break;
                case Schema::Time:
                    // The times are 23:59:59, 22:59:59 and 21:59:59 for rows 0, 1 and 2.
                    values << SqlValues::fromTime(QTime(23, 59, 59).addSecs(-r * 3600));
                    break;
                case Schema::Logical:
                    values << SqlValues::fromBool(r == 0);
                    break;
                case Schema::Short:
                    // Row 0 takes the 16-bit maximum, 32767. Rows 1 and 2 take -32767 and -32766,
                    // although row 1 only keeps its value if the field is a key.
                    values << QVariant(r == 0 ? 32767 : -32768 + r);
                    break;
                case Schema::Long:
                    // Row 0 takes 2147483647. Rows 1 and 2 take -2147483646 and -2147483645.
                    values << QVariant(r == 0 ? 2147483647 : -2147483647 + r);
                    break;
                case Schema::MoneyType:
                    // Row 0's raw amount, 123456789, is the one the first transfer test reads back
                    // from fdep.
                    values << SqlValues::fromMoney(Money::fromRaw(r == 0 ? 123456789 : -1));
                    break;
                // QFAIL records the failure and returns from this helper only.
                default:
                    QFAIL("unknown field type");
                }
            }
            for (const Schema::AddedColumn &a : table.addedColumns) {
                names << QLatin1Char('"') + a.name + QLatin1Char('"');
                // Added columns are filled as text: NULL in row 1, and otherwise a short text
                // ending in the row number.
                values << (r == 1 ? QVariant() : QVariant(QStringLiteral("ب%1").arg(r)));
            }
            QSqlQuery q(db);
            QStringList marks;
            for (int i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?");
            // Each name is double-quoted exactly as the descriptor spells it. The values are then
            // bound by position, in the order they were appended.
            QVERIFY2(
                q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                              .arg(table.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))),
                qPrintable(q.lastError().text()));
            for (const QVariant &v : values)
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(table.name + QLatin1Char(' ') + q.lastError().text()));
        }
    }
}

// A value as the program reads it back, so a date stored as text on the files and natively
// on the server compare, and NULL stays apart from an empty value.
QString normalized(const QVariant &v, int type)
{
    // NULL becomes a marker that none of the filled values uses, so NULL and an empty text compare
    // as different.
    if (v.isNull())
        return QStringLiteral("<NULL>");
    switch (type) {
    case Schema::Date:
        // Both the text dates on the files and the native dates on the server go through
        // SqlValues, so both come out as the same ISO text.
        return SqlValues::toDate(v).toString(Qt::ISODate);
    case Schema::Time:
        return SqlValues::toTime(v).toString(Qt::ISODate);
    case Schema::Logical:
    case Schema::Short:
    case Schema::Long:
    case Schema::MoneyType:
        // Booleans, integers and money are all compared as their 64-bit integer value.
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// Every row of the table, ordered by its key, each value normalized.
QStringList tableRows(const QSqlDatabase &db, const Schema::Table &table)
{
    QStringList names;
    QVector<int> types;
    for (const Schema::Field &f : table.fields) {
        // Engine::name spells each identifier the way the connected engine needs, so this one
        // reader works on both the files and the server.
        names << Engine::name(db, f.name);
        types << f.type;
    }
    for (const Schema::AddedColumn &a : table.addedColumns) {
        names << Engine::name(db, a.name);
        // Added columns are read as text, the way fillEveryTable stores them.
        types << Schema::Alpha;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2")
                    .arg(names.join(QLatin1Char(',')), Engine::name(db, table.name))))
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < names.size(); ++i)
            row << normalized(q.value(i), types.at(i));
        rows << row.join(QStringLiteral(" | "));
    }
    // The whole row texts are sorted, so both sources list their rows in the same order whatever
    // order the engine returns.
    rows.sort();
    return rows;
}

// Hashes each file's name and contents in name order, so a changed, added or removed file changes
// the digest. Files that cannot be opened are skipped.
QByteArray filesDigest(const QString &dir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(f.readAll());
        }
    }
    return hash.result();
}

// Counts only ordinary tables (relkind 'r') in the current schema, so indexes and views are not
// included.
int serverTableCount(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(
            QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = current_schema() AND c.relkind = 'r'")) ||
        !q.next())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

// Adds up the rows of the descriptor's tables only. Any query that fails, such as one on a missing
// table, ends the program.
qint64 serverRowCount(const QSqlDatabase &db)
{
    qint64 rows = 0;
    for (const Schema::Table &table : Schema::tables()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(Engine::name(db, table.name))) || !q.next())
            qFatal("%s", qPrintable(q.lastError().text()));
        rows += q.value(0).toLongLong();
    }
    return rows;
}

// A D1000 of the local files, every table filled, "RentDB" closed again.
class LocalAgency : public TestProgramDir
{
public:
    // Default ServerSettings leave useServer false, so RentDb works on the local files. The check
    // builds the tables before the open, and any failure stops the test program.
    LocalAgency()
    {
        DataSource::use(ServerSettings());
        QDir().mkpath(context().dataDir());
        QDir().mkpath(context().tempDir());
        const StructureCheckReport report = checkStructure(context().dataDir());
        if (!report.ok())
            qFatal("%s", qPrintable(report.failures.join(QLatin1Char('\n'))));
        QStringList problems;
        QString error;
        if (!RentDb::open(context().dataDir(), context().tempDir(), &problems, &error))
            qFatal("%s", qPrintable(error));
    }
    QString dataDir() const { return context().dataDir(); }
};

// A fresh database of the test server, dropped afterwards.
class ServerDatabase
{
public:
    // m_name is declared before m_settings, so it is set first and can be used to build the
    // settings.
    ServerDatabase() : m_name(TestServer::createDatabase()), m_settings(TestServer::settings(m_name)) {}
    // Dropping in the destructor removes the database even when a check returns early from the
    // test.
    ~ServerDatabase() { TestServer::dropDatabase(m_name); }
    const ServerSettings &settings() const { return m_settings; }
    QString name() const { return m_name; }

private:
    QString m_name;
    ServerSettings m_settings;
};

} // namespace

class TestServerTransfer : public QObject
{
    Q_OBJECT
private slots:
    void copiesEveryTableAsStored_data();
    void copiesEveryTableAsStored();
    void refusesADatabaseInUse_data();
    void refusesADatabaseInUse();
    void failureMidwayLeavesNothing();
};

void TestServerTransfer::copiesEveryTableAsStored_data()
{
    // tablesFirst decides whether the server tables already exist, still empty, before the
    // transfer.
    QTest::addColumn<bool>("tablesFirst");
    QTest::newRow("empty database") << false;
    // A counter already started on the server created the tables, empty.
    QTest::newRow("tables already created") << true;
}

void TestServerTransfer::copiesEveryTableAsStored()
{
    QFETCH(bool, tablesFirst);
    LocalAgency local;
    fillEveryTable(RentDb::database());
    QHash<QString, QStringList> expected;
    for (const Schema::Table &table : Schema::tables())
        expected.insert(table.name, tableRows(RentDb::database(), table));
    // Closed before the digest and the transfer, so the digest records the files as the transfer
    // will find them.
    RentDb::close();
    const QByteArray before = filesDigest(local.dataDir());

    ServerDatabase server;
    if (tablesFirst) {
        ServerConnection c(server.settings(), QString());
        QVERIFY(c.isOpen());
        for (const Schema::Table &table : Schema::tables()) {
            ServerSchema::Outcome outcome;
            QString error;
            // Creates each table as a counter starting on the server would.
            QVERIFY2(ServerSchema::bringToDescription(c.database(), table, &outcome, &error),
                     qPrintable(error));
        }
    }
    QVector<QPair<qint64, qint64>> notices;
    ServerTransfer::Result result;
    QString error;
    QVERIFY2(ServerTransfer::run(
                 local.dataDir(), server.settings(), QString(),
                 [&](qint64 done, qint64 total) {
                     notices.append({done, total});
                 },
                 &result, &error),
             qPrintable(error));

    // Three rows for each descriptor table, the count fillEveryTable inserts.
    const qint64 rows = 3 * Schema::tables().size();
    QCOMPARE(result.rows, rows);
    QCOMPARE(result.tables, int(Schema::tables().size()));
    QVERIFY(result.missingFiles.isEmpty());
    QVERIFY(ServerTransfer::summary(result).contains(QString::number(Schema::tables().size()) +
                                                     QStringLiteral(" table")));
    // The first notice is (0, total), the last is (total, total), and the number done grows with
    // every notice.
    QVERIFY(notices.size() >= 2);
    QCOMPARE(notices.first(), qMakePair(qint64(0), rows));
    QCOMPARE(notices.last(), qMakePair(rows, rows));
    for (int i = 1; i < notices.size(); ++i)
        QVERIFY(notices.at(i).first > notices.at(i - 1).first);

    ServerConnection c(server.settings(), QString());
    QVERIFY(c.isOpen());
    for (const Schema::Table &table : Schema::tables()) {
        // The structure must match the description, and the rows must equal those read from the
        // files before the transfer.
        QVERIFY2(ServerSchema::tableMatches(c.database(), table, &error), qPrintable(table.name + error));
        QCOMPARE(tableRows(c.database(), table), expected.value(table.name));
    }
    // The program's own reading of one stored value, beside the comparison of every value.
    QSqlQuery q(c.database());
    QVERIFY(q.exec(QStringLiteral("SELECT max(montant) FROM fdep")) && q.next());
    // 123456789 is the raw amount fillEveryTable gives row 0, read back through the program's own
    // money conversion.
    QCOMPARE(SqlValues::toMoney(q.value(0)).raw(), qint64(123456789));
    // The transfer only reads the local files, so their bytes are unchanged.
    QCOMPARE(filesDigest(local.dataDir()), before);
}

void TestServerTransfer::refusesADatabaseInUse_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // The "transfer" setup runs a complete transfer first, so the database already holds this
    // program's data. The other setup runs its SQL, split on "; ".
    QTest::newRow("holds data") << QStringLiteral("transfer") << QStringLiteral("contient déjà des données");
    QTest::newRow("another program's tables")
        << QStringLiteral("CREATE TABLE autre (x integer); INSERT INTO autre VALUES (1)")
        << QStringLiteral("n'est pas une base de ce programme");
}

void TestServerTransfer::refusesADatabaseInUse()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    LocalAgency local;
    fillEveryTable(RentDb::database());
    RentDb::close();
    ServerDatabase server;
    ServerTransfer::Result result;
    QString error;
    if (setup == QLatin1String("transfer")) {
        QVERIFY2(ServerTransfer::run(local.dataDir(), server.settings(), QString(), nullptr, &result, &error),
                 qPrintable(error));
    } else {
        ServerConnection c(server.settings(), QString());
        for (const QString &sql : setup.split(QStringLiteral("; "))) {
            QSqlQuery q(c.database());
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
    }
    ServerConnection c(server.settings(), QString());
    const int tablesBefore = serverTableCount(c.database());
    // Rows are counted only for the transfer setup. -1 marks that the row comparison below is
    // skipped.
    const qint64 rowsBefore = setup == QLatin1String("transfer") ? serverRowCount(c.database()) : -1;

    // The second run must fail with the expected message, copy no rows, and leave the table and
    // row counts as they were.
    QVERIFY(!ServerTransfer::run(local.dataDir(), server.settings(), QString(), nullptr, &result, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(result.rows, qint64(0));
    QCOMPARE(serverTableCount(c.database()), tablesBefore);
    if (rowsBefore >= 0)
        QCOMPARE(serverRowCount(c.database()), rowsBefore);
}

void TestServerTransfer::failureMidwayLeavesNothing()
{
    LocalAgency local;
    fillEveryTable(RentDb::database());
    // A value the server cannot take, in the last table with a date: the tables before it are
    // copied by then.
    const Schema::Table *last = nullptr;
    QString dateField;
    // When the loops end, last is the final descriptor table that has a date field, and dateField
    // is its final date field.
    for (const Schema::Table &table : Schema::tables())
        for (const Schema::Field &f : table.fields)
            if (f.type == Schema::Date) {
                last = &table;
                dateField = f.name;
            }
    // The failing table must not be the first one, so other tables have already been copied when
    // it fails.
    QVERIFY(last && last != &Schema::tables().first());
    QSqlQuery bad(RentDb::database());
    // Every row of that table gets a text that is not a date in its date field.
    QVERIFY(bad.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = 'pas une date'").arg(last->name, dateField)));
    RentDb::close();

    ServerDatabase server;
    qint64 copiedBeforeFailure = 0;
    ServerTransfer::Result result;
    QString error;
    QVERIFY(!ServerTransfer::run(
        local.dataDir(), server.settings(), QString(),
        [&](qint64 done, qint64) { copiedBeforeFailure = done; }, &result, &error));
    // Rows were copied before the failure, yet the server ends with no tables, so the whole copy
    // was undone.
    QVERIFY(copiedBeforeFailure > 0);
    // The error must contain the expected phrase and name the table that failed.
    QVERIFY2(error.contains(QStringLiteral("rien n'a été copié")) && error.contains(last->name),
             qPrintable(error));
    ServerConnection c(server.settings(), QString());
    QCOMPARE(serverTableCount(c.database()), 0);
}

QTEST_MAIN(TestServerTransfer)
#include "tst_servertransfer.moc"
