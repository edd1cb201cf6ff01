#include "engine.h"

#include "serverengine.h"

namespace Engine
{

bool isServer(const QSqlDatabase &db)
{
    return &StorageEngine::of(db) == &ServerEngine::instance();
}

QString name(const QSqlDatabase &db, const QString &identifier)
{
    return StorageEngine::of(db).name(identifier);
}

QString direction(const QSqlDatabase &db, bool descending)
{
    return StorageEngine::of(db).direction(descending);
}

QString unindexed(const QSqlDatabase &db, const QString &column)
{
    return StorageEngine::of(db).unindexed(column);
}

} // namespace Engine
