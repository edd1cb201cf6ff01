#pragma once

#include "core/appcontext.h"

// The start-up and exit steps that need no window. Each reports its failures through the prompt.
namespace Startup
{

// Creates the directory when missing; "Impossible de créer le répertoire : " on failure.
bool ensureDirectory(const QString &path);

// Picture, work and data directories in that order; *createdDataDir tells whether the data
// directory was made now (which asks for the database to be created).
bool prepareDirectories(const AppContext &context, bool *createdDataDir);

// The source the installation settings name ([Serveur]) becomes this run's.
void chooseSource(const AppContext &context);

// The tables a start creates: every one in a data directory made now (createdDataDir), else
// those whose files hold no table (a creation cut short by a full disk); then "Création de la
// base de données terminée !". True without a word when there is nothing to create. On error
// the files this creation made are removed (the data directory too when it was made now and
// is empty again), the engine's message is shown in a French box and false returned: the
// start stops rather than open on tables that are not there.
bool createDatabase(const QString &dataDir, bool createdDataDir);
// A data directory of an earlier version lacks the users' table: it is created, empty,
// without a word (no users: the program behaves as that version did). False after the error
// box when it cannot be made.
bool createUsersTable(const QString &dataDir);

// Opens "RentDB" on the source the installation settings name ([Serveur]); on the agency
// server its tables are checked (created in an empty database) first, each failure in a
// French box; a refused password is asked again. Table files that cannot be attached are reported in one
// error box. False (after "Impossible de se connecter à la base de données myDB") when no connection can be
// made.
bool connectDatabase(const AppContext &context);
// How many times a refused password of the source is asked before the program ends.
constexpr int PasswordTries = 3;

// Every read-only file directly in the data directory becomes writable.
void makeDataFilesWritable(const QString &dataDir);

// Our own work files: the work directory's files and the snapshot and unpack folders of a
// killed backup or restore, the archive library's temporary files beside the archives.
// Never one of the engine's files (journals, super-journals) nor the database they go with.
void removeWorkFiles(const AppContext &context);
// A restore killed while it swapped the table files is finished or undone before the tables
// are opened; shows the error box when neither could be done. Staging folders of a restore
// killed outside its swap are removed when the tables in place are whole, else kept and named
// in the error box.
void finishInterruptedRestore(const AppContext &context);

} // namespace Startup
