#include "tablefilecheck.h"

#include "archiveerrors.h"
#include "store/rentdb.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

namespace TableFileCheck
{

namespace
{

QString pragmaText(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

bool hasTable(sqlite3 *db, const QString &name)
{
    sqlite3_stmt *stmt = nullptr;
    bool present = false;
    const QByteArray utf8 = name.toUtf8();
    if (sqlite3_prepare_v2(
            db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1,
            &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        present = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    }
    sqlite3_finalize(stmt);
    return present;
}

} // namespace

// The file opens as a database, passes the engine's structural check and holds its table.
// quick_check reads every page and b-tree of the file in linear time; the full integrity
// check also matches each index against its rows, which is several times slower on a large
// FCTR, and a stale index is rebuilt by "Réindexation" anyway.
bool check(const QString &path, const Schema::Table &table, QString *error)
{
    sqlite3 *db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *error = ArchiveErrors::sqliteText(rc, db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                  : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    const QString encoding = pragmaText(db, "PRAGMA encoding");
    if (encoding != QLatin1String("UTF-8")) {
        *error = QStringLiteral("le fichier est codé en %1 au lieu de UTF-8")
                     .arg(encoding.isEmpty() ? QStringLiteral("?") : encoding);
        return false;
    }
    // A write-ahead log cannot be made atomic across the attached files: the work copy goes
    // back to a rollback journal.
    if (pragmaText(db, "PRAGMA journal_mode") != QLatin1String("delete") &&
        pragmaText(db, "PRAGMA journal_mode=DELETE") != QLatin1String("delete")) {
        *error = QStringLiteral("le fichier ne peut pas repasser en journal ordinaire (") +
                 QString::fromUtf8(sqlite3_errmsg(db)) + QLatin1Char(')');
        return false;
    }
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    QStringList problems;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (line != QLatin1String("ok"))
            problems << line;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error =
            ArchiveErrors::sqliteText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    if (!problems.isEmpty()) {
        *error = problems.join(QLatin1Char('\n')).split(QLatin1Char('\n')).mid(0, 3).join(QLatin1Char('\n'));
        return false;
    }
    stmt = nullptr;
    rc = sqlite3_prepare_v2(
        db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1, &stmt,
        nullptr);
    const QByteArray name = table.name.toUtf8();
    bool present = false;
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        present = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
    }
    sqlite3_finalize(stmt);
    if (!present) {
        *error = QStringLiteral("la table %1 n'y est pas").arg(table.name);
        return false;
    }
    // Our table files hold tables and indexes only; code hidden in a file (a trigger that
    // deletes rows, a view) would run inside the program once attached.
    stmt = nullptr;
    int code = 0;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type NOT IN ('table', 'index')", -1,
                           &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        code = sqlite3_column_int(stmt, 0);
    else
        code = -1;
    sqlite3_finalize(stmt);
    if (code != 0) {
        *error = QStringLiteral("le fichier contient autre chose que des tables et des index");
        return false;
    }
    // A second table named like another of the schema would hide that table's own file.
    for (const Schema::Table &other : Schema::tables()) {
        if (other.name.compare(table.name, Qt::CaseInsensitive) == 0)
            continue;
        if (hasTable(db, other.name)) {
            *error = QStringLiteral("le fichier contient aussi une table %1").arg(other.name);
            return false;
        }
    }
    closeDb.dismiss();
    sqlite3_close_v2(db);
    db = nullptr;
    QString message;
    if (!RentDb::probeTableFile(path, table, &message)) {
        *error =
            QStringLiteral("le fichier ne s'ouvre pas avec les autres tables (") + message + QLatin1Char(')');
        return false;
    }
    return true;
}

} // namespace TableFileCheck
