#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "schema.h"

// The connection "RentDB": one SQLite connection with every table file of the data
// directory attached under its table name, so plain SQL joins across files. The main
// database is a scratch file in the work directory, which makes a commit that spans
// several table files atomic (SQLite's super-journal needs a named main database).
namespace RentDb
{

inline const QString ConnectionName = QStringLiteral("RentDB");

// Opens (or reopens) the connection. On the agency server source (DataSource) it connects to
// the server's database, where every table is reached by its plain name; the directories
// are not used then; a table lacking a column or an index gets it, one that cannot be
// brought to its description (or is held at another counter past the wait) is listed in
// *problems.
// On the local files: opens (or reopens) the connection. Missing table files are not attached (they stay
// missing: queries on them report "no such table"); a file that cannot be attached is
// listed in *problems with the engine's message. False only when the connection itself
// cannot be made.
bool open(const QString &dataDir, const QString &workDir, QStringList *problems, QString *error);
void close();
// What *problems says of a server table another counter held past the structure check's wait.
QString busyTableMessage(const QString &tableName);
// Whether a table file would serve once attached: attaches it to a scratch connection set up
// like "RentDB" and reads its table. *error holds the engine's message otherwise.
bool probeTableFile(const QString &path, const Schema::Table &table, QString *error);
bool isOpen();
QSqlDatabase database();

// Name of the scratch main database inside the work directory.
QString mainFileName();

// Removes the scratch database's super-journals that no commit can need any more: an empty
// one (cut short before it named a journal) and one whose journals are all gone. One that
// still names an existing journal is kept, with that journal, to settle its commit.
void removeStaleSuperJournals(const QString &workDir);

} // namespace RentDb
