#pragma once

#include "widgets/screencommands.h"

// The main-window commands of the screens of this subsystem.
namespace RentalsCommands
{
void add(ScreenCommandMap *commands);
}
