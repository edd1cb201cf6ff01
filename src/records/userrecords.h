#pragma once

#include "core/rights.h"
#include "store/recordmapper.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

// The counter's users (FUSERS): never deleted, since the trail of operations names them;
// false with the engine's message in *error on failure.
namespace Records
{

struct UserData {
    QString code;
    QString name;
    Rights::Role role = Rights::Role::Agent;
    bool active = true;
    QString passwordHash;
    LoadedRow loaded;
};

// Whether the installation has any user at all (active or not).
bool hasUsers(const QSqlDatabase &db, bool *any, QString *error);
// Every user, by name.
bool readUsers(const QSqlDatabase &db, QVector<UserData> *users, QString *error);
// The user of that name, case and surrounding blanks ignored.
bool findUserByName(const QSqlDatabase &db, const QString &name, UserData *user, bool *found, QString *error);
// A new user under the next free code; *code is the code stored.
bool saveNewUser(const QSqlDatabase &db, const UserData &user, QString *code, QString *error);
// Written only while the row holds what user->loaded holds.
bool saveUser(const QSqlDatabase &db, UserData *user, QString *error);

} // namespace Records
