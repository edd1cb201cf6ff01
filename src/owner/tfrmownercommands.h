#pragma once

#include "widgets/screencommands.h"

// The owner's screens for the registry: the dashboard, the alerts, a car's upkeep.
namespace OwnerCommands
{

void add(ScreenCommandMap *commands);

} // namespace OwnerCommands
