/*
 * Keeps the users of FUSERS. userRow and userOf map rows to and from UserData, storing the role as
 * a code through Rights. readUsers lists the codes, then loads each row through loadRecord, so
 * every user carries its loaded row; saveUser needs that row to write only while the stored row is
 * unchanged. findUserByName searches that full list in memory, and saveNewUser inserts under the
 * next free code.
 */
#include "userrecords.h"

#include "codes.h"
#include "query.h"
#include "store/newcodes.h"

namespace Records
{

namespace
{

const QString Fusers = QStringLiteral("FUSERS");

Record userRow(const UserData &u)
{
    Record r;
    r.setText(QStringLiteral("Nom"), u.name);
    r.setText(QStringLiteral("Role"), Rights::roleCode(u.role));
    r.setBoolean(QStringLiteral("Actif"), u.active);
    r.setText(QStringLiteral("MotDePasse"), u.passwordHash);
    return r;
}

UserData userOf(const Record &r)
{
    UserData u;
    u.code = r.text(QStringLiteral("Code"));
    u.name = r.text(QStringLiteral("Nom"));
    // An unknown role code gives the narrower rights.
    u.role = Rights::roleFromCode(r.text(QStringLiteral("Role"))).value_or(Rights::Role::Agent);
    u.active = r.boolean(QStringLiteral("Actif"));
    u.passwordHash = r.text(QStringLiteral("MotDePasse"));
    return u;
}

} // namespace

bool hasUsers(const QSqlDatabase &db, bool *any, QString *error)
{
    // The query has no filter, so any row at all counts, whatever its Actif flag.
    return exists(db, QStringLiteral("SELECT CODE FROM FUSERS"), {}, any, error);
}

bool readUsers(const QSqlDatabase &db, QVector<UserData> *users, QString *error)
{
    users->clear();
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT CODE FROM FUSERS ORDER BY CODE"), {}, error))
        return false;
    // All codes are read first and each row is then loaded with its LoadedRow; a row that
    // disappears between the two steps is skipped.
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    for (const QString &code : codes) {
        Record key;
        key.setText(QStringLiteral("Code"), code);
        Record r;
        bool found = false;
        LoadedRow loaded;
        if (!loadRecord(db, Fusers, key, &r, &found, error, &loaded))
            return false;
        if (!found)
            continue;
        UserData u = userOf(r);
        u.loaded = loaded;
        users->append(u);
    }
    // Sorted by name without regard to case, replacing the code order of the query; std::sort
    // gives equal names no fixed order.
    std::sort(users->begin(), users->end(), [](const UserData &a, const UserData &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return true;
}

bool findUserByName(const QSqlDatabase &db, const QString &name, UserData *user, bool *found, QString *error)
{
    *found = false;
    QVector<UserData> users;
    if (!readUsers(db, &users, error))
        return false;
    for (const UserData &u : users) {
        // Both sides are trimmed and compared without case, so " Ali " matches "ali". When names
        // repeat, the first match in sorted order wins.
        if (u.name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            *user = u;
            *found = true;
            return true;
        }
    }
    return true;
}

bool saveNewUser(const QSqlDatabase &db, const UserData &user, QString *code, QString *error)
{
    // userRow carries no Code. insertNewRecord takes the code from NextCodeSource over FUSERS.CODE
    // and reports the stored code in *code.
    return insertNewRecord(db, Fusers, QStringLiteral("Code"), userRow(user),
                           NextCodeSource(db, Fusers, QStringLiteral("CODE"), 3), code, error);
}

bool saveUser(const QSqlDatabase &db, UserData *user, QString *error)
{
    Record r = userRow(*user);
    // The code is the key; saveRecord compares the row against user->loaded before writing.
    r.setText(QStringLiteral("Code"), user->code);
    return saveRecord(db, Fusers, {QStringLiteral("Code")}, r, &user->loaded, error);
}

} // namespace Records
