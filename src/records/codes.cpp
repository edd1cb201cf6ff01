/*
 * Generates free codes and looks up single names for the record screens, reporting failures in the
 * error box. NextCode and FirstFreeCode first make sure the connection is kept. They then read the
 * taken codes and step a candidate with IncrementCode until it is free or has gone a full turn,
 * returning an empty text on any failure. The helpers stay quiet when a connection is lost inside
 * an open save, since that save reports it.
 */
#include "codes.h"

#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "store/schema.h"
#include "store/storage.h"
#include "store/transaction.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

bool isIdentifier(const QString &name)
{
    // Table and field names are formatted into the SQL text because they cannot be bound, so
    // NextCode accepts only plain identifiers.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A connection lost inside a save is reported once, by the save: no box of its own then.
bool lostInsideSave(const QSqlDatabase &db)
{
    return ScopedTransaction::isOpenOn(db) && Storage::of(db).connectionLost(db);
}

void showFailure(const QSqlDatabase &db, const QSqlError &error)
{
    if (!lostInsideSave(db))
        ShowError(UnitOfWork::failureText(db, error.text()));
}

// The connection opened again when it was lost; false after the box saying it stays lost.
bool connectionKept(const QSqlDatabase &db)
{
    QString message;
    if (UnitOfWork::keepConnection(db, &message))
        return true;
    if (!lostInsideSave(db))
        ShowError(message);
    return false;
}

QString lookupFirst(const QSqlDatabase &db, const QString &sql, const QString &code)
{
    QString result = QStringLiteral("???");
    if (code.trimmed().isEmpty() || !connectionKept(db))
        return result;
    QSqlQuery q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        showFailure(db, q.lastError());
        return result;
    }
    if (q.next())
        result = SqlValues::toText(q.value(0));
    return result;
}

} // namespace

QString NextCode(const QSqlDatabase &db, const QString &table, const QString &field, int width)
{
    if (!isIdentifier(table) || !isIdentifier(field)) {
        ShowError(QStringLiteral("Nom de table ou de champ incorrect : ") + table + QLatin1Char('.') + field);
        return {};
    }
    if (!connectionKept(db))
        return {};
    QString candidate;
    {
        QSqlQuery q(db);
        // The maximum is itself a taken code, so the loop below steps past it: with width 3 and a
        // maximum of "041", "041" is found taken and "042" is returned if free.
        if (!q.exec(QStringLiteral("SELECT MAX(%1) AS nMAX FROM %2").arg(field, table))) {
            showFailure(db, q.lastError());
            return {};
        }
        if (q.next())
            candidate = SqlValues::toText(q.value(0)).trimmed();
    }
    // An empty table, which gives a NULL maximum, starts from "1".
    if (candidate.isEmpty())
        candidate = QStringLiteral("1");
    candidate = PadLeft(candidate, QStringLiteral("0"), width);

    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :CODE LIMIT 1").arg(table, field));
    const QString first = candidate;
    for (;;) {
        exists.bindValue(QStringLiteral(":CODE"), candidate);
        if (!exists.exec()) {
            showFailure(db, exists.lastError());
            return {};
        }
        const bool taken = exists.next();
        // finish releases the result before the query is bound and run again for the next
        // candidate.
        exists.finish();
        if (!taken)
            break;
        if (!IncrementCode(&candidate)) {
            ShowError(QStringLiteral("Code Incorrect ! ") + candidate);
            return {};
        }
        // Coming back to the first candidate means every code of that width has been tried.
        if (candidate == first) {
            ShowError(QStringLiteral("Plus aucun code libre dans la table ") + table + QStringLiteral(" ! "));
            return {};
        }
    }
    QCoreApplication::processEvents();
    return candidate;
}

Records::CodeSource NextCodeSource(const QSqlDatabase &db, const QString &table, const QString &field,
                                   int width)
{
    // NextCode shows its own box: there is no message to pass on.
    return [db, table, field, width](QString *code, QString *) {
        *code = NextCode(db, table, field, width);
        return !code->isEmpty();
    };
}

QString FirstFreeCode(const QSqlDatabase &db, const QString &table, const QString &listId, int width)
{
    // Only a table known to Schema is accepted, and its schema name, not the argument, goes into
    // the SQL.
    const Schema::Table *t = Schema::findTable(table);
    if (!t) {
        ShowError(QStringLiteral("Nom de table incorrect : ") + table);
        return {};
    }
    if (!connectionKept(db))
        return {};
    QSet<QString> taken;
    {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("SELECT CODE FROM %1 WHERE ID_REF=:ID_REF").arg(t->name))) {
            showFailure(db, q.lastError());
            return {};
        }
        q.bindValue(QStringLiteral(":ID_REF"), listId);
        if (!q.exec()) {
            showFailure(db, q.lastError());
            return {};
        }
        while (q.next())
            taken.insert(SqlValues::toText(q.value(0)));
    }
    const QString first = PadLeft(QStringLiteral("1"), QStringLiteral("0"), width);
    QString code = first;
    // Codes are searched upward from the first: with width 2 and taken codes "01" and "02", the
    // loop returns "03".
    while (taken.contains(code)) {
        if (!IncrementCode(&code)) {
            ShowError(QStringLiteral("Code Incorrect ! ") + code);
            return {};
        }
        if (code == first) {
            ShowError(QStringLiteral("Plus aucun code libre dans cette liste !"));
            return {};
        }
    }
    return code;
}

QString LookupClientName(const QSqlDatabase &db, const QString &code)
{
    return lookupFirst(db, QStringLiteral("SELECT NOM FROM FCLD WHERE CODE = :CODE"), code);
}

QString LookupClientAddress(const QSqlDatabase &db, const QString &code)
{
    return lookupFirst(db, QStringLiteral("SELECT ADR FROM FCLD WHERE CODE = :CODE"), code);
}

QString LookupWilayaName(const QSqlDatabase &db, const QString &code)
{
    // Wilaya names are the FREF rows of list WILAYA.
    return lookupFirst(
        db, QStringLiteral("SELECT LIBELLE FROM FREF WHERE ID_REF = 'WILAYA' AND CODE = :CODE"), code);
}
