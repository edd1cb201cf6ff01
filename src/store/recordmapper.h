#pragma once

#include "record.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace Records
{

// What a load read of one row, kept with the record the caller made of it (never in a list of
// the process): a save of that record is written only while the row still holds it, whatever
// else the process loads, prints or deletes meanwhile. Empty for a record not read from its
// table. On the server it is the row's version as the server numbers it; on the files, the
// row's image, compared column by column inside the save's statement.
struct LoadedRow {
    bool isEmpty() const { return image.isEmpty() && version.isEmpty(); }
    void clear()
    {
        image.clear();
        version.clear();
    }

    Record image;
    QString version;
};

// Rows read and written by column name, through the table descriptor: every column a
// record names must be a field of the table there (anything else is an error, never
// pasted into SQL), and every value is bound.

// All descriptor fields of the row whose key columns hold the values of key; *found false
// when no row matches. *loaded (when given) is what a later saveRecord compares against;
// cleared when no row matches.
bool loadRecord(const QSqlDatabase &db, const QString &table, const Record &key, Record *record, bool *found,
                QString *error, LoadedRow *loaded = nullptr);

// Updates the columns present in record (and only those) on the row whose keyColumns hold
// the record's values. With a non-empty *loaded the row is written only while it still holds
// what was loaded: changed at another counter since, nothing is written and *error is
// staleRecordMessage(); deleted there, deletedRecordMessage(). Without it the record is
// inserted when no row matched. Every key column must be in the record. On success *loaded
// (when given) becomes the row as written, so the same screen can save again.
bool saveRecord(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns,
                const Record &record, LoadedRow *loaded, QString *error);

QString staleRecordMessage();
QString deletedRecordMessage();

// A child row's parent (a contract for its invoice lines, a client for its drivers, a car for
// its upkeep), and what to say when it is gone.
struct ParentRow {
    QString table;
    Record key;
    QString goneMessage;
};

// Inside the caller's transaction: whether the parent still exists, held until the
// transaction ends so that another counter cannot delete it meanwhile (the files' single
// writer holds it already). False with parent.goneMessage when it is gone.
bool holdParentRow(const QSqlDatabase &db, const ParentRow &parent, QString *error);

// A child row saved alone (saveRecord in a transaction of its own), only while its parent
// exists.
bool saveChildRecord(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns,
                     const Record &record, const ParentRow &parent, LoadedRow *loaded, QString *error);

// Deletes the rows whose key columns hold the values of key (at least one column).
bool deleteRecords(const QSqlDatabase &db, const QString &table, const Record &key, QString *error);

} // namespace Records
