/*
 * Sets up the test environment. TestProgramDir points the app context at its own directory.
 * TestDatabase creates the tables and opens RentDb either locally or, when KALVIS_TEST_SOURCE is
 * "serveur", in a freshly created PostgreSQL database that its destructor drops again. Server
 * databases are created through the maintenance database "postgres", with names built from the
 * process id and an atomic counter. TableHold opens a second connection and keeps a statement's
 * effect inside an open transaction until release rolls it back. Any setup failure ends the run
 * through qFatal.
 */
#include "testdirs.h"

#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "store/structurecheck.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

TestProgramDir::TestProgramDir() : m_context(AppContext::forDirectory(m_dir.path()))
{
    setAppContext(m_context);
}

TestProgramDir::~TestProgramDir()
{
    RentDb::close();
}

namespace TestServer
{

bool enabled()
{
    return qEnvironmentVariable("KALVIS_TEST_SOURCE") == QLatin1String("serveur");
}

ServerSettings settings(const QString &database)
{
    ServerSettings s;
    s.useServer = true;
    s.host = qEnvironmentVariable("KALVIS_TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("KALVIS_TEST_PGPORT");
    // An unset or non-numeric port reads as 0 and falls back to the PostgreSQL default, 5432.
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("KALVIS_TEST_PGUSER", QStringLiteral("postgres"));
    s.database = database;
    return s;
}

namespace
{

QAtomicInt databaseCounter;

// Statements on the server's maintenance database; names are made here, never taken from outside.
void adminExec(const QString &sql)
{
    if (qEnvironmentVariable("KALVIS_TEST_PGHOST").isEmpty())
        qFatal(
            "server tests: KALVIS_TEST_PGHOST is not set (start the test cluster with scripts/pgcluster.sh)");
    // Connects to the "postgres" database, because a database cannot be dropped over a connection
    // to itself.
    ServerConnection admin(settings(QStringLiteral("postgres")), QString());
    if (!admin.isOpen())
        qFatal("server tests: cannot reach the test server: %s", qPrintable(admin.errorText()));
    QSqlQuery q(admin.database());
    if (!q.exec(sql))
        qFatal("server tests: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

} // namespace

QString createDatabase()
{
    // fetchAndAddRelaxed returns the value before the increment. For example, process 4242 creates
    // kalvis_test_4242_0 and then kalvis_test_4242_1, and different processes never share a name.
    const QString name = QStringLiteral("kalvis_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(databaseCounter.fetchAndAddRelaxed(1));
    // template0 gives an empty database whatever template1 holds, with UTF8 encoding set
    // explicitly.
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    return name;
}

void dropDatabase(const QString &name)
{
    // WITH (FORCE) ends any session still connected so the drop does not fail, and IF EXISTS makes
    // a second drop of the same name harmless.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// Uses its own connection rather than RentDb's, so the held statement belongs to another session
// as far as the code under test is concerned.
TableHold::TableHold(const QString &statement)
    : m_connection(std::make_unique<ServerConnection>(DataSource::current(), DataSource::password()))
{
    if (!m_connection->isOpen()) {
        m_error = m_connection->errorText();
        return;
    }
    QSqlDatabase db = m_connection->database();
    // If any step fails, m_held stays false and the reason goes into m_error, so release later
    // does nothing.
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery hold(db);
    m_held = hold.exec(statement);
    if (!m_held) {
        m_error = hold.lastError().text();
        // Rolling back ends the transaction that the failed statement left open.
        db.rollback();
    }
}

TableHold::~TableHold()
{
    release();
}

void TableHold::release()
{
    // Release can be called more than once; the destructor calls it again after an explicit
    // release.
    if (!m_held)
        return;
    m_connection->database().rollback();
    m_held = false;
}

} // namespace TestServer

namespace
{

// The tests' own queries use SQLite's group_concat; the server gets the same aggregate.
void addTestFunctions(const QString &database)
{
    // The function and aggregate are created in each new database because that database starts
    // from template0 without them.
    ServerConnection connection(TestServer::settings(database), QString());
    if (!connection.isOpen())
        qFatal("server tests: %s", qPrintable(connection.errorText()));
    // The state function skips NULLs. A NULL accumulator takes v, a NULL v keeps acc, and
    // otherwise the two are joined with a comma. For example, 'a', NULL, 'b' gives 'a,b'.
    for (const char *sql :
         {"CREATE FUNCTION kalvis_test_concat(acc text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS "
          "$$ SELECT CASE WHEN acc IS NULL THEN v WHEN v IS NULL THEN acc ELSE acc || ',' || v END $$",
          "CREATE AGGREGATE group_concat(text) (SFUNC = kalvis_test_concat, STYPE = text)"}) {
        QSqlQuery q(connection.database());
        if (!q.exec(QString::fromLatin1(sql)))
            qFatal("server tests: %s: %s", sql, qPrintable(q.lastError().text()));
    }
}

} // namespace

TestDatabase::TestDatabase()
{
    if (TestServer::enabled()) {
        m_serverDatabase = TestServer::createDatabase();
        addTestFunctions(m_serverDatabase);
        DataSource::use(TestServer::settings(m_serverDatabase));
    } else {
        DataSource::use(ServerSettings());
    }
    QDir().mkpath(context().dataDir());
    QDir().mkpath(context().tempDir());
    QDir().mkpath(context().pictureDir());
    // The tables are created or checked in dataDir before RentDb opens. A failed check, a failed
    // open or any problem reported by open ends the run.
    const StructureCheckReport report = checkStructure(context().dataDir());
    if (!report.ok())
        qFatal("cannot create the test tables: %s", qPrintable(report.failures.join(QLatin1Char('\n'))));
    QStringList problems;
    QString error;
    if (!RentDb::open(context().dataDir(), context().tempDir(), &problems, &error) || !problems.isEmpty())
        qFatal("cannot open RentDB: %s %s", qPrintable(error), qPrintable(problems.join(QLatin1Char('\n'))));
}

TestDatabase::~TestDatabase()
{
    RentDb::close();
    // RentDb is closed and the source reset before the drop, so nothing later still points at the
    // database being removed.
    DataSource::use(ServerSettings());
    if (!m_serverDatabase.isEmpty())
        TestServer::dropDatabase(m_serverDatabase);
}

QSqlDatabase TestDatabase::db() const
{
    return RentDb::database();
}

void TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    // The server prepares no DDL: a statement without values runs as it is.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return;
    }
    if (!q.prepare(sql))
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    // Unlike exec, statements here always go through prepare, and a prepare error shows up when
    // exec then fails. When the query returns no row, the result is an invalid QVariant.
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}
