/*
 * Holds a list's keys as one UTF-8 buffer, with a separator before and after each key, plus the
 * byte offset where each key starts. read clears both and fills the buffer. When the connection's
 * driver exposes its SQLite handle it steps the engine directly; otherwise it uses a forward-only
 * Qt query. index() then derives the offsets, and on any failure both are cleared again. at cuts a
 * key out between two offsets. indexOf searches the buffer for a key with a separator on each side
 * and maps the hit back to a row.
 */
#include "orderedkeys.h"

#include "boundquery.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

// Unit separator byte between keys; searching for a key wrapped in it matches only a whole key, so
// "ab" is never found inside "\x1fxab\x1f".
const char Separator = '\x1f';

// Qt's SQLite driver costs about three times the engine's own stepping on 400 000 rows; the
// engine is asked directly through the connection's handle (same library, same connection).
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Only a handle the driver reports as "sqlite3*" is cast; anything else returns nullptr, and
    // read then falls back to readQuery, as it also does when the stored pointer is null.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool bindSqlite(sqlite3_stmt *stmt, const QVariantMap &bindings, QString *error)
{
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        // SQLite looks the name up with its prefix, so each binding key must carry it (":NAME");
        // an index of 0 means the statement has no such parameter.
        const int index = sqlite3_bind_parameter_index(stmt, it.key().toUtf8().constData());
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
            default: {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because text is destroyed
                // at the end of this block, before the statement is stepped.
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

bool readSqlite(sqlite3 *handle, const QString &sql, const QVariantMap &bindings, QByteArray *joined,
                QString *error)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    bool ok = bindSqlite(stmt, bindings, error);
    int rc = SQLITE_OK;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The text is fetched before its byte count, so the count is that of the UTF-8 form; a
        // NULL key gives no bytes and so an empty key between its two separators.
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        joined->append(key, sqlite3_column_bytes(stmt, 0));
        joined->append(Separator);
    }
    // Once stepping stops returning SQLITE_ROW, anything but SQLITE_DONE is an engine error rather
    // than the end of the rows.
    if (ok && rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        ok = false;
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool readQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings, QByteArray *joined,
               QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!execBound(q, sql, bindings, error))
        return false;
    while (q.next()) {
        joined->append(q.value(0).toString().toUtf8());
        joined->append(Separator);
    }
    return true;
}

} // namespace

bool OrderedKeys::read(const QSqlDatabase &db, const QString &selectSql, const QVariantMap &bindings, QString *error)
{
    clear();
    // The leading separator puts every key, the first included, just after a separator, which
    // index() and indexOf rely on.
    m_joined.append(Separator);
    sqlite3 *handle = sqliteHandle(db);
    const bool ok = handle ? readSqlite(handle, selectSql, bindings, &m_joined, error)
                           : readQuery(db, selectSql, bindings, &m_joined, error);
    if (!ok) {
        clear();
        return false;
    }
    index();
    return true;
}

void OrderedKeys::clear()
{
    m_joined.clear();
    m_starts.clear();
}

void OrderedKeys::index()
{
    m_starts.reserve(m_joined.count(Separator));
    // The last byte is never taken as a start, since it closes the final key. Example:
    // "\x1fab\x1fc\x1f" (6 bytes) gives starts {1, 4}, two rows; an empty result leaves one
    // separator and no rows.
    for (qsizetype i = 0; i + 1 < m_joined.size(); ++i)
        if (m_joined.at(i) == Separator)
            m_starts.append(int(i + 1));
}

QString OrderedKeys::at(int row) const
{
    if (row < 0 || row >= size())
        return {};
    const int start = m_starts.at(row);
    // A key ends one byte before the next key's start, or before the closing separator for the
    // last row: with the buffer above, row 0 is bytes 1 to 2, "ab", and row 1 is byte 4, "c".
    const int end = row + 1 < size() ? m_starts.at(row + 1) - 1 : int(m_joined.size()) - 1;
    return QString::fromUtf8(m_joined.constData() + start, end - start);
}

int OrderedKeys::indexOf(const QString &key) const
{
    if (m_starts.isEmpty())
        return -1;
    // Both separators make only a whole key match; the leftmost match wins, so a duplicated key
    // gives its first row.
    const QByteArray needle = Separator + key.toUtf8() + Separator;
    const std::boyer_moore_horspool_searcher searcher(needle.cbegin(), needle.cend());
    const auto found = std::search(m_joined.cbegin(), m_joined.cend(), searcher);
    if (found == m_joined.cend())
        return -1;
    // The key starts just after the separator found.
    const int start = int(found - m_joined.cbegin()) + 1;
    // start is exactly one of the ascending m_starts, so lower_bound lands on its row: "c" above
    // is found at byte 3, starts at 4, row 1.
    const auto it = std::lower_bound(m_starts.cbegin(), m_starts.cend(), start);
    return int(it - m_starts.cbegin());
}
