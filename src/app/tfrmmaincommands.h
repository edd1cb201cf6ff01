#pragma once

#include <QString>

#include <functional>

class QWidget;

// The commands of the main window that open a screen of another subsystem, by handler name
// ("mnClientClick"). A handler without a command here has no screen yet: its menu entry and
// tool-bar button stay disabled.
namespace MainCommands {

using Command = std::function<void(QWidget *parent)>;

Command screenCommand(const QString &handler);

// The automatic backup at exit: true when the program may close (backup made), false when
// the close must be abandoned. Empty while the automatic backup is not available.
std::function<bool(QWidget *parent)> automaticBackup();

} // namespace MainCommands
