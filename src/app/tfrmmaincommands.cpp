#include "tfrmmaincommands.h"

#include "maintenance/tfrmmaintenancecommands.h"
#include "masters/tfrmmasterscommands.h"
#include "planning/tfrmplanningcommands.h"
#include "rentals/tfrmrentalscommands.h"

#include <QHash>

namespace MainCommands {

Command screenCommand(const QString &handler)
{
    static const QHash<QString, Command> commands = [] {
        QHash<QString, Command> all;
        MastersCommands::add(&all);
        RentalsCommands::add(&all);
        PlanningCommands::add(&all);
        MaintenanceCommands::add(&all);
        return all;
    }();
    return commands.value(handler);
}

std::function<bool(QWidget *parent)> automaticBackup()
{
    return MaintenanceCommands::automaticBackup();
}

} // namespace MainCommands
