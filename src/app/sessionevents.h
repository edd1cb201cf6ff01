#pragma once

#include <QSqlDatabase>
#include <QString>

// The session's events that the trail of operations records: a login, a refused login, a lock.
namespace SessionEvents
{

// The user now working (empty: nobody, as without users).
void userChanged(const QString &name);
void loggedIn(const QSqlDatabase &db, const QString &name);
void loginRefused(const QSqlDatabase &db, const QString &name);
void locked(const QSqlDatabase &db, const QString &name);

} // namespace SessionEvents
