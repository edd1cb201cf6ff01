#include "structurecheck.h"

#include "datasource.h"
#include "engine.h"
#include "parametertable.h"
#include "rentdb.h"
#include "scopedconnection.h"
#include "serverconnection.h"
#include "serverschema.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace
{

// Doubles each embedded double quote and wraps the result in double quotes, so the name stays one
// identifier: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

struct ExistingColumn {
    QString name;
    QString declared;
    int pkOrder = 0;
};

// One index as SQLite reports it; origin is "pk" for the index behind a primary key. columns,
// collations and descending run in parallel, with one entry per key column.
struct ExistingIndex {
    QString name;
    bool unique = false;
    QString origin;
    QStringList columns;
    QStringList collations;
    QVector<bool> descending;
};

bool readColumns(QSqlDatabase db, const QString &table, QVector<ExistingColumn> *columns, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        columns->append({q.value(1).toString(), q.value(2).toString(), q.value(5).toInt()});
    return true;
}

bool readIndexes(QSqlDatabase db, const QString &table, QVector<ExistingIndex> *indexes, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        ExistingIndex idx;
        idx.name = q.value(1).toString();
        idx.unique = q.value(2).toInt() != 0;
        idx.origin = q.value(3).toString();
        indexes->append(idx);
    }
    // Ends the index list's statement before the per-index queries run on the same connection.
    q.finish();
    for (ExistingIndex &idx : *indexes) {
        QSqlQuery x(db);
        if (!x.exec(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoted(idx.name)))) {
            *error = x.lastError().text();
            return false;
        }
        while (x.next()) {
            if (x.value(5).toInt() == 0) // auxiliary (rowid) column
                continue;
            // In index_xinfo rows, column 2 is the column name, 3 the descending flag and 4 the
            // collation. The collation is upper-cased so that indexMatches can test for "NOCASE"
            // however it was written.
            idx.columns.append(x.value(2).toString());
            idx.descending.append(x.value(3).toInt() != 0);
            idx.collations.append(x.value(4).toString().toUpper());
        }
    }
    return true;
}

bool tableExists(QSqlDatabase db, const QString &table, bool *exists, QString *error)
{
    QSqlQuery q(db);
    // COLLATE NOCASE makes a file holding "client" count for the described "CLIENT".
    q.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=:NAME COLLATE NOCASE"));
    q.bindValue(QStringLiteral(":NAME"), table);
    // On a failed exec or an empty result, *exists is left unset and false is returned.
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *exists = q.value(0).toInt() > 0;
    return true;
}

// keyFields holds 1-based field numbers. The described index has one case rule and one direction,
// and each existing key column must agree with both, in the same order and with the same
// uniqueness.
bool indexMatches(const Schema::Table &table, const Schema::Index &described, const ExistingIndex &existing)
{
    if (existing.columns.size() != described.keyFields.size() || existing.unique != described.unique)
        return false;
    for (int i = 0; i < described.keyFields.size(); ++i) {
        const QString &fieldName = table.fields.at(described.keyFields.at(i) - 1).name;
        if (existing.columns.at(i).compare(fieldName, Qt::CaseInsensitive) != 0)
            return false;
        if ((existing.collations.at(i) == QLatin1String("NOCASE")) != described.caseInsensitive)
            return false;
        if (existing.descending.at(i) != described.descending)
            return false;
    }
    return true;
}

bool matches(QSqlDatabase db, const Schema::Table &table, QString *error, bool *result)
{
    QVector<ExistingColumn> columns;
    QVector<ExistingIndex> indexes;
    if (!readColumns(db, table.name, &columns, error) || !readIndexes(db, table.name, &indexes, error))
        return false;
    *result = false;
    // A table with fewer columns than described fields cannot match.
    if (columns.size() < table.fields.size())
        return true;
    for (int i = 0; i < table.fields.size(); ++i) {
        Schema::Field existing;
        const Schema::Field &want = table.fields.at(i);
        if (columns.at(i).name.compare(want.name, Qt::CaseInsensitive) != 0)
            return true;
        if (!Schema::fieldFromDeclaredType(columns.at(i).declared, &existing) || existing.type != want.type ||
            existing.subtype != want.subtype || existing.size != want.size)
            return true;
    }
    // Primary key: exactly the described key fields, in order.
    QStringList wantPk;
    for (const Schema::Index &idx : table.indexes)
        if (idx.primary)
            for (int k : idx.keyFields)
                wantPk.append(table.fields.at(k - 1).name.toUpper());
    // Each key column is put at the slot given by its pkOrder, then the list is cut to the key's
    // length. For example, PRIMARY KEY (B, A) gives B pkOrder 1 and A pkOrder 2, so the list reads
    // [B, A].
    QStringList havePk(columns.size());
    int pkCount = 0;
    for (const ExistingColumn &c : columns)
        if (c.pkOrder > 0 && c.pkOrder <= columns.size()) {
            havePk[c.pkOrder - 1] = c.name.toUpper();
            ++pkCount;
        }
    havePk = havePk.mid(0, pkCount);
    if (havePk != wantPk)
        return true;
    // Secondary indexes: every described one present and equal, nothing else.
    int matched = 0;
    for (const ExistingIndex &e : indexes) {
        // The index behind the primary key was already checked through pkOrder.
        if (e.origin == QLatin1String("pk"))
            continue;
        const Schema::Index *described = nullptr;
        for (const Schema::Index &d : table.indexes)
            if (!d.primary && d.name.compare(e.name, Qt::CaseInsensitive) == 0)
                described = &d;
        // Any index the description does not name, or one it describes differently, means the
        // table must be rebuilt.
        if (!described || !indexMatches(table, *described, e))
            return true;
        ++matched;
    }
    int wantSecondary = 0;
    for (const Schema::Index &d : table.indexes)
        wantSecondary += d.primary ? 0 : 1;
    *result = matched == wantSecondary;
    return true;
}

// Stops at the first failing statement and gives its message. Statements already run stay applied,
// which is why callers run this inside a transaction.
bool runAll(QSqlDatabase db, const QStringList &statements, QString *error)
{
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// All the statements or none of them.
bool runInTransaction(QSqlDatabase db, const QStringList &statements, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // An empty error means runAll succeeded and the commit failed, so the connection's error is
    // taken. The rollback then undoes whatever ran before the failure.
    if (!runAll(db, statements, error) || !db.commit()) {
        if (error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

bool createTable(QSqlDatabase db, const Schema::Table &table, QString *error)
{
    // The table and its secondary indexes are created in one transaction, so a failure leaves no
    // half-built table behind.
    return runInTransaction(
        db, createTableStatements(table, table.name) + createIndexStatements(table, table.name), error);
}

// Adds the table's added columns it lacks, existing rows getting an empty text.
bool addMissingColumns(QSqlDatabase db, const Schema::Table &table, QString *error)
{
    if (table.addedColumns.isEmpty())
        return true;
    QVector<ExistingColumn> columns;
    if (!readColumns(db, table.name, &columns, error))
        return false;
    QStringList statements;
    for (const Schema::AddedColumn &added : table.addedColumns) {
        // Names are compared case-insensitively, so a column already present under other casing is
        // not added again.
        const bool present = std::any_of(columns.cbegin(), columns.cend(), [&](const ExistingColumn &c) {
            return c.name.compare(added.name, Qt::CaseInsensitive) == 0;
        });
        if (present)
            continue;
        // Each missing column is added and then set to '' in every existing row, so old rows read
        // empty text and not NULL.
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(quoted(table.name), quoted(added.name), added.declared)
                   << QStringLiteral("UPDATE %1 SET %2 = ''").arg(quoted(table.name), quoted(added.name));
    }
    return statements.isEmpty() || runInTransaction(db, statements, error);
}

// Rebuilds the table to its description and keeps its rows. Described fields found in the old
// table are copied by name, case ignored. Old columns the description lacks are carried over with
// their declared type, or BLOB when none was declared. The work table is built, filled, swapped in
// under the table's name and indexed, all in one transaction, so a failure leaves the old table as
// it was.
bool restructure(QSqlDatabase db, const Schema::Table &table, QString *error)
{
    QVector<ExistingColumn> columns;
    if (!readColumns(db, table.name, &columns, error))
        return false;

    QStringList extraDefinitions;
    QStringList targetColumns;
    QStringList sourceColumns;
    for (const Schema::Field &f : table.fields)
        for (const ExistingColumn &c : columns)
            if (c.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                targetColumns << quoted(f.name);
                sourceColumns << quoted(c.name);
                break;
            }
    for (const ExistingColumn &c : columns) {
        if (table.fieldIndex(c.name) >= 0)
            continue;
        extraDefinitions << quoted(c.name) + QLatin1Char(' ') +
                                (c.declared.isEmpty() ? QStringLiteral("BLOB") : c.declared);
        targetColumns << quoted(c.name);
        sourceColumns << quoted(c.name);
    }

    // For a table named CLIENT the work table is kalvis_restructure_CLIENT.
    const QString work = QStringLiteral("kalvis_restructure_") + table.name;
    QStringList statements;
    // A table already holding the work name is dropped first, so that CREATE TABLE cannot fail on
    // it.
    statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(work));
    statements += createTableStatements(table, work, extraDefinitions);
    // When no old column is kept, nothing is copied and the rebuilt table starts empty.
    if (!targetColumns.isEmpty())
        statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                          .arg(quoted(work), targetColumns.join(QLatin1Char(',')),
                               sourceColumns.join(QLatin1Char(',')), quoted(table.name));
    statements << QStringLiteral("DROP TABLE %1").arg(quoted(table.name));
    statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(work), quoted(table.name));
    // Indexes are created after the rename so they belong to the final table. Dropping the old
    // table dropped its indexes and freed their names.
    statements += createIndexStatements(table, table.name);

    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    if (!runAll(db, statements, error) || !db.commit()) {
        if (error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Runs work on the agency server: on "RentDB" when it is open there, on a connection of its
// own otherwise (the structure check runs before "RentDB" opens).
bool onServer(const std::function<bool(const QSqlDatabase &, QString *)> &work, QString *error)
{
    // The isServer test keeps a "RentDB" open on local files from being handed to server work.
    if (RentDb::isOpen() && Engine::isServer(RentDb::database()))
        return work(RentDb::database(), error);
    ServerConnection connection(DataSource::current(), DataSource::password());
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    return work(connection.database(), error);
}

// Sets the collation, then turns lock waiting off, then brings each table to its description
// through ServerSchema. The outcome files each table under busy, failures, created or
// restructured, and the parameter table is ensured last. The lambda always returns true, so
// "Serveur de l'agence" is reported only when no connection could be had.
StructureCheckReport checkServerStructure(const QVector<Schema::Table> &tables)
{
    StructureCheckReport report;
    QString error;
    const bool reached = onServer(
        [&](const QSqlDatabase &db, QString *) {
            QString message;
            if (!ServerSchema::ensureCollation(db, &message))
                report.failures << message;
            // A table another counter holds (a save under way) must not hold up the start.
            const bool waits = ServerConnection::setLockWait(db, false, &message);
            if (!waits)
                report.failures << message;
            for (const Schema::Table &table : tables) {
                message.clear();
                ServerSchema::Outcome outcome;
                if (!ServerSchema::bringToDescription(db, table, &outcome, &message)) {
                    if (outcome == ServerSchema::Outcome::Busy)
                        report.busy << table.name;
                    else
                        report.failures << table.name + QStringLiteral(" : ") + message;
                } else if (outcome == ServerSchema::Outcome::Created)
                    report.created << table.name;
                else if (outcome == ServerSchema::Outcome::Changed)
                    report.restructured << table.name;
            }
            message.clear();
            if (!ParameterTable::ensure(db, &message))
                report.failures << ParameterTable::TableName + QStringLiteral(" : ") + message;
            // The lock wait is cleared only when turning it off succeeded.
            if (waits)
                ServerConnection::clearLockWait(db);
            return true;
        },
        &error);
    if (!reached)
        report.failures << QStringLiteral("Serveur de l'agence : ") + error;
    return report;
}

} // namespace

// Builds one CREATE TABLE statement: described fields in order, then the extra definitions, then
// one PRIMARY KEY clause per primary index. For fields CODE and NOM with a primary index on field
// 1, the result is CREATE TABLE "T" ("CODE" …, "NOM" …, PRIMARY KEY ("CODE")).
QStringList createTableStatements(const Schema::Table &table, const QString &tableName,
                                  const QStringList &extraColumnDefinitions)
{
    QStringList definitions;
    for (const Schema::Field &f : table.fields)
        definitions << quoted(f.name) + QLatin1Char(' ') + Schema::declaredType(f);
    definitions += extraColumnDefinitions;
    for (const Schema::Index &idx : table.indexes) {
        if (!idx.primary)
            continue;
        QStringList keys;
        for (int k : idx.keyFields)
            keys << quoted(table.fields.at(k - 1).name);
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
    }
    return {QStringLiteral("CREATE TABLE %1 (%2)")
                .arg(quoted(tableName), definitions.join(QStringLiteral(", ")))};
}

// Builds one CREATE INDEX statement per secondary index. Each key column gets COLLATE NOCASE and
// DESC from the index's flags, which are the same properties indexMatches compares.
QStringList createIndexStatements(const Schema::Table &table, const QString &tableName)
{
    QStringList statements;
    for (const Schema::Index &idx : table.indexes) {
        if (idx.primary)
            continue;
        QStringList keys;
        for (int k : idx.keyFields) {
            QString key = quoted(table.fields.at(k - 1).name);
            if (idx.caseInsensitive)
                key += QStringLiteral(" COLLATE NOCASE");
            if (idx.descending)
                key += QStringLiteral(" DESC");
            keys << key;
        }
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(idx.name),
                               quoted(tableName), keys.join(QLatin1Char(',')));
    }
    return statements;
}

bool tableMatchesDescription(const QString &filePath, const Schema::Table &table, QString *error)
{
    QString message;
    // On the server, both a failure to connect and a mismatch reported by
    // ServerSchema::tableMatches give false, and the message gathered on the way goes to *error.
    if (DataSource::isServer()) {
        bool result = false;
        const bool reached = onServer(
            [&](const QSqlDatabase &db, QString *e) {
                result = ServerSchema::tableMatches(db, table, e);
                return true;
            },
            &message);
        if (error && (!reached || !result))
            *error = message;
        return reached && result;
    }
    if (!QFileInfo::exists(filePath)) {
        if (error)
            *error = QStringLiteral("fichier absent");
        return false;
    }
    ScopedConnection connection(filePath, true);
    if (!connection.isOpen()) {
        if (error)
            *error = connection.errorText();
        return false;
    }
    bool exists = false;
    bool result = false;
    // A missing table or a failed read returns false with a message, "table absente" when none was
    // given. A plain structure mismatch returns false and leaves *error untouched.
    if (!tableExists(connection.database(), table.name, &exists, &message) || !exists ||
        !matches(connection.database(), table, &message, &result)) {
        if (error)
            *error = message.isEmpty() ? QStringLiteral("table absente") : message;
        return false;
    }
    return result;
}

QVector<Schema::Table> tablesInEmptyFiles(const QString &directory)
{
    QVector<Schema::Table> empty;
    // On the server no table lives in a file, so the list is empty.
    if (DataSource::isServer())
        return empty;
    const QDir dir(directory);
    for (const Schema::Table &table : Schema::tables()) {
        const QFileInfo file(dir.filePath(table.fileName));
        if (!file.isFile())
            continue;
        // A zero-byte file counts as empty without being opened. Otherwise the file must open and
        // have no entry in sqlite_master; a file that fails to open is not listed.
        bool holdsNothing = file.size() == 0;
        if (!holdsNothing) {
            ScopedConnection connection(file.filePath(), true);
            QSqlQuery q(connection.database());
            holdsNothing = connection.isOpen() &&
                           q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next() &&
                           q.value(0).toInt() == 0;
        }
        if (holdsNothing)
            empty << table;
    }
    return empty;
}

bool tableFileDamaged(const QString &filePath)
{
    // The server checks its own pages; a table there is never half a file.
    if (DataSource::isServer() || !QFileInfo::exists(filePath))
        return false;
    ScopedConnection connection(filePath, true);
    if (!connection.isOpen())
        return true;
    QSqlQuery q(connection.database());
    // quick_check(1) returns at most one row, which is "ok" when the check finds nothing. A file
    // that will not open or answer counts as damaged, and a missing file does not.
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next())
        return true;
    return q.value(0).toString() != QLatin1String("ok");
}

bool addMissingColumns(const QString &filePath, const Schema::Table &table, QString *error)
{
    // The server's structure check adds them with the rest.
    if (table.addedColumns.isEmpty() || DataSource::isServer())
        return true;
    ScopedConnection connection(filePath);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    return addMissingColumns(connection.database(), table, error);
}

bool rebuildTableIndexes(const QString &filePath, const Schema::Table &table, QString *error)
{
    if (DataSource::isServer())
        return onServer(
            [&](const QSqlDatabase &db, QString *e) { return ServerSchema::reindexTable(db, table, e); },
            error);
    ScopedConnection connection(filePath);
    if (!connection.isOpen()) {
        *error = table.fileName + QStringLiteral(" : ") + connection.errorText();
        return false;
    }
    // REINDEX rebuilds every index in the file. On failure, the damage check decides whether the
    // user sees damagedTableMessage or the engine's own text.
    QSqlQuery reindex(connection.database());
    if (reindex.exec(QStringLiteral("REINDEX")))
        return true;
    *error = tableFileDamaged(filePath) ? damagedTableMessage(table)
                                        : table.fileName + QStringLiteral(" : ") + reindex.lastError().text();
    return false;
}

QString damagedTableMessage(const Schema::Table &table)
{
    return QStringLiteral("La table %1 (fichier %2) est endommagée et n'a pas pu être contrôlée : "
                          "restaurez-la à partir d'une sauvegarde avec « Restaurer ».")
        .arg(table.name, table.fileName);
}

// Works on the tables one at a time, and each table's failures are added to the report before the
// next one is checked.
StructureCheckReport checkStructure(const QString &directory, const QVector<Schema::Table> &tables)
{
    if (DataSource::isServer())
        return checkServerStructure(tables);
    StructureCheckReport report;
    const QDir dir(directory);
    for (const Schema::Table &table : tables) {
        const QString path = dir.filePath(table.fileName);
        const int failuresBefore = report.failures.size();
        // The engine's own words about a damaged file ("Parameter count mismatch") tell the
        // user nothing: the table and what to do are named instead.
        auto explainDamage = qScopeGuard([&] {
            if (report.failures.size() > failuresBefore && tableFileDamaged(path)) {
                report.failures.erase(report.failures.begin() + failuresBefore, report.failures.end());
                report.failures << damagedTableMessage(table);
            }
        });
        ScopedConnection connection(path);
        QString error;
        if (!connection.isOpen()) {
            report.failures << table.fileName + QStringLiteral(" : ") + connection.errorText();
            continue;
        }
        QSqlDatabase db = connection.database();
        bool exists = false;
        if (!tableExists(db, table.name, &exists, &error)) {
            report.failures << table.fileName + QStringLiteral(" : ") + error;
            continue;
        }
        if (!exists) {
            if (createTable(db, table, &error))
                report.created << table.name;
            else
                report.failures << table.fileName + QStringLiteral(" : ") + error;
        } else {
            bool ok = false;
            if (!matches(db, table, &error, &ok)) {
                report.failures << table.fileName + QStringLiteral(" : ") + error;
                continue;
            }
            if (!ok) {
                if (restructure(db, table, &error))
                    report.restructured << table.name;
                else
                    report.failures << table.fileName + QStringLiteral(" : ") + error;
            }
        }
        // Runs only when the steps above left no error. A table just created has no added columns,
        // since createTableStatements writes only the fields, so they are added here.
        if (error.isEmpty() && !addMissingColumns(db, table, &error))
            report.failures << table.fileName + QStringLiteral(" : ") + error;
    }
    return report;
}
