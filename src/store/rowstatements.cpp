/*
 * Builds and runs the parts of row statements checked against the table descriptor. Column names
 * are matched without regard to case and quoted for the connection's engine, then placed as :P<n>
 * conditions and bound in order by run. Afterwards noteWritten records the written row's new
 * version or values in LoadedRow. Placeholder numbers are positions in the value list, so
 * conditions and run must agree on them.
 */
#include "rowstatements.h"

#include "storage.h"

#include <QSqlError>
#include <QSqlRecord>

namespace Records::RowStatements
{

const Schema::Table *tableOf(const QString &name, QString *error)
{
    const Schema::Table *table = Schema::findTable(name);
    if (!table)
        *error = QStringLiteral("Table inconnue : ") + name;
    return table;
}

QString knownColumn(const Schema::Table &table, const QString &column)
{
    const int i = table.fieldIndex(column);
    if (i >= 0)
        return table.fields.at(i).name;
    // Columns added after the descriptor count as known too: "driver_1" on FCTR returns
    // "DRIVER_1".
    for (const Schema::AddedColumn &added : table.addedColumns)
        if (added.name.compare(column, Qt::CaseInsensitive) == 0)
            return added.name;
    return QString();
}

bool fieldNames(const QSqlDatabase &db, const Schema::Table &table, const QStringList &columns,
                QStringList *names, QString *error)
{
    names->clear();
    for (const QString &column : columns) {
        const QString name = knownColumn(table, column);
        if (name.isEmpty()) {
            *error = QStringLiteral("Champ inconnu dans la table %1 : %2").arg(table.name, column);
            return false;
        }
        names->append(Storage::of(db).name(name));
    }
    return true;
}

QString conditions(const QStringList &names, int first, const QString &separator)
{
    QStringList parts;
    // Names {"A","B"} with first 2 and " AND " give "A=:P2 AND B=:P3"; their values must then sit
    // at positions 2 and 3 of the list passed to run.
    for (int i = 0; i < names.size(); ++i)
        parts << names.at(i) + QStringLiteral("=:P") + QString::number(first + i);
    return parts.join(separator);
}

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(QStringLiteral(":P") + QString::number(i), values.at(i));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

QVariantList valuesOf(const Record &record, const QStringList &columns)
{
    QVariantList values;
    values.reserve(columns.size());
    for (const QString &c : columns)
        values << record.value(c);
    return values;
}

QString versionColumn(const QSqlDatabase &db)
{
    return Storage::of(db).rowVersion();
}

void noteWritten(const QSqlDatabase &db, QSqlQuery &q, const Schema::Table &table, const Record &written,
                 LoadedRow *loaded)
{
    if (!loaded)
        return;
    // With a version column the statement ended in RETURNING (see returningVersion), so its one
    // result row holds the new version, and the stored image is cleared.
    if (!versionColumn(db).isEmpty()) {
        loaded->image.clear();
        loaded->version = q.isActive() && q.isSelect() && q.next() ? q.value(0).toString() : QString();
        return;
    }
    // Without one, the written values become the image, each stored under the descriptor's
    // spelling of its column.
    for (const QString &c : written.columns())
        loaded->image.setValue(knownColumn(table, c), written.value(c));
}

QString returningVersion(const QSqlDatabase &db, const LoadedRow *loaded)
{
    const QString column = versionColumn(db);
    return loaded && !column.isEmpty() ? QStringLiteral(" RETURNING ") + column : QString();
}

} // namespace Records::RowStatements
