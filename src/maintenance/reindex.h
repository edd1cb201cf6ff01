#pragma once

#include "archiveprogress.h"

#include <QString>
#include <QStringList>

#include <functional>

// Throws away the auxiliary files of the described tables and has the structure check and
// the engine rebuild what the tables need. The table file, its memo file (".MB") and the
// engine's own companions (journal, write-ahead log) are never touched.
namespace Reindex
{

// Whether a file found beside a table belongs to the ones re-indexing deletes.
bool isAuxiliaryFile(const QString &fileName, const QString &tableFileName);

// Deletes every auxiliary file of the described tables in directory; progress gets the
// descriptor line reached (1-based) after each table. Returns the lines
// "- " + directory + name for the files that could not be deleted.
QStringList deleteAuxiliaryFiles(const QString &directory,
                                 const std::function<void(int line)> &progress = {});

// Structure check on directory, then the engine rebuilds every index of every table.
// False with the engine's messages when a table could not be checked or rebuilt. On the
// agency server (directory unused): the server's tables checked and brought to their
// description, every key checked to be held once, every table re-indexed by the server.
// On the server a table another counter holds (a save under way, a long transaction) is
// waited for 15 seconds at most; then the work stops with busyMessage.
bool checkAndRebuild(const QString &directory, QString *error);
QString busyMessage(const QString &tableName);

// What one run of "Réindexation" or "Contrôle de la base de données" came to; at most one
// of them is set, each stopping the run where it arose.
struct Outcome {
    QString checkError;      // the check before re-indexing: nothing deleted, nothing rebuilt
    QStringList undeletable; // the "- " lines of deleteAuxiliaryFiles: nothing rebuilt
    QString rebuildError;    // the final check and rebuild
};

// The whole command on the calling thread, every connection its own ("RentDB" closed
// meanwhile): the check first when checkFirst, the deletion step (deletion gets the number
// of descriptor lines as its total, the lines passed as they are passed, and its end; on
// the server there is nothing to delete), then the check and rebuild.
Outcome run(const QString &directory, bool checkFirst, const ArchiveProgress &deletion);

// Test seam: called on the working thread once the deletion step has announced its total.
extern std::function<void()> duringDeletion;

} // namespace Reindex
