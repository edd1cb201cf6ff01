#pragma once

#include "widgets/screencommands.h"

class TfrmSaveRestore;

// The main-window commands of the screens of this subsystem.
namespace MaintenanceCommands
{
void add(ScreenCommandMap *commands);

// What the main window sets on the backup screen for "S&auvegarder" and for "Restaurer".
void setSaveMode(TfrmSaveRestore *screen);
void setRestoreMode(TfrmSaveRestore *screen);

// "Réindexation" (checkFirst false) and "Contrôle de la base de données" (checkFirst true)
// on the data directory, "RentDB" closed meanwhile and opened again after. The work runs on a
// worker; the window's thread keeps painting and refuses keys, clicks and closes until it is over.
void reindexDataDir(QWidget *parent, bool checkFirst);
} // namespace MaintenanceCommands

namespace MaintenanceCommands
{
// The automatic backup at exit: true when the close may go on, false (after the error box) when it must be
// abandoned.
std::function<bool(QWidget *parent)> automaticBackup();
} // namespace MaintenanceCommands
