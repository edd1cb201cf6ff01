/*
 * Statement helpers bound by name: run prefixes each pair's name with a colon into one map for
 * execBound, and runForCode and exists are both built on it.
 */
#include "query.h"

#include "store/boundquery.h"

#include <QSqlError>

namespace Records
{

bool run(QSqlQuery &q, const QString &sql, std::initializer_list<Binding> values, QString *error)
{
    QVariantMap bindings;
    for (const Binding &b : values)
        bindings.insert(QLatin1Char(':') + QLatin1String(b.first), b.second);
    return execBound(q, sql, bindings, error);
}

bool runForCode(QSqlQuery &q, const QString &select, const QString &code, QString *error)
{
    // Only a null code reads every row; any other code, even one of no characters, is bound to
    // :CODE.
    if (code.isNull())
        return run(q, select, {}, error);
    return run(q, select + QStringLiteral(" WHERE CODE = :CODE"), {{"CODE", code}}, error);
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
