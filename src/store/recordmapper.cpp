#include "recordmapper.h"

#include "core/sqlvalues.h"
#include "schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

namespace Records {

namespace {

const Schema::Table *tableOf(const QString &name, QString *error)
{
    const Schema::Table *table = Schema::findTable(name);
    if (!table)
        *error = QStringLiteral("Table inconnue : ") + name;
    return table;
}

// The descriptor's spelling of a described or added column; empty for any other name.
QString knownColumn(const Schema::Table &table, const QString &column)
{
    const int i = table.fieldIndex(column);
    if (i >= 0)
        return table.fields.at(i).name;
    for (const Schema::AddedColumn &added : table.addedColumns)
        if (added.name.compare(column, Qt::CaseInsensitive) == 0)
            return added.name;
    return QString();
}

// The descriptor's spelling of each column, in the record's order.
bool fieldNames(const Schema::Table &table, const QStringList &columns, QStringList *names, QString *error)
{
    names->clear();
    for (const QString &column : columns) {
        const QString name = knownColumn(table, column);
        if (name.isEmpty()) {
            *error = QStringLiteral("Champ inconnu dans la table %1 : %2").arg(table.name, column);
            return false;
        }
        names->append(name);
    }
    return true;
}

// "A=:P0 AND B=:P1", numbering the placeholders from first.
QString conditions(const QStringList &names, int first, const QString &separator)
{
    QStringList parts;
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

bool keyWhere(const Schema::Table &table, const Record &key, int first, QString *where, QVariantList *values,
              QString *error)
{
    if (key.isEmpty()) {
        *error = QStringLiteral("Clé manquante pour la table ") + table.name;
        return false;
    }
    QStringList names;
    if (!fieldNames(table, key.columns(), &names, error))
        return false;
    *where = conditions(names, first, QStringLiteral(" AND "));
    *values = valuesOf(key, key.columns());
    return true;
}

} // namespace

bool loadRecord(const QSqlDatabase &db, const QString &tableName, const Record &key, Record *record, bool *found,
                QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(*table, key, 0, &where, &values, error))
        return false;
    // Every column the file has: an added column is read where it exists and missing otherwise.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table->name, where), values, error))
        return false;
    *found = q.next();
    if (!*found)
        return true;
    record->clear();
    const QSqlRecord columns = q.record();
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = knownColumn(*table, columns.fieldName(i));
        if (!name.isEmpty())
            record->setValue(name, q.value(i));
    }
    return true;
}

bool saveRecord(const QSqlDatabase &db, const QString &tableName, const QStringList &keyColumns, const Record &record,
                QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QStringList all;
    if (!fieldNames(*table, record.columns(), &all, error))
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
    if (!fieldNames(*table, setColumns, &setNames, error))
        return false;

    QString where;
    QVariantList keyValues;
    if (!keyWhere(*table, key, setNames.size(), &where, &keyValues, error))
        return false;
    bool matched = false;
    {
        QSqlQuery q(db);
        if (setNames.isEmpty()) {
            // Nothing to change: only whether the row is there.
            if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table->name, where), keyValues, error))
                return false;
            matched = q.next();
        } else {
            if (!run(q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(table->name, conditions(setNames, 0, QStringLiteral(", ")), where),
                     valuesOf(record, setColumns) + keyValues, error))
                return false;
            matched = q.numRowsAffected() > 0;
        }
    }
    if (matched)
        return true;

    QStringList placeholders;
    for (int i = 0; i < all.size(); ++i)
        placeholders << QStringLiteral(":P") + QString::number(i);
    QSqlQuery q(db);
    return run(q,
               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table->name, all.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
               valuesOf(record, record.columns()), error);
}

bool deleteRecords(const QSqlDatabase &db, const QString &tableName, const Record &key, QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(*table, key, 0, &where, &values, error))
        return false;
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table->name, where), values, error);
}

} // namespace Records
