#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Throws away the auxiliary files of the described tables and has the structure check and
// the engine rebuild what the tables need. The table file, its memo file (".MB") and the
// engine's own companions (journal, write-ahead log) are never touched.
namespace Reindex {

// Whether a file found beside a table belongs to the ones re-indexing deletes.
bool isAuxiliaryFile(const QString &fileName, const QString &tableFileName);

// Deletes every auxiliary file of the described tables in directory; progress gets the
// descriptor line reached (1-based) after each table. Returns the lines
// "- " + directory + name for the files that could not be deleted.
QStringList deleteAuxiliaryFiles(const QString &directory, const std::function<void(int line)> &progress = {});

// Structure check on directory, then the engine rebuilds every index of every table.
// False with the engine's messages when a table could not be checked or rebuilt. On the
// agency server (directory unused): the server's tables checked and brought to their
// description, every key checked to be held once, every table re-indexed by the server.
bool checkAndRebuild(const QString &directory, QString *error);

} // namespace Reindex
