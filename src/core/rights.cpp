/*
 * Maps roles to their display names and stored codes, and decides command access.
 */
#include "rights.h"

namespace Rights
{

bool allowed(std::optional<Role> role, Command)
{
    // The command is not looked at: no role or Gerant allows everything, while Agent is refused
    // every listed Command.
    return !role || *role == Role::Gerant;
}

QString refusal(Command)
{
    return QStringLiteral("Réservé au gérant.");
}

QString roleName(Role role)
{
    return role == Role::Gerant ? QStringLiteral("Gérant") : QStringLiteral("Agent");
}

QString roleCode(Role role)
{
    return role == Role::Gerant ? QStringLiteral("G") : QStringLiteral("A");
}

std::optional<Role> roleFromCode(const QString &code)
{
    if (code == QLatin1String("G"))
        return Role::Gerant;
    if (code == QLatin1String("A"))
        return Role::Agent;
    return std::nullopt;
}

} // namespace Rights
