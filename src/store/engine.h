#pragma once

#include <QSqlDatabase>
#include <QString>

// Which engine a connection speaks, told apart by its driver, and the few spellings that
// differ between them.
namespace Engine {

bool isServer(const QSqlDatabase &db);

// A table or column name as written in a statement built from the descriptor. The server
// folds unquoted names to lower case, so names stay unquoted there, except a name it
// reserves ("User"), which is quoted in its folded spelling.
QString name(const QSqlDatabase &db, const QString &identifier);

// " DESC" or nothing, after an ORDER BY term. The server puts NULLs last ascending where the
// files put them first; it is told to sort them as the files do.
QString direction(const QSqlDatabase &db, bool descending);

// A column the files' planner must not choose an index for (SQLite's unary plus); the server
// has no unary plus on dates and plans from its statistics, so the column stays as it is.
QString unindexed(const QSqlDatabase &db, const QString &column);

} // namespace Engine
