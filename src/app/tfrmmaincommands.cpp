/*
 * Gathers the screen commands that each subsystem adds into one map, built once on first use and
 * shared by every function here. installScreenCommands passes that same map to the global
 * installer, and the two screenCommand overloads look commands up in it, by value or by handler
 * name. The automatic backup is forwarded from the maintenance subsystem.
 */
#include "tfrmmaincommands.h"

#include "maintenance/tfrmmaintenancecommands.h"
#include "masters/tfrmmasterscommands.h"
#include "owner/tfrmownercommands.h"
#include "planning/tfrmplanningcommands.h"
#include "rentals/tfrmrentalscommands.h"
#include "reports/tfrmreportscommands.h"

namespace MainCommands
{

namespace
{

const ScreenCommandMap &registeredCommands()
{
    // A function-local static is initialised only once, on first call, and the language makes that
    // step thread-safe; each later call returns the same map.
    static const ScreenCommandMap commands = [] {
        ScreenCommandMap all;
        MastersCommands::add(&all);
        RentalsCommands::add(&all);
        PlanningCommands::add(&all);
        MaintenanceCommands::add(&all);
        ReportsCommands::add(&all);
        OwnerCommands::add(&all);
        return all;
    }();
    return commands;
}

} // namespace

void installScreenCommands()
{
    ::installScreenCommands(registeredCommands());
}

Command screenCommand(ScreenCommand command)
{
    const auto found = registeredCommands().find(command);
    // A command no subsystem registered gives an empty Command rather than failing.
    return found == registeredCommands().end() ? Command() : found->second;
}

Command screenCommand(const QString &handler)
{
    // Linear scan over every known command: for example, an action named "mnClient" matches the
    // handler "mnClientClick". An unknown handler falls through to an empty Command.
    int count = 0;
    const ScreenCommand *commands = allScreenCommands(&count);
    for (int i = 0; i < count; ++i)
        if (screenCommandActionName(commands[i]) + QLatin1String("Click") == handler)
            return screenCommand(commands[i]);
    return Command();
}

std::function<bool(QWidget *parent)> automaticBackup()
{
    return MaintenanceCommands::automaticBackup();
}

} // namespace MainCommands
