/*
 * Each call looks up the connection's Storage engine and forwards to it; isServer compares that
 * engine's address with the ServerEngine singleton.
 */
#include "engine.h"

#include "serverengine.h"

namespace Engine
{

bool isServer(const QSqlDatabase &db)
{
    return &Storage::of(db) == &ServerEngine::instance();
}

QString name(const QSqlDatabase &db, const QString &identifier)
{
    return Storage::of(db).name(identifier);
}

QString direction(const QSqlDatabase &db, bool descending)
{
    return Storage::of(db).direction(descending);
}

QString unindexed(const QSqlDatabase &db, const QString &column)
{
    return Storage::of(db).unindexed(column);
}

} // namespace Engine
