#include "rowreader.h"

#include "boundquery.h"
#include "core/sqlvalues.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool bindSqlite(sqlite3_stmt *stmt, const QVariantMap &bindings, QString *error)
{
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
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

// Digits of the stored text at [from, from + count); -1 when one is not a digit.
int digitsAt(const unsigned char *text, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// A date stored as "YYYY-MM-DD" (the first ten bytes of t), read without the general parser:
// false for any other shape. An impossible date reads as an invalid one.
bool readStoredDate(const unsigned char *t, QDate *date)
{
    if (t[4] != '-' || t[7] != '-')
        return false;
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    *date = QDate(y, m, d);
    return true;
}

// A time stored as "HH:MM:SS" (the first eight bytes of t), the same way.
bool readStoredTime(const unsigned char *t, QTime *time)
{
    if (t[2] != ':' || t[5] != ':')
        return false;
    const int h = digitsAt(t, 0, 2), m = digitsAt(t, 3, 2), sec = digitsAt(t, 6, 2);
    if (h < 0 || m < 0 || sec < 0)
        return false;
    *time = QTime(h, m, sec);
    return true;
}

class SqliteRow : public RowView
{
public:
    explicit SqliteRow(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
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
        if (t && sqlite3_column_bytes(m_stmt, column) >= 10 && readStoredDate(t, &date))
            return date;
        return isNull(column) ? QDate() : SqlValues::toDate(text(column));
    }
    QTime time(int column) const override
    {
        const unsigned char *t = sqlite3_column_text(m_stmt, column);
        QTime time;
        if (t && sqlite3_column_bytes(m_stmt, column) == 8 && readStoredTime(t, &time))
            return time;
        return isNull(column) ? QTime() : SqlValues::toTime(text(column));
    }

private:
    sqlite3_stmt *m_stmt;
};

class QueryRow : public RowView
{
public:
    explicit QueryRow(const QSqlQuery &q) : m_q(q) {}
    bool isNull(int column) const override { return m_q.isNull(column); }
    qint64 integer(int column) const override { return m_q.value(column).toLongLong(); }
    QString text(int column) const override { return SqlValues::toText(m_q.value(column)); }
    QByteArrayView utf8(int column) const override
    {
        m_bytes = text(column).toUtf8();
        return m_bytes;
    }
    QDate date(int column) const override { return SqlValues::toDate(m_q.value(column)); }
    QTime time(int column) const override { return SqlValues::toTime(m_q.value(column)); }

private:
    const QSqlQuery &m_q;
    mutable QByteArray m_bytes;
};

// The server's result read from libpq's buffer: Qt's driver makes a QVariant of every value
// (hundreds of thousands of them for a long history). Integers, texts, ISO dates and whole-second
// times are taken from the text as it came; any other value goes through the driver as before.
class ServerRow : public RowView
{
public:
    ServerRow(QSqlQuery &q, const PGresult *result) : m_q(q), m_result(result) {}
    void setRow(int row) { m_row = row; }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    qint64 integer(int column) const override
    {
        if (isIntegerType(column) && !isNull(column)) {
            const char *t = PQgetvalue(m_result, m_row, column);
            const int length = PQgetlength(m_result, m_row, column);
            const bool negative = length > 0 && t[0] == '-';
            qint64 n = 0;
            int i = negative ? 1 : 0;
            for (; i < length && i < 19 && t[i] >= '0' && t[i] <= '9'; ++i)
                n = n * 10 + (t[i] - '0');
            if (i == length && length > (negative ? 1 : 0))
                return negative ? -n : n;
        }
        return value(column).toLongLong();
    }
    QString text(int column) const override
    {
        if (isNull(column))
            return QString();
        // An ISO date and a whole-second time are sent as the files hold them.
        const Oid type = PQftype(m_result, column);
        const int length = PQgetlength(m_result, m_row, column);
        if (isTextType(column) || (type == DateType && length == 10) || (type == TimeType && length == 8))
            return QString::fromUtf8(PQgetvalue(m_result, m_row, column), length);
        return SqlValues::toText(value(column));
    }
    QByteArrayView utf8(int column) const override
    {
        if (isTextType(column))
            return isNull(column) ? QByteArrayView()
                                  : QByteArrayView(PQgetvalue(m_result, m_row, column),
                                                   PQgetlength(m_result, m_row, column));
        m_bytes = text(column).toUtf8();
        return m_bytes;
    }
    QDate date(int column) const override
    {
        // Exactly ten characters: a date before Christ or after 9999 has more.
        QDate date;
        if (PQftype(m_result, column) == DateType && !isNull(column) && PQgetlength(m_result, m_row, column) == 10
            && readStoredDate(bytes(column), &date))
            return date;
        return SqlValues::toDate(value(column));
    }
    QTime time(int column) const override
    {
        QTime time;
        if (PQftype(m_result, column) == TimeType && !isNull(column) && PQgetlength(m_result, m_row, column) == 8
            && readStoredTime(bytes(column), &time))
            return time;
        return SqlValues::toTime(value(column));
    }

private:
    // The server's fixed type numbers (pg_type).
    static constexpr Oid Int8Type = 20, Int2Type = 21, Int4Type = 23, TextType = 25, CharType = 1042,
                         VarcharType = 1043, DateType = 1082, TimeType = 1083;

    const unsigned char *bytes(int column) const
    {
        return reinterpret_cast<const unsigned char *>(PQgetvalue(m_result, m_row, column));
    }
    bool isIntegerType(int column) const
    {
        const Oid type = PQftype(m_result, column);
        return type == Int8Type || type == Int4Type || type == Int2Type;
    }
    bool isTextType(int column) const
    {
        const Oid type = PQftype(m_result, column);
        return type == VarcharType || type == TextType || type == CharType;
    }
    QVariant value(int column) const
    {
        if (m_q.at() != m_row)
            m_q.seek(m_row);
        return m_q.value(column);
    }

    QSqlQuery &m_q;
    const PGresult *m_result;
    int m_row = 0;
    mutable QByteArray m_bytes;
};

const PGresult *serverResult(const QSqlQuery &q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The driver registers the handle under libpq's struct name.
    if (qstrcmp(handle.typeName(), "pg_result*") != 0 && qstrcmp(handle.typeName(), "PGresult*") != 0)
        return nullptr;
    return *static_cast<PGresult *const *>(handle.constData());
}

} // namespace

bool readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
              const std::function<void(const RowView &)> &visit, QString *error)
{
    if (sqlite3 *handle = sqliteHandle(db)) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(stmt);
            return false;
        }
        bool ok = bindSqlite(stmt, bindings, error);
        const SqliteRow row(stmt);
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            visit(row);
        if (ok && rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
            ok = false;
        }
        sqlite3_finalize(stmt);
        return ok;
    }
    QSqlQuery q(db);
    // Buffered on the server: its driver reads a forward-only result one row per message.
    const bool server = db.driverName() == QLatin1String("QPSQL");
    q.setForwardOnly(!server);
    if (!execBound(q, sql, bindings, error))
        return false;
    if (const PGresult *result = server ? serverResult(q) : nullptr) {
        ServerRow row(q, result);
        const int rows = PQntuples(result);
        for (int i = 0; i < rows; ++i) {
            row.setRow(i);
            visit(row);
        }
        return true;
    }
    const QueryRow row(q);
    while (q.next())
        visit(row);
    return true;
}
