#pragma once

#include "app/tfrmmaincommands.h"

#include <QHash>

// The main-window commands of the screens of this subsystem.
namespace MaintenanceCommands {
void add(QHash<QString, MainCommands::Command> *commands);
}

namespace MaintenanceCommands {
// The automatic backup at exit; empty while it is not available.
std::function<bool(QWidget *parent)> automaticBackup();
}
