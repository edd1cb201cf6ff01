/*
 * Keeps one row's columns as name and value pairs, in the order they were first set, found by a
 * linear, case-insensitive scan. The typed getters read the raw value and convert it through
 * SqlValues; the typed setters convert first and then store through setValue.
 */
#include "record.h"

#include "core/sqlvalues.h"

QStringList Record::columns() const
{
    QStringList names;
    names.reserve(m_values.size());
    for (const auto &v : m_values)
        names << v.first;
    return names;
}

int Record::find(const QString &column) const
{
    for (int i = 0; i < m_values.size(); ++i)
        if (m_values.at(i).first.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Record::value(const QString &column) const
{
    const int i = find(column);
    return i < 0 ? QVariant() : m_values.at(i).second;
}

void Record::setValue(const QString &column, const QVariant &value)
{
    const int i = find(column);
    if (i < 0)
        m_values.append({column, value});
    else
        m_values[i].second = value;
}

void Record::remove(const QString &column)
{
    const int i = find(column);
    if (i >= 0)
        m_values.remove(i);
}

QString Record::text(const QString &column) const
{
    return SqlValues::toText(value(column));
}

QDate Record::date(const QString &column) const
{
    return SqlValues::toDate(value(column));
}

QTime Record::time(const QString &column) const
{
    return SqlValues::toTime(value(column));
}

Money Record::money(const QString &column) const
{
    return SqlValues::toMoney(value(column));
}

bool Record::boolean(const QString &column) const
{
    return SqlValues::toBool(value(column));
}

int Record::integer(const QString &column) const
{
    // A missing or NULL column gives 0, as QVariant::toInt does for a null value.
    return value(column).toInt();
}

void Record::setText(const QString &column, const QString &value)
{
    // A null text would be bound as NULL: an empty field is stored as an empty text, which a
    // query for '' finds.
    setValue(column, QVariant(value.isNull() ? QStringLiteral("") : value));
}

void Record::setDate(const QString &column, const QDate &value)
{
    setValue(column, SqlValues::fromDate(value));
}

void Record::setTime(const QString &column, const QTime &value)
{
    setValue(column, SqlValues::fromTime(value));
}

void Record::setMoney(const QString &column, Money value)
{
    setValue(column, SqlValues::fromMoney(value));
}

void Record::setBoolean(const QString &column, bool value)
{
    setValue(column, SqlValues::fromBool(value));
}

void Record::setInteger(const QString &column, int value)
{
    setValue(column, QVariant(value));
}
