#pragma once

#include "archiveprogress.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The backup archive: which files of the data directory make it up and how it is written.
namespace BackupArchive
{

inline const QString ArchiveName = QStringLiteral("Kalvis.zip");

// One file of a described table found in the data directory.
struct SourceFile {
    QString fileName; // bare name, the name of the archive entry
    QString path;
    bool isTableFile = false; // the database file itself, archived from a snapshot
    int table = -1;           // index of its table in the descriptor
};

// "FREF.*", "FDEP.*", ... in descriptor order: the files of every described table.
QStringList filePatterns();
// SQLite's own companions of a database file (rollback journal, write-ahead log, shared memory).
bool isEngineFile(const QString &fileName);
// Already compressed kinds stored as they are.
bool isStoredUncompressed(const QString &fileName);
// The files the patterns find in dataDir, the engine's companions left out.
QVector<SourceFile> sourceFiles(const QString &dataDir);

// Consistent copy of a database file taken through the engine (never a raw copy of a
// file that may be mid-write). The source is opened by this call; target is replaced.
// *sourceDamaged tells a failure caused by the source file itself (not a database, damaged).
// copied, when given, receives each further amount of bytes copied.
bool snapshotDatabase(const QString &sourcePath, const QString &targetPath, QString *error,
                      bool *sourceDamaged = nullptr, const std::function<void(qint64 bytes)> &copied = {});

// Writes a new ZIP archive at archivePath (a file of that name is replaced only once the new
// archive is complete) holding the files
// of every described table of dataDir, table files taken from snapshots made in workDir.
// A table whose snapshot fails the restore's check is left out (with the files of its
// table) and its file name added to *damaged: the sound tables are always archived.
bool writeArchive(const QString &dataDir, const QString &workDir, const QString &archivePath,
                  const ArchiveProgress &progress, QString *error, QStringList *damaged = nullptr);

// Makes a backup archive at archivePath safely: written under a temporary name first, then
// the earlier archive goes to the trash and the new one takes its name. On failure the
// earlier archive is left where it was and *error holds a French message. Tables left out
// as damaged are named in *damaged (the backup still succeeds).
bool makeBackup(const QString &dataDir, const QString &workDir, const QString &archivePath,
                const ArchiveProgress &progress, QString *error, QStringList *damaged = nullptr);

// Test seam: called just before the new archive takes the archive's name; false stops the
// backup there as a kill would, leaving every file as it is at that moment.
extern std::function<bool()> faultBeforeFinalRename;
// Test seam: called before each attempt at writing the archive (1, then 2 for the one more
// attempt); false makes that attempt fail as a write error would.
extern std::function<bool(int attempt)> faultBeforeWrite;

// The folders backups were last written to, newest first, kept in the installation settings
// (settingsFile) so that a start after a killed backup finds what it left there.
constexpr int RememberedFolders = 10;
void rememberFolder(const QString &settingsFile, const QString &folder);
QStringList rememberedFolders(const QString &settingsFile);
// What a killed backup leaves in a folder and nothing else: the archive library's temporary
// files beside the archives ("Kalvis*.zip.part.*") and the trash's staging folders
// (".Kalvis*.zip.corbeille"). A complete ".part" stays: it may be the only whole archive.
// With a valid settledBefore, what was touched after it stays too: a folder the user chose may
// be shared, and another counter's backup may be writing there right now.
void removeKilledWork(const QString &folder, const QDateTime &settledBefore = {});
// How long a work file in a folder the user chose must have stayed unchanged to be a leftover.
constexpr int SettledSeconds = 15 * 60;

// The warning shown after a backup that left damaged tables out.
QString damagedTablesWarning(const QStringList &damaged);

} // namespace BackupArchive
