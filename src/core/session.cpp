/*
 * Holds the logged-in user in a function-local optional: open replaces it and close clears it.
 * With nobody logged in, role is empty, so allows grants everything.
 */
#include "session.h"

namespace Session
{

namespace
{

std::optional<User> &stored()
{
    static std::optional<User> user;
    return user;
}

} // namespace

std::optional<User> current()
{
    return stored();
}

void open(const User &user)
{
    stored() = user;
}

void close()
{
    stored().reset();
}

std::optional<Rights::Role> role()
{
    if (!stored())
        return std::nullopt;
    return stored()->role;
}

bool allows(Rights::Command command)
{
    return Rights::allowed(role(), command);
}

} // namespace Session
