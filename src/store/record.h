#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <utility>

// Named values of one row: column name (case ignored) to value as stored. The typed
// accessors convert through SqlValues, so no caller formats dates or money for a table.
class Record
{
public:
    bool contains(const QString &column) const { return find(column) >= 0; }
    bool isEmpty() const { return m_values.isEmpty(); }
    // Column names in the order they were set.
    QStringList columns() const;
    // Null for a column not in the record.
    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);
    void remove(const QString &column);
    void clear() { m_values.clear(); }

    QString text(const QString &column) const;
    QDate date(const QString &column) const;
    QTime time(const QString &column) const;
    Money money(const QString &column) const;
    bool boolean(const QString &column) const;
    int integer(const QString &column) const;

    // An empty text, null or not, is stored as an empty text, never as NULL.
    void setText(const QString &column, const QString &value);
    // An invalid date or time is stored as NULL.
    void setDate(const QString &column, const QDate &value);
    void setTime(const QString &column, const QTime &value);
    void setMoney(const QString &column, Money value);
    void setBoolean(const QString &column, bool value);
    void setInteger(const QString &column, int value);

private:
    int find(const QString &column) const;

    QVector<std::pair<QString, QVariant>> m_values;
};
