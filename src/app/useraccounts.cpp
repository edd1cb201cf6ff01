/*
 * Checks and applies user-account changes on top of the Records functions. Each public function
 * first clears *refusal. Each returns true both on success and on a refusal, and false only on a
 * failure with *error set; callers tell the two true cases apart by *refusal. nameRefused and
 * passwordRefused hold the shared rules: a name that is not blank, at most 20 characters once
 * trimmed, and not used by another user; a password that is not empty and can be hashed. Changes
 * are made on a copy of *user, which is copied back only after saveUser succeeds.
 */
#include "useraccounts.h"

#include "installationsettings.h"
#include "password.h"

namespace UserAccounts
{

namespace
{

// One message covers both an unknown name and a wrong password, so the reply does not say which of
// the two was wrong.
const QString WrongLogin = QStringLiteral("Utilisateur ou mot de passe incorrect.");

// Returns true both for a refusal and for a database failure. Only the failure fills *error, which
// is how callers tell them apart.
bool nameRefused(const QSqlDatabase &db, const QString &name, const QString &ownCode, QString *refusal,
                 QString *error)
{
    if (name.trimmed().isEmpty()) {
        *refusal = QStringLiteral("Le nom de l'utilisateur est obligatoire.");
        return true;
    }
    if (name.trimmed().size() > 20) {
        *refusal = QStringLiteral("Le nom de l'utilisateur ne peut dépasser 20 caractères.");
        return true;
    }
    Records::UserData other;
    bool found = false;
    if (!Records::findUserByName(db, name, &other, &found, error))
        return true;
    // A match that carries ownCode is the user being renamed, so keeping one's own name passes the
    // check.
    if (found && other.code != ownCode) {
        *refusal = QStringLiteral("Un utilisateur porte déjà ce nom.");
        return true;
    }
    return false;
}

bool passwordRefused(const QString &password, QString *hash, QString *refusal)
{
    if (password.isEmpty()) {
        *refusal = QStringLiteral("Le mot de passe est obligatoire.");
        return true;
    }
    *hash = Password::hash(password);
    if (hash->isEmpty()) {
        *refusal = QStringLiteral("Le mot de passe n'a pas pu être chiffré (mémoire insuffisante).");
        return true;
    }
    return false;
}

} // namespace

bool checkLogin(const QSqlDatabase &db, const QString &name, const QString &password, Session::User *user,
                QString *refusal, QString *error)
{
    refusal->clear();
    Records::UserData stored;
    bool found = false;
    if (!Records::findUserByName(db, name, &stored, &found, error))
        return false;
    // An empty password is refused even if it matches the stored hash. The disabled-user message
    // comes only after the name and password have matched.
    if (!found || !Password::matches(password, stored.passwordHash) || password.isEmpty()) {
        *refusal = WrongLogin;
        return true;
    }
    if (!stored.active) {
        *refusal = QStringLiteral("Cet utilisateur est désactivé : demandez au gérant.");
        return true;
    }
    // *user is filled only on a successful login.
    user->code = stored.code;
    user->name = stored.name;
    user->role = stored.role;
    return true;
}

bool createUser(const QSqlDatabase &db, InstallationSettings *settings, const QString &name,
                Rights::Role role, const QString &password, QString *refusal, QString *error)
{
    refusal->clear();
    if (nameRefused(db, name, QString(), refusal, error))
        return error->isEmpty();
    Records::UserData user;
    if (passwordRefused(password, &user.passwordHash, refusal))
        return true;
    // With no users yet, the new user becomes a Gérant whatever role was asked; for example, a
    // first user requested as Agent is saved as Gérant.
    bool any = false;
    if (!Records::hasUsers(db, &any, error))
        return false;
    user.name = name.trimmed();
    user.role = any ? role : Rights::Role::Gerant;
    QString code;
    if (!Records::saveNewUser(db, user, &code, error))
        return false;
    // The program password is removed only after the first user was saved. If the settings cannot
    // be written, the user still exists, but false is returned with the explanation.
    if (!any && !settings->setPasswordHash(QString())) {
        *error = QStringLiteral("L'utilisateur est créé, mais l'ancien mot de passe du programme n'a pas pu "
                                "être retiré des réglages.");
        return false;
    }
    return true;
}

bool renameUser(const QSqlDatabase &db, Records::UserData *user, const QString &name, QString *refusal,
                QString *error)
{
    refusal->clear();
    if (nameRefused(db, name, user->code, refusal, error))
        return error->isEmpty();
    Records::UserData changed = *user;
    changed.name = name.trimmed();
    if (!Records::saveUser(db, &changed, error))
        return false;
    *user = changed;
    return true;
}

bool setUserActive(const QSqlDatabase &db, Records::UserData *user, bool active, QString *refusal,
                   QString *error)
{
    refusal->clear();
    // Only disabling a Gérant is checked. Another user with a different code who is both active
    // and a Gérant must remain; an inactive second Gérant does not count.
    if (!active && user->role == Rights::Role::Gerant) {
        QVector<Records::UserData> users;
        if (!Records::readUsers(db, &users, error))
            return false;
        const bool otherGerant = std::any_of(users.cbegin(), users.cend(), [&](const Records::UserData &u) {
            return u.code != user->code && u.active && u.role == Rights::Role::Gerant;
        });
        if (!otherGerant) {
            *refusal = QStringLiteral("Il faut au moins un gérant actif.");
            return true;
        }
    }
    Records::UserData changed = *user;
    changed.active = active;
    if (!Records::saveUser(db, &changed, error))
        return false;
    *user = changed;
    return true;
}

bool setUserPassword(const QSqlDatabase &db, Records::UserData *user, const QString &password,
                     QString *refusal, QString *error)
{
    refusal->clear();
    Records::UserData changed = *user;
    // The new hash goes into the copy, so a refusal or a failed save leaves *user unchanged.
    if (passwordRefused(password, &changed.passwordHash, refusal))
        return true;
    if (!Records::saveUser(db, &changed, error))
        return false;
    *user = changed;
    return true;
}

} // namespace UserAccounts
