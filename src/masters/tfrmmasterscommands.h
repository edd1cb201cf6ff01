#pragma once

#include "app/tfrmmaincommands.h"

#include <QHash>

// The main-window commands of the screens of this subsystem.
namespace MastersCommands {
void add(QHash<QString, MainCommands::Command> *commands);
}
