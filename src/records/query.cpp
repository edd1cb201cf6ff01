#include "query.h"

#include <QSqlError>

namespace Records
{

bool run(QSqlQuery &q, const QString &sql, std::initializer_list<Binding> values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (const Binding &b : values)
        q.bindValue(QLatin1Char(':') + QLatin1String(b.first), b.second);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool exists(const QSqlDatabase &db, const QString &sql, std::initializer_list<Binding> values, bool *found,
            QString *error)
{
    QSqlQuery q(db);
    if (!run(q, sql, values, error))
        return false;
    *found = q.next();
    return true;
}

} // namespace Records
