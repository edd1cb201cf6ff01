#pragma once

#include "core/session.h"
#include "records/userrecords.h"

#include <QSqlDatabase>
#include <QString>

class InstallationSettings;

// The users' accounts: the login check and the changes the "Utilisateurs" screen makes. A
// refusal (a rule the entry breaks) comes back in *refusal, a database failure as false with
// the engine's message in *error; *refusal is empty when the change was made.
namespace UserAccounts
{

// *user is set when name and password match an active user; otherwise *refusal says why.
bool checkLogin(const QSqlDatabase &db, const QString &name, const QString &password, Session::User *user,
                QString *refusal, QString *error);

// The first user of an installation is a Gérant whatever role was asked, and from then on the
// program password no longer opens the program: it is removed from the settings.
bool createUser(const QSqlDatabase &db, InstallationSettings *settings, const QString &name,
                Rights::Role role, const QString &password, QString *refusal, QString *error);
bool renameUser(const QSqlDatabase &db, Records::UserData *user, const QString &name, QString *refusal,
                QString *error);
// The last active Gérant is never disabled: nobody could manage the users after.
bool setUserActive(const QSqlDatabase &db, Records::UserData *user, bool active, QString *refusal,
                   QString *error);
bool setUserPassword(const QSqlDatabase &db, Records::UserData *user, const QString &password,
                     QString *refusal, QString *error);

} // namespace UserAccounts
