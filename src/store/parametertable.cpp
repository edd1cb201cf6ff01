#include "parametertable.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ParameterTable
{

namespace
{

bool exec(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// The server prepares no DDL, and a statement without values needs no preparing.
bool execText(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

bool ensure(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // Asked first: the server would otherwise note at every start that the table is there.
    if (!execText(q, QStringLiteral("SELECT to_regclass('fparam') IS NOT NULL"), error) || !q.next())
        return false;
    if (q.value(0).toBool())
        return true;
    // Texts compared byte by byte, as every other text column of the server.
    return execText(
        q,
        QStringLiteral("CREATE TABLE IF NOT EXISTS fparam (cle VARCHAR COLLATE \"C\" PRIMARY KEY, "
                       "valeur VARCHAR COLLATE \"C\" NOT NULL)"),
        error);
}

bool read(const QSqlDatabase &db, QMap<QString, QString> *values, QString *error)
{
    values->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!execText(q, QStringLiteral("SELECT cle, valeur FROM fparam"), error))
        return false;
    while (q.next())
        values->insert(q.value(0).toString(), q.value(1).toString());
    return true;
}

bool write(const QSqlDatabase &db, const QMap<QString, QString> &values, bool replaceAll, QString *error)
{
    if (replaceAll) {
        QSqlQuery clear(db);
        if (!execText(clear, QStringLiteral("DELETE FROM fparam"), error))
            return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO fparam (cle, valeur) VALUES (:CLE, :VALEUR) "
                                  "ON CONFLICT (cle) DO UPDATE SET valeur = EXCLUDED.valeur"))) {
        *error = q.lastError().text();
        return false;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        q.bindValue(QStringLiteral(":CLE"), it.key());
        q.bindValue(QStringLiteral(":VALEUR"), it.value());
        if (!exec(q, error))
            return false;
    }
    return true;
}

} // namespace ParameterTable
