#include "engine.h"

#include <QSqlDriver>

namespace Engine {

bool isServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString name(const QSqlDatabase &db, const QString &identifier)
{
    if (!isServer(db))
        return identifier;
    if (identifier.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('"') + identifier.toLower() + QLatin1Char('"');
    return identifier;
}

QString direction(const QSqlDatabase &db, bool descending)
{
    if (!isServer(db))
        return descending ? QStringLiteral(" DESC") : QString();
    return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST");
}

QString unindexed(const QSqlDatabase &db, const QString &column)
{
    return isServer(db) ? column : QLatin1Char('+') + column;
}

} // namespace Engine
