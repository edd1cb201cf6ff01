#pragma once

#include "app/tfrmmaincommands.h"

#include <QHash>

// The main-window commands of the screens of this subsystem.
namespace PlanningCommands {
void add(QHash<QString, MainCommands::Command> *commands);
}
