#pragma once

#include "widgets/screencommands.h"

// The commands of the screens of this subsystem.
namespace ReportsCommands
{
void add(ScreenCommandMap *commands);
}
