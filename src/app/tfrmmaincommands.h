#pragma once

#include "widgets/screencommands.h"

#include <QString>

#include <functional>

class QWidget;

// The commands every subsystem registers, gathered for the main window. A command without a
// registration has no screen yet: its menu entry and tool-bar button stay disabled.
namespace MainCommands
{

using Command = ScreenCommandFn;

// Installs every registered command, for the screens that open another subsystem's screen.
void installScreenCommands();

Command screenCommand(ScreenCommand command);
// By handler name ("mnClientClick"): the action's object name followed by "Click".
Command screenCommand(const QString &handler);

// The automatic backup at exit: true when the program may close (backup made), false when
// the close must be abandoned. Empty while the automatic backup is not available.
std::function<bool(QWidget *parent)> automaticBackup();

} // namespace MainCommands
