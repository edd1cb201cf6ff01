#pragma once

#include "core/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <functional>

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

// Rows read and written by column name, through the table descriptor: every column a
// record names must be a field of the table there (anything else is an error, never
// pasted into SQL), and every value is bound.
namespace Records {

// All descriptor fields of the row whose key columns hold the values of key; *found false
// when no row matches.
bool loadRecord(const QSqlDatabase &db, const QString &table, const Record &key, Record *record, bool *found,
                QString *error);

// Updates the columns present in record (and only those) on the rows whose keyColumns hold
// the record's values; inserts the record when no row matched. Every key column must be in
// the record. A row that loadRecord read by the same key is updated only while it still
// holds what was read: changed or deleted at another counter since, nothing is written and
// *error is staleRecordMessage().
bool saveRecord(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns, const Record &record,
                QString *error);

QString staleRecordMessage();

// Inserts record as a new row whose keyColumn takes the code nextKey gives (empty: it has
// shown its own error box, *error stays empty). Run inside the caller's transaction: a code
// that another counter took meanwhile is retried with the next one, never overwritten.
bool insertWithNewCode(const QSqlDatabase &db, const QString &table, const QString &keyColumn, Record record,
                       const std::function<QString()> &nextKey, QString *code, QString *error);

// The same with a generator that gives its own message: false with *error set (or left empty
// after its own box) abandons the insert.
using CodeSource = std::function<bool(QString *code, QString *error)>;
bool insertWithNewCode(const QSqlDatabase &db, const QString &table, const QString &keyColumn, Record record,
                       const CodeSource &nextKey, QString *code, QString *error);

// A new record saved alone: insertWithNewCode in a transaction of its own, *code set only
// once it is committed.
bool insertNewRecord(const QSqlDatabase &db, const QString &table, const QString &keyColumn, const Record &record,
                     const CodeSource &nextKey, QString *code, QString *error);

// Deletes the rows whose key columns hold the values of key (at least one column).
bool deleteRecords(const QSqlDatabase &db, const QString &table, const Record &key, QString *error);

} // namespace Records
