#pragma once

#include "core/appcontext.h"
#include "store/datasource.h"
#include "store/serverconnection.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

// A program directory in a fresh temporary directory, installed as the application's context.
class TestProgramDir
{
public:
    TestProgramDir();
    ~TestProgramDir();
    const AppContext &context() const { return m_context; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    AppContext m_context;
};

// A program directory whose D1000 holds every table, empty, with "RentDB" open on it.
// With KALVIS_TEST_SOURCE=serveur the tables are in a fresh database of the test server
// (KALVIS_TEST_PGHOST, KALVIS_TEST_PGPORT, KALVIS_TEST_PGUSER) instead, dropped afterwards;
// a server that cannot be reached fails the test.
class TestDatabase : public TestProgramDir
{
public:
    TestDatabase();
    ~TestDatabase();
    QSqlDatabase db() const;
    // Runs a statement (with positional "?" values) and fails the test on error.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

private:
    QString m_serverDatabase;
};

// For a case about the table files themselves (attaching, damaged or older files, SQLite's
// own locking): skipped with its reason in a run on the server source.
#define LOCAL_FILES_ONLY(reason)                                                                             \
    do {                                                                                                     \
        if (TestServer::enabled())                                                                           \
            QSKIP("local table files only: " reason);                                                        \
    } while (false)

namespace TestServer
{

// Whether this run of the tests works on the agency server source.
bool enabled();
// The test server's settings for a database (not selected as the source).
ServerSettings settings(const QString &database);
// Creates an empty database on the test server and gives its name; fails the test run
// when the server cannot be reached.
QString createDatabase();
void dropDatabase(const QString &name);

// Another counter in the middle of a save: a connection of its own with a transaction open
// on a statement that holds rows of a table, until release() or the end of the scope.
class TableHold
{
public:
    explicit TableHold(const QString &statement);
    ~TableHold();
    TableHold(const TableHold &) = delete;
    TableHold &operator=(const TableHold &) = delete;

    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }
    void release();

private:
    std::unique_ptr<ServerConnection> m_connection;
    bool m_held = false;
    QString m_error;
};

} // namespace TestServer
