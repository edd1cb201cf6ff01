#include "tfrmmaintenancecommands.h"

namespace MaintenanceCommands {

void add(QHash<QString, MainCommands::Command> *commands)
{
    Q_UNUSED(commands);
}

} // namespace MaintenanceCommands

namespace MaintenanceCommands {

std::function<bool(QWidget *parent)> automaticBackup()
{
    return {};
}

} // namespace MaintenanceCommands
