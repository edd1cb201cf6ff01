/*
 * Looks up and opens subsystem screens by enum command, without subsystems including each other's
 * screens. One function-local map holds the openers that the shell hands over once through
 * installScreenCommands; openScreen runs the one found for a command. A fixed table gives the menu
 * action name of each command that has a menu entry, and a separate array lists those commands in
 * menu order.
 */
#include "screencommands.h"

namespace
{

struct CommandName {
    ScreenCommand command;
    const char *actionName;
};

// Only menu commands appear here, so screenCommandActionName returns an empty string for
// ReserveCar, TechSheet, NewClient, ContractCar and the other Open commands.
constexpr CommandName commandNames[] = {
    {ScreenCommand::Client, "mnClient"},
    {ScreenCommand::Cars, "mnCars"},
    {ScreenCommand::Depense, "mnDepense"},
    {ScreenCommand::Wilayas, "Wilayas1"},
    {ScreenCommand::Reserve, "mnReserve"},
    {ScreenCommand::ListReserve, "mnListReserve"},
    {ScreenCommand::Contrat, "mnContrat"},
    {ScreenCommand::ViewReserve, "mnViewReserve"},
    {ScreenCommand::Planning, "mnPlanning"},
    {ScreenCommand::Save, "mnSave"},
    {ScreenCommand::Restore, "mnRestore"},
    {ScreenCommand::Reindex, "mnReindex"},
    {ScreenCommand::Reindexation, "mnReindexation"},
    {ScreenCommand::FreeCars, "mnDispo"},
    {ScreenCommand::Dashboard, "mnDashboard"},
    {ScreenCommand::Alerts, "mnAlerts"},
};

// A function-local static, so it is built on first use and shared by installScreenCommands and
// openScreen.
ScreenCommandMap &installedCommands()
{
    static ScreenCommandMap commands;
    return commands;
}

} // namespace

void installScreenCommands(ScreenCommandMap commands)
{
    // Replaces the whole map: a second install drops every command of the first.
    installedCommands() = std::move(commands);
}

ScreenResult openScreen(ScreenCommand command, QWidget *parent, const ScreenArgs &args)
{
    const auto found = installedCommands().find(command);
    // An entry holding an empty ScreenCommandFn counts as not installed, the same as a missing
    // key.
    if (found != installedCommands().end() && found->second)
        return found->second(parent, args);
    return {};
}

QString screenCommandActionName(ScreenCommand command)
{
    for (const CommandName &entry : commandNames)
        if (entry.command == command)
            return QLatin1String(entry.actionName);
    return QString();
}

const ScreenCommand *allScreenCommands(int *count)
{
    // Menu order, not enum order: FreeCars comes right after Reindexation, before Dashboard. The
    // static array outlives every caller, so the returned pointer stays valid.
    static const ScreenCommand commands[] = {
        ScreenCommand::Client,       ScreenCommand::Cars,        ScreenCommand::Depense,
        ScreenCommand::Wilayas,      ScreenCommand::Reserve,     ScreenCommand::ListReserve,
        ScreenCommand::Contrat,      ScreenCommand::ViewReserve, ScreenCommand::Planning,
        ScreenCommand::Save,         ScreenCommand::Restore,     ScreenCommand::Reindex,
        ScreenCommand::Reindexation, ScreenCommand::FreeCars,    ScreenCommand::Dashboard,
        ScreenCommand::Alerts,
    };
    *count = int(std::size(commands));
    return commands;
}
