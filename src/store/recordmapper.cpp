#include "recordmapper.h"

#include "core/sqlvalues.h"
#include "engine.h"
#include "schema.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QMutex>
#include <QSqlRecord>

#include <algorithm>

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
bool fieldNames(const QSqlDatabase &db, const Schema::Table &table, const QStringList &columns, QStringList *names,
                QString *error)
{
    names->clear();
    for (const QString &column : columns) {
        const QString name = knownColumn(table, column);
        if (name.isEmpty()) {
            *error = QStringLiteral("Champ inconnu dans la table %1 : %2").arg(table.name, column);
            return false;
        }
        names->append(Engine::name(db, name));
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

bool keyWhere(const QSqlDatabase &db, const Schema::Table &table, const Record &key, int first, QString *where, QVariantList *values,
              QString *error)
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

// Rows as loadRecord read them, so that a save can tell whether another counter changed the
// row since: the last ones read, newest last.
struct Snapshot {
    QString key;
    Record row;
};
constexpr int SnapshotLimit = 128;

QVector<Snapshot> &snapshots()
{
    static QVector<Snapshot> list;
    return list;
}

// Connections of other threads (the tests' counters) share the list.
QMutex &snapshotLock()
{
    static QMutex lock;
    return lock;
}

QString snapshotKey(const QSqlDatabase &db, const Schema::Table &table, const Record &key)
{
    QStringList parts;
    for (const QString &column : key.columns())
        parts << column.toUpper() + QLatin1Char('=') + SqlValues::toText(key.value(column));
    parts.sort();
    return db.connectionName() + QLatin1Char('|') + table.name + QLatin1Char('|') + parts.join(QLatin1Char('|'));
}

bool snapshotOf(const QString &key, Record *row)
{
    const QMutexLocker locker(&snapshotLock());
    for (const Snapshot &s : std::as_const(snapshots()))
        if (s.key == key) {
            *row = s.row;
            return true;
        }
    return false;
}

void forgetLocked(const QString &key)
{
    QVector<Snapshot> &list = snapshots();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Snapshot &s) { return s.key == key; }), list.end());
}

void remember(const QString &key, const Record &row)
{
    const QMutexLocker locker(&snapshotLock());
    forgetLocked(key);
    QVector<Snapshot> &list = snapshots();
    if (list.size() >= SnapshotLimit)
        list.removeFirst();
    list.append({key, row});
}

void forget(const QString &key)
{
    const QMutexLocker locker(&snapshotLock());
    forgetLocked(key);
}

void forgetTable(const QSqlDatabase &db, const Schema::Table &table)
{
    const QString prefix = db.connectionName() + QLatin1Char('|') + table.name + QLatin1Char('|');
    const QMutexLocker locker(&snapshotLock());
    QVector<Snapshot> &list = snapshots();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Snapshot &s) { return s.key.startsWith(prefix); }),
               list.end());
}

// "A IS :P4 AND B IS :P5": every value as it was read, NULL included.
QString unchangedConditions(const QSqlDatabase &db, const QStringList &names, int first)
{
    const QString same = Engine::isServer(db) ? QStringLiteral(" IS NOT DISTINCT FROM :P") : QStringLiteral(" IS :P");
    QStringList parts;
    for (int i = 0; i < names.size(); ++i)
        parts << names.at(i) + same + QString::number(first + i);
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

QString staleRecordMessage()
{
    return QStringLiteral("Ce dossier a été modifié à un autre poste : rechargez-le avant de l'enregistrer.");
}

bool loadRecord(const QSqlDatabase &db, const QString &tableName, const Record &key, Record *record, bool *found,
                QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(db, *table, key, 0, &where, &values, error))
        return false;
    // Every column the file has: an added column is read where it exists and missing otherwise.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table->name, where), values, error))
        return false;
    *found = q.next();
    if (!*found) {
        // Gone meanwhile: a save now writes it anew.
        forget(snapshotKey(db, *table, key));
        return true;
    }
    record->clear();
    const QSqlRecord columns = q.record();
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = knownColumn(*table, columns.fieldName(i));
        if (!name.isEmpty())
            record->setValue(name, q.value(i));
    }
    remember(snapshotKey(db, *table, key), *record);
    return true;
}

bool saveRecord(const QSqlDatabase &db, const QString &tableName, const QStringList &keyColumns, const Record &record,
                QString *error)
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
    bool matched = false;
    // A row read earlier is written only if it still holds what was read: checked in the
    // UPDATE itself, so that two counters saving at once cannot both pass the check.
    const QString rowKey = snapshotKey(db, *table, key);
    Record read;
    const bool hasSnapshot = snapshotOf(rowKey, &read);
    {
        QSqlQuery q(db);
        if (hasSnapshot && !setNames.isEmpty()) {
            QStringList readNames;
            if (!fieldNames(db, *table, read.columns(), &readNames, error))
                return false;
            const int first = setNames.size() + keyValues.size();
            if (!run(q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4")
                         .arg(table->name, conditions(setNames, 0, QStringLiteral(", ")), where,
                              unchangedConditions(db, readNames, first)),
                     valuesOf(record, setColumns) + keyValues + valuesOf(read, read.columns()), error))
                return false;
            if (q.numRowsAffected() <= 0) {
                *error = staleRecordMessage();
                return false;
            }
            for (const QString &c : setColumns)
                read.setValue(knownColumn(*table, c), record.value(c));
            remember(rowKey, read);
            return true;
        }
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

namespace {

// A unique or primary key already holding the value (server: SQLSTATE 23505; files:
// SQLITE_CONSTRAINT_PRIMARYKEY, _UNIQUE, or the plain constraint code).
bool isKeyClash(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("1555") || code == QLatin1String("2067")
        || code == QLatin1String("19");
}

bool runPlain(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

constexpr qint32 NewCodeLockClass = 0x4b4c564e; // "KLVN"

// Some tables have no unique key on their code (FDEP): a code taken twice would pass. On the
// server the new codes of a table are taken one counter at a time, the lock held until the
// save ends, so the next counter's generator sees the code stored.
bool lockNewCodes(const QSqlDatabase &db, const QString &table, QString *error)
{
    if (!Engine::isServer(db))
        return true;
    quint32 hash = 2166136261u;
    for (const char c : table.toUpper().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:CLASS, :TABLE)"));
    q.bindValue(QStringLiteral(":CLASS"), NewCodeLockClass);
    q.bindValue(QStringLiteral(":TABLE"), qint32(hash));
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

bool insertWithNewCode(const QSqlDatabase &db, const QString &tableName, const QString &keyColumn, Record record,
                       const std::function<QString()> &nextKey, QString *code, QString *error)
{
    return insertWithNewCode(
        db, tableName, keyColumn, std::move(record),
        CodeSource([&nextKey](QString *next, QString *) {
            *next = nextKey();
            return !next->isEmpty();
        }),
        code, error);
}

bool insertWithNewCode(const QSqlDatabase &db, const QString &tableName, const QString &keyColumn, Record record,
                       const CodeSource &nextKey, QString *code, QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table || !lockNewCodes(db, table->name, error))
        return false;
    QStringList names;
    // Each try is undone alone: on the server a failed statement spoils the whole transaction.
    constexpr int Tries = 50;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        QString candidate;
        if (!nextKey(&candidate, error))
            return false;
        if (candidate.isEmpty())
            return false;
        record.setText(keyColumn, candidate);
        if (!fieldNames(db, *table, record.columns(), &names, error))
            return false;
        QStringList placeholders;
        for (int i = 0; i < names.size(); ++i)
            placeholders << QStringLiteral(":P") + QString::number(i);
        if (!runPlain(db, QStringLiteral("SAVEPOINT kalvis_new_code"), error))
            return false;
        QSqlQuery q(db);
        QString message;
        if (run(q,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table->name, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                valuesOf(record, record.columns()), &message)) {
            *code = candidate;
            return runPlain(db, QStringLiteral("RELEASE SAVEPOINT kalvis_new_code"), error);
        }
        const bool clash = isKeyClash(q.lastError());
        q.finish();
        if (!runPlain(db, QStringLiteral("ROLLBACK TO SAVEPOINT kalvis_new_code"), error))
            return false;
        if (!clash) {
            *error = message;
            return false;
        }
    }
    *error = QStringLiteral("Aucun code libre n'a pu être pris dans la table %1 : réessayez.").arg(table->name);
    return false;
}

bool insertNewRecord(const QSqlDatabase &db, const QString &table, const QString &keyColumn, const Record &record,
                     const CodeSource &nextKey, QString *code, QString *error)
{
    error->clear();
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    QString stored;
    if (!insertWithNewCode(db, table, keyColumn, record, nextKey, &stored, error) || !transaction.commit(error))
        return false;
    *code = stored;
    return true;
}

bool deleteRecords(const QSqlDatabase &db, const QString &tableName, const Record &key, QString *error)
{
    const Schema::Table *table = tableOf(tableName, error);
    if (!table)
        return false;
    QString where;
    QVariantList values;
    if (!keyWhere(db, *table, key, 0, &where, &values, error))
        return false;
    forgetTable(db, *table);
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table->name, where), values, error);
}

} // namespace Records
