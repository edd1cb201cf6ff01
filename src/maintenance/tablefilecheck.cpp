#include "tablefilecheck.h"

#include "archiveerrors.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

namespace TableFileCheck {

// The file opens as a database, passes the engine's structural check and holds its table.
// quick_check reads every page and b-tree of the file in linear time; the full integrity
// check also matches each index against its rows, which is several times slower on a large
// FCTR, and a stale index is rebuilt by "Réindexation" anyway.
bool check(const QString &path, const Schema::Table &table, QString *error)
{
    sqlite3 *db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        *error = ArchiveErrors::sqliteText(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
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
        *error = ArchiveErrors::sqliteText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    if (!problems.isEmpty()) {
        *error = problems.join(QLatin1Char('\n')).split(QLatin1Char('\n')).mid(0, 3).join(QLatin1Char('\n'));
        return false;
    }
    stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                            -1, &stmt, nullptr);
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
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type NOT IN ('table', 'index')", -1, &stmt,
                           nullptr)
            == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        code = sqlite3_column_int(stmt, 0);
    else
        code = -1;
    sqlite3_finalize(stmt);
    if (code != 0) {
        *error = QStringLiteral("le fichier contient autre chose que des tables et des index");
        return false;
    }
    return true;
}

} // namespace TableFileCheck
