#pragma once

#include <QSqlDatabase>
#include <QString>

// The spellings of Storage reached by connection, as store/'s older callers ask them.
// isServer is for store/ alone: code above it asks Storage for a capability.
namespace Engine
{

bool isServer(const QSqlDatabase &db);

// Storage::name, direction and unindexed of the connection's engine.
QString name(const QSqlDatabase &db, const QString &identifier);
QString direction(const QSqlDatabase &db, bool descending);
QString unindexed(const QSqlDatabase &db, const QString &column);

} // namespace Engine
