#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

// The main-window commands that open a screen of a subsystem. Each subsystem registers the
// commands it has built; the main window enables the menu entries and tool-bar buttons of
// the registered ones. Keyed on this enum, so a misspelt command does not compile.
enum class ScreenCommand {
    Client,
    Cars,
    Depense,
    Wilayas,
    Reserve,
    ListReserve,
    Contrat,
    ViewReserve,
    Planning,
    Save,
    Restore,
    Reindex,
    Reindexation,
};

using ScreenCommandFn = std::function<void(QWidget *parent)>;
using ScreenCommandMap = std::map<ScreenCommand, ScreenCommandFn>;

// The object name of the command's menu action ("mnClient"); its handler is that name
// followed by "Click".
QString screenCommandActionName(ScreenCommand command);
// Every command, in menu order.
const ScreenCommand *allScreenCommands(int *count);
