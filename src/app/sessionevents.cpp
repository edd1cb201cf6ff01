#include "sessionevents.h"

// The trail of operations records these events; until it is part of the program they leave
// no line anywhere.
namespace SessionEvents
{

void userChanged(const QString &) {}

void loggedIn(const QSqlDatabase &, const QString &) {}

void loginRefused(const QSqlDatabase &, const QString &) {}

void locked(const QSqlDatabase &, const QString &) {}

} // namespace SessionEvents
