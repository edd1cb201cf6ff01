#include "newcodes.h"

#include "rowstatements.h"
#include "schema.h"
#include "storage.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Records
{

using namespace RowStatements;

namespace
{

// A unique or primary key already holding the value (server: SQLSTATE 23505; files:
// SQLITE_CONSTRAINT_PRIMARYKEY, _UNIQUE, or the plain constraint code).
bool isKeyClash(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("1555") || code == QLatin1String("2067") ||
           code == QLatin1String("19");
}

bool runPlain(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Some tables have no unique key on their code (FDEP): a code taken twice would pass. The new
// codes of a table are taken one counter at a time, the lock held until the save ends, so the
// next counter's generator sees the code stored.
bool lockNewCodes(const QSqlDatabase &db, const QString &table, QString *error)
{
    return Storage::of(db).lockUntilCommit(db, Storage::LockClass::NewCodes, table.toUpper(), error);
}

} // namespace

bool insertWithNewCode(const QSqlDatabase &db, const QString &tableName, const QString &keyColumn,
                       Record record, const std::function<QString()> &nextKey, QString *code, QString *error)
{
    return insertWithNewCode(db, tableName, keyColumn, std::move(record),
                             CodeSource([&nextKey](QString *next, QString *) {
                                 *next = nextKey();
                                 return !next->isEmpty();
                             }),
                             code, error);
}

bool insertWithNewCode(const QSqlDatabase &db, const QString &tableName, const QString &keyColumn,
                       Record record, const CodeSource &nextKey, QString *code, QString *error,
                       LoadedRow *loaded)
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
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                    .arg(table->name, names.join(QStringLiteral(", ")),
                         placeholders.join(QStringLiteral(", ")), returningVersion(db, loaded)),
                valuesOf(record, record.columns()), &message)) {
            *code = candidate;
            if (loaded) {
                loaded->clear();
                noteWritten(db, q, *table, record, loaded);
            }
            q.finish();
            return runPlain(db, QStringLiteral("RELEASE SAVEPOINT kalvis_new_code"), error);
        }
        const bool clash = isKeyClash(q.lastError());
        q.finish();
        // A full disk makes the engine roll back the whole transaction, the savepoint with it:
        // the insert's own message is the one that tells what happened.
        QString undoError;
        const bool undone = runPlain(db, QStringLiteral("ROLLBACK TO SAVEPOINT kalvis_new_code"), &undoError);
        if (!clash) {
            *error = message;
            return false;
        }
        if (!undone) {
            *error = undoError;
            return false;
        }
    }
    *error =
        QStringLiteral("Aucun code libre n'a pu être pris dans la table %1 : réessayez.").arg(table->name);
    return false;
}

bool insertNewRecord(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                     const Record &record, const CodeSource &nextKey, QString *code, QString *error,
                     const ParentRow *parent, LoadedRow *loaded)
{
    error->clear();
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    QString stored;
    LoadedRow written;
    if ((parent && !holdParentRow(db, *parent, error)) ||
        !insertWithNewCode(db, table, keyColumn, record, nextKey, &stored, error,
                           loaded ? &written : nullptr) ||
        !transaction.commit(error))
        return false;
    *code = stored;
    if (loaded)
        *loaded = written;
    return true;
}

} // namespace Records
