/*
 * Storage engine for tables kept as local SQLite files. It supplies the SQL pieces this engine
 * needs: identifiers left as written, DESC, unary plus to bypass an index, IS for equality that
 * matches NULLs, and a day count from julianday. It reports that there is no server to lose, lock
 * or reopen. readRows reads through the sqlite3 C interface when Qt's driver exposes its handle,
 * and through QSqlQuery otherwise. checkAndRebuild pairs the structure check with an index rebuild
 * of every table file present.
 */
#include "localfilesengine.h"

#include "boundquery.h"
#include "core/sqlvalues.h"
#include "rowviews.h"
#include "schema.h"
#include "structurecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace
{

// Returns nullptr when there is no driver, or when the driver's handle is not a "sqlite3*"
// (another driver); callers then fall back to QSqlQuery.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant stores the sqlite3 pointer itself, so constData points at that pointer and is
    // dereferenced once.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Binds by name and stops at the first failure; earlier bindings stay on the statement, which the
// caller finalizes either way.
bool bindSqlite(sqlite3_stmt *stmt, const QVariantMap &bindings, QString *error)
{
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        const int index = sqlite3_bind_parameter_index(stmt, it.key().toUtf8().constData());
        // sqlite3_bind_parameter_index gives 0 when the statement has no parameter of exactly that
        // name; a stray binding is an error, not ignored.
        if (index == 0) {
            *error = QStringLiteral("Paramètre inconnu : ") + it.key();
            return false;
        }
        const QVariant &v = it.value();
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            // Booleans and every integer type bind as 64-bit integers, so true is stored as 1.
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            // Anything else binds as its UTF-8 text; SQLITE_TRANSIENT makes SQLite copy it, needed
            // because `text` dies at the end of this block.
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
    }
    return true;
}

// A view of the statement's current row: each accessor reads the column when called, so it is only
// valid until the next sqlite3_step or sqlite3_finalize.
class SqliteRow : public RowView
{
public:
    explicit SqliteRow(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        // Length comes from the byte count, not a terminating NUL; a NULL column gives a null
        // QString.
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    QByteArrayView utf8(int column) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return t ? QByteArrayView(t, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }
    QDate date(int column) const override
    {
        const unsigned char *t = sqlite3_column_text(m_stmt, column);
        QDate date;
        // Fast path for stored text of at least 10 bytes; otherwise the text goes through
        // SqlValues::toDate, and a NULL column gives an invalid QDate.
        if (t && sqlite3_column_bytes(m_stmt, column) >= 10 && RowViews::readStoredDate(t, &date))
            return date;
        return isNull(column) ? QDate() : SqlValues::toDate(text(column));
    }
    QTime time(int column) const override
    {
        const unsigned char *t = sqlite3_column_text(m_stmt, column);
        QTime time;
        // The fast path takes only text of exactly 8 bytes; other text goes through
        // SqlValues::toTime, and NULL gives an invalid QTime.
        if (t && sqlite3_column_bytes(m_stmt, column) == 8 && RowViews::readStoredTime(t, &time))
            return time;
        return isNull(column) ? QTime() : SqlValues::toTime(text(column));
    }

private:
    sqlite3_stmt *m_stmt;
};

} // namespace

const LocalFilesEngine &LocalFilesEngine::instance()
{
    // A function-local static: one engine, built on the first call, with initialisation that C++
    // makes thread-safe.
    static const LocalFilesEngine engine;
    return engine;
}

QString LocalFilesEngine::name(const QString &identifier) const
{
    return identifier;
}

QString LocalFilesEngine::direction(bool descending) const
{
    // Ascending is the default, so it adds nothing.
    return descending ? QStringLiteral(" DESC") : QString();
}

QString LocalFilesEngine::unindexed(const QString &column) const
{
    // SQLite's unary plus: the column can no longer use an index.
    return QLatin1Char('+') + column;
}

QString LocalFilesEngine::sameValue() const
{
    return QStringLiteral(" IS ");
}

QString LocalFilesEngine::daysBetween(const QString &first, const QString &last) const
{
    // %1 is first and %2 is last, so a later `last` gives a positive count; CAST drops any
    // fraction of a day toward zero.
    return QStringLiteral("CAST(julianday(%2) - julianday(%1) AS INTEGER)").arg(first, last);
}

QString LocalFilesEngine::planFence() const
{
    return QString();
}

QString LocalFilesEngine::rowVersion() const
{
    return QString();
}

QString LocalFilesEngine::keepRow() const
{
    // The one writer's transaction holds the files until it ends.
    return QString();
}

bool LocalFilesEngine::lockUntilCommit(const QSqlDatabase &, LockClass, const QString &, QString *) const
{
    // One counter, one connection: nobody to take turns with.
    return true;
}

bool LocalFilesEngine::insideTransaction(const QSqlDatabase &db) const
{
    sqlite3 *handle = sqliteHandle(db);
    // Without a SQLite handle this reports no transaction; SQLite turns autocommit off while a
    // transaction is open.
    return handle && !sqlite3_get_autocommit(handle);
}

bool LocalFilesEngine::connectionLost(const QSqlDatabase &) const
{
    // The table files are on this machine: there is no server to lose.
    return false;
}

bool LocalFilesEngine::reopen(const QSqlDatabase &, QString *cause) const
{
    *cause = QStringLiteral("les fichiers locaux ne se rouvrent pas en cours de travail.");
    // Always false: the cause tells the caller that local files cannot be reopened mid-work.
    return false;
}

bool LocalFilesEngine::hasUnseenWriters() const
{
    return false;
}

bool LocalFilesEngine::sendsWholeResults() const
{
    return false;
}

bool LocalFilesEngine::prefersRangePasses() const
{
    return false;
}

bool LocalFilesEngine::hasColumns(const QSqlDatabase &db, const QString &table,
                                  const QStringList &columns) const
{
    const QSqlRecord record = db.record(table);
    for (const QString &column : columns)
        if (record.indexOf(column) < 0)
            return false;
    return true;
}

bool LocalFilesEngine::readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
                                const std::function<void(const RowView &)> &visit, QString *error) const
{
    // With a raw handle, each row reaches visit as a SqliteRow read straight from the statement,
    // with no QVariant per value.
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!execBound(q, sql, bindings, error))
            return false;
        RowViews::visitQuery(q, visit);
        return true;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        // Prepare may leave stmt null, and finalizing null does nothing, so this is correct on
        // every failure.
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = bindSqlite(stmt, bindings, error);
    // One view serves every row because it reads from stmt at call time.
    const SqliteRow row(stmt);
    int rc = SQLITE_DONE;
    // A binding failure skips stepping; rc stays SQLITE_DONE so the binding's message is the one
    // kept.
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        visit(row);
    // A step that ends on anything but SQLITE_DONE is an error, even though visit has already seen
    // the earlier rows.
    if (ok && rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        ok = false;
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool LocalFilesEngine::takesPassword() const
{
    return false;
}

Storage::Reach LocalFilesEngine::reach(const QString &, QString *) const
{
    return Reach::Ready;
}

QStringList LocalFilesEngine::prepareOpening(const QString &) const
{
    // The connection itself adds what an older file lacks; a missing file stays missing.
    return {};
}

bool LocalFilesEngine::tablesAreFiles() const
{
    return true;
}

bool LocalFilesEngine::parametersInDatabase() const
{
    return false;
}

// Failures from the structure check come first, then any index rebuild message for each table
// whose file exists; table files that are absent are skipped here.
QStringList LocalFilesEngine::checkAndRebuild(const QString &dataDir, QString *) const
{
    QStringList failures = checkStructure(dataDir).failures;
    const QDir dir(dataDir);
    for (const Schema::Table &table : Schema::tables()) {
        const QString path = dir.filePath(table.fileName);
        if (!QFileInfo::exists(path))
            continue;
        QString rebuildError;
        if (!rebuildTableIndexes(path, table, &rebuildError))
            failures << rebuildError;
    }
    return failures;
}
