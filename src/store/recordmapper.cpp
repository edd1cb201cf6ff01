#include "recordmapper.h"

#include "rowstatements.h"

#include "core/sqlvalues.h"
#include "schema.h"
#include "storage.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace Records
{

using namespace RowStatements;

namespace
{

// The descriptor's spelling of a described or added column; empty for any other name.

// The descriptor's spelling of each column, in the record's order.

// "A=:P0 AND B=:P1", numbering the placeholders from first.

bool keyWhere(const QSqlDatabase &db, const Schema::Table &table, const Record &key, int first,
              QString *where, QVariantList *values, QString *error)
{
    if (key.isEmpty()) {
        *error = QStringLiteral("Clé manquante pour la table ") + table.name;
        return false;
    }
    QStringList names;
    if (!fieldNames(db, table, key.columns(), &names, error))
        return false;
    *where = conditions(names, first, QStringLiteral(" AND "));
    *values = valuesOf(key, key.columns());
    return true;
}

// "A IS :P4 AND B IS :P5": every value as it was read, NULL included.

QString unchangedConditions(const QSqlDatabase &db, const QStringList &names, int first)
{
    const QString same = Storage::of(db).sameValue() + QStringLiteral(":P");
    QStringList parts;
    for (int i = 0; i < names.size(); ++i)
        parts << names.at(i) + same + QString::number(first + i);
    return parts.join(QStringLiteral(" AND "));
}

// The engine's row version, read and compared as text; empty where rows are compared whole.

// The version the statement returned on its first row (the server's RETURNING), or the image

// merged with the columns written (the files).

// "K1 = K1, K2 = K2": an assignment that changes nothing but still writes the row.

QString keyColumnAssignment(const QSqlDatabase &db, const Schema::Table &table, const QStringList &keyColumns)
{
    QStringList parts;
    for (const QString &k : keyColumns) {
        const QString name = Storage::of(db).name(knownColumn(table, k));
        parts << name + QStringLiteral(" = ") + name;
    }
    return parts.join(QStringLiteral(", "));
}

// After a conditional UPDATE that wrote nothing: whether the row is gone or changed.

QString missedRowMessage(const QSqlDatabase &db, const Schema::Table &table, const Record &key,
                         QString *error)
{
    QString where;
    QVariantList keyValues;
    if (!keyWhere(db, table, key, 0, &where, &keyValues, error))
        return *error;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table.name, where), keyValues, error))
        return *error;
    return q.next() ? staleRecordMessage() : deletedRecordMessage();
}

} // namespace

QString staleRecordMessage()
{
    return QStringLiteral("Ce dossier a été modifié à un autre poste : rechargez-le avant de l'enregistrer.");
}

QString deletedRecordMessage()
{
    return QStringLiteral("Ce dossier a été supprimé à un autre poste : il ne peut plus être enregistré.");
}

static bool loadRecordOnce(const QSqlDatabase &db, const QString &tableName, const Record &key,
                           Record *record, bool *found, QString *error, LoadedRow *loaded)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(db, *table, key, 0, &where, &values, error))
        return false;
    const QString version = loaded ? versionColumn(db) : QString();
    // Every column the file has: an added column is read where it exists and missing otherwise.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString columns = version.isEmpty() ? QStringLiteral("*") : QStringLiteral("*, ") + version;
    if (!run(q, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, table->name, where), values, error))
        return false;
    *found = q.next();
    if (loaded)
        loaded->clear();
    if (!*found)
        return true;
    record->clear();
    const QSqlRecord fields = q.record();
    const int count = version.isEmpty() ? fields.count() : fields.count() - 1;
    for (int i = 0; i < count; ++i) {
        const QString name = knownColumn(*table, fields.fieldName(i));
        if (!name.isEmpty())
            record->setValue(name, q.value(i));
    }
    if (loaded) {
        if (version.isEmpty())
            loaded->image = *record;
        else
            loaded->version = q.value(count).toString();
    }
    return true;
}

static bool saveRecordOnce(const QSqlDatabase &db, const QString &tableName, const QStringList &keyColumns,
                           const Record &record, LoadedRow *loaded, QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QStringList all;
    if (!fieldNames(db, *table, record.columns(), &all, error))
        return false;
    Record key;
    for (const QString &k : keyColumns) {
        if (!record.contains(k)) {
            *error = QStringLiteral("Clé %1 manquante pour la table %2").arg(k, table->name);
            return false;
        }
        key.setValue(k, record.value(k));
    }
    QStringList setColumns;
    for (const QString &c : record.columns())
        if (!key.contains(c))
            setColumns << c;
    QStringList setNames;
    if (!fieldNames(db, *table, setColumns, &setNames, error))
        return false;

    QString where;
    QVariantList keyValues;
    if (!keyWhere(db, *table, key, setNames.size(), &where, &keyValues, error))
        return false;
    const QString assignments =
        setNames.isEmpty() ? QString() : conditions(setNames, 0, QStringLiteral(", "));
    if (loaded && !loaded->isEmpty()) {
        // Written only if the row still holds what was loaded: checked in the UPDATE itself, so
        // that two counters saving at once cannot both pass the check. A record of key columns
        // alone sets its key to itself, which still makes the row's new version.
        const QString set = assignments.isEmpty() ? keyColumnAssignment(db, *table, keyColumns) : assignments;
        QString unchanged;
        QVariantList unchangedValues;
        const int first = setNames.size() + keyValues.size();
        if (!loaded->version.isEmpty()) {
            unchanged = versionColumn(db) + QStringLiteral(" = :P") + QString::number(first);
            unchangedValues << loaded->version;
        } else {
            QStringList readNames;
            if (!fieldNames(db, *table, loaded->image.columns(), &readNames, error))
                return false;
            unchanged = unchangedConditions(db, readNames, first);
            unchangedValues = valuesOf(loaded->image, loaded->image.columns());
        }
        QSqlQuery q(db);
        if (!run(q,
                 QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4%5")
                     .arg(table->name, set, where, unchanged, returningVersion(db, loaded)),
                 valuesOf(record, setColumns) + keyValues + unchangedValues, error))
            return false;
        if (q.numRowsAffected() <= 0) {
            q.finish();
            *error = missedRowMessage(db, *table, key, error);
            return false;
        }
        noteWritten(db, q, *table, record, loaded);
        return true;
    }

    bool matched = false;
    {
        QSqlQuery q(db);
        if (setNames.isEmpty()) {
            // Nothing to change: only whether the row is there.
            if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table->name, where), keyValues,
                     error))
                return false;
            matched = q.next();
            if (matched && loaded && !versionColumn(db).isEmpty()) {
                q.finish();
                Record ignored;
                bool found = false;
                return loadRecord(db, tableName, key, &ignored, &found, error, loaded);
            }
        } else {
            if (!run(q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3%4")
                         .arg(table->name, assignments, where, returningVersion(db, loaded)),
                     valuesOf(record, setColumns) + keyValues, error))
                return false;
            matched = q.numRowsAffected() > 0;
        }
        if (matched) {
            if (loaded) {
                loaded->clear();
                noteWritten(db, q, *table, record, loaded);
            }
            return true;
        }
    }

    QStringList placeholders;
    for (int i = 0; i < all.size(); ++i)
        placeholders << QStringLiteral(":P") + QString::number(i);
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                 .arg(table->name, all.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")),
                      returningVersion(db, loaded)),
             valuesOf(record, record.columns()), error))
        return false;
    if (loaded) {
        loaded->clear();
        noteWritten(db, q, *table, record, loaded);
    }
    return true;
}

bool holdParentRow(const QSqlDatabase &db, const ParentRow &parent, QString *error)
{
    const Schema::Table *table = tableOf(parent.table, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(db, *table, parent.key, 0, &where, &values, error))
        return false;
    const QString hold = Storage::of(db).keepRow();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2%3").arg(table->name, where, hold), values, error))
        return false;
    if (q.next())
        return true;
    *error = parent.goneMessage;
    return false;
}

bool saveChildRecord(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns,
                     const Record &record, const ParentRow &parent, LoadedRow *loaded, QString *error)
{
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // The new version is taken only once it is committed: a failed commit leaves the screen's.
    LoadedRow written = loaded ? *loaded : LoadedRow();
    if (!holdParentRow(db, parent, error) ||
        !saveRecord(db, table, keyColumns, record, loaded ? &written : nullptr, error) ||
        !transaction.commit(error))
        return false;
    if (loaded)
        *loaded = written;
    return true;
}

static bool deleteRecordsOnce(const QSqlDatabase &db, const QString &tableName, const Record &key,
                              QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(db, *table, key, 0, &where, &values, error))
        return false;
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table->name, where), values, error);
}

// Each alone is a unit of work (inside a caller's transaction, a part of one).
bool loadRecord(const QSqlDatabase &db, const QString &tableName, const Record &key, Record *record,
                bool *found, QString *error, LoadedRow *loaded)
{
    if (!UnitOfWork::keepConnection(db, error))
        return false;
    if (loadRecordOnce(db, tableName, key, record, found, error, loaded))
        return true;
    *error = UnitOfWork::failureText(db, *error);
    return false;
}

bool saveRecord(const QSqlDatabase &db, const QString &tableName, const QStringList &keyColumns,
                const Record &record, LoadedRow *loaded, QString *error)
{
    if (!UnitOfWork::keepConnection(db, error))
        return false;
    if (saveRecordOnce(db, tableName, keyColumns, record, loaded, error))
        return true;
    *error = UnitOfWork::failureText(db, *error);
    return false;
}

bool deleteRecords(const QSqlDatabase &db, const QString &tableName, const Record &key, QString *error)
{
    if (!UnitOfWork::keepConnection(db, error))
        return false;
    if (deleteRecordsOnce(db, tableName, key, error))
        return true;
    *error = UnitOfWork::failureText(db, *error);
    return false;
}

} // namespace Records
