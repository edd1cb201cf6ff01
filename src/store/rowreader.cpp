/*
 * Reads stored date and time text straight from its bytes, and gives rows of a plain QSqlQuery as
 * RowView through SqlValues. readRows hands each statement to the reader that Storage::of picks
 * for the connection.
 */
#include "rowreader.h"

#include "core/sqlvalues.h"
#include "rowviews.h"
#include "storage.h"

namespace RowViews
{

namespace
{

// Digits of the stored text at [from, from + count); -1 when one is not a digit.
int digitsAt(const unsigned char *text, int from, int count)
{
    // count is at most four here, so n stays below 10000 and cannot overflow; the bytes "0830"
    // give 830.
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

} // namespace

bool readStoredDate(const unsigned char *t, QDate *date)
{
    // The separators are read before any digit, so t must hold at least ten readable bytes,
    // whatever its shape.
    if (t[4] != '-' || t[7] != '-')
        return false;
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    *date = QDate(y, m, d);
    return true;
}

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

QString QueryRow::text(int column) const
{
    return SqlValues::toText(m_q.value(column));
}

QDate QueryRow::date(int column) const
{
    return SqlValues::toDate(m_q.value(column));
}

QTime QueryRow::time(int column) const
{
    return SqlValues::toTime(m_q.value(column));
}

void visitQuery(QSqlQuery &q, const std::function<void(const RowView &)> &visit)
{
    // One row object serves the whole loop: it reads q's current record, so visit must not keep it
    // past its call.
    const QueryRow row(q);
    while (q.next())
        visit(row);
}

} // namespace RowViews

bool readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
              const std::function<void(const RowView &)> &visit, QString *error)
{
    return Storage::of(db).readRows(db, sql, bindings, visit, error);
}
