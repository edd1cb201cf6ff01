#pragma once

#include "rowreader.h"

#include <QByteArray>
#include <QSqlQuery>

// What the engines' row readers share: the stored date and time shapes read without the
// general parser, and the rows of a plain Qt SQL query.
namespace RowViews
{

// A date stored as "YYYY-MM-DD" (the first ten bytes of t): false for any other shape. An
// impossible date reads as an invalid one.
bool readStoredDate(const unsigned char *t, QDate *date);
// A time stored as "HH:MM:SS" (the first eight bytes of t), the same way.
bool readStoredTime(const unsigned char *t, QTime *time);

class QueryRow : public RowView
{
public:
    explicit QueryRow(const QSqlQuery &q) : m_q(q) {}
    bool isNull(int column) const override { return m_q.isNull(column); }
    qint64 integer(int column) const override { return m_q.value(column).toLongLong(); }
    QString text(int column) const override;
    QByteArrayView utf8(int column) const override
    {
        m_bytes = text(column).toUtf8();
        return m_bytes;
    }
    QDate date(int column) const override;
    QTime time(int column) const override;

private:
    const QSqlQuery &m_q;
    mutable QByteArray m_bytes;
};

// Every row of a query already run, through Qt's driver.
void visitQuery(QSqlQuery &q, const std::function<void(const RowView &)> &visit);

} // namespace RowViews
