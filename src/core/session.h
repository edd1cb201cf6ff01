#pragma once

#include "rights.h"

#include <QString>

#include <optional>

// Who is working at the counter for this run: nobody while the installation has no users.
// Kept in core so that every screen can ask for its rights without reaching the shell.
namespace Session
{

struct User {
    QString code;
    QString name;
    Rights::Role role = Rights::Role::Agent;
};

std::optional<User> current();
void open(const User &user);
void close();

// The current user's role; none without users.
std::optional<Rights::Role> role();
bool allows(Rights::Command command);

} // namespace Session
