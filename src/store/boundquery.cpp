/*
 * Prepares the statement, binds each map entry under its key as the placeholder name, and runs it;
 * either failure returns false with the engine's text.
 */
#include "boundquery.h"

#include <QSqlError>

bool execBound(QSqlQuery &q, const QString &sql, const QVariantMap &bindings, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}
