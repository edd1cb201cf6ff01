#pragma once

#include "recordmapper.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// New rows whose key is a code taken inside the save: a code another counter stores
// meanwhile is passed over for the next, never overwritten.
namespace Records
{

// Inserts record as a new row whose keyColumn takes the code nextKey gives (empty: it has
// shown its own error box, *error stays empty). Run inside the caller's transaction: a code
// that another counter took meanwhile is retried with the next one, never overwritten.
bool insertWithNewCode(const QSqlDatabase &db, const QString &table, const QString &keyColumn, Record record,
                       const std::function<QString()> &nextKey, QString *code, QString *error);

// The same with a generator that gives its own message: false with *error set (or left empty
// after its own box) abandons the insert.
using CodeSource = std::function<bool(QString *code, QString *error)>;
bool insertWithNewCode(const QSqlDatabase &db, const QString &table, const QString &keyColumn, Record record,
                       const CodeSource &nextKey, QString *code, QString *error, LoadedRow *loaded = nullptr);

// A new record saved alone: insertWithNewCode in a transaction of its own, *code set only
// once it is committed. With a parent, written only while the parent exists (holdParentRow).
// *loaded (when given) becomes the row as written.
bool insertNewRecord(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                     const Record &record, const CodeSource &nextKey, QString *code, QString *error,
                     const ParentRow *parent = nullptr, LoadedRow *loaded = nullptr);

} // namespace Records
