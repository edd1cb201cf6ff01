#pragma once

#include <QString>

#include <optional>

// Who may do what at the counter. Without users (no role) the program keeps its behaviour of
// before: everything is allowed.
namespace Rights
{

enum class Role { Gerant, Agent };

// The commands an Agent may not run; everything not listed here is open to both roles.
enum class Command {
    Users,
    CompanyParameters,
    Restore,
    CheckAndReindex,
    Dashboard,
};

bool allowed(std::optional<Role> role, Command command);
// Why the command is refused, for a tooltip or a refusal box ("Réservé au gérant.").
QString refusal(Command command);

// The name a role bears on screen ("Gérant", "Agent"), and its one-letter stored code.
QString roleName(Role role);
QString roleCode(Role role);
std::optional<Role> roleFromCode(const QString &code);

} // namespace Rights
