#pragma once

#include "archiveprogress.h"

#include <QString>
#include <QStringList>

#include <functional>

// Puts the table files of a backup archive back into the data directory. Nothing in the
// data directory changes unless every entry name is a plain file name, the archive unpacks
// within a sane size and every table file in it is a sound database holding its table; the
// files are then swapped in by rename, and a failure part-way puts every old file back.
namespace RestoreArchive
{

// Beyond either bound an archive is refused as a decompression bomb. The ratio only counts
// above a size that is harmless to unpack, so that a small backup of nearly empty tables
// (which compresses very well) is always taken back.
constexpr qint64 MaxUnpackedBytes = qint64(4) << 30;
constexpr qint64 MaxExpansionRatio = 100;
constexpr qint64 HarmlessUnpackedBytes = qint64(64) << 20;

// A plain file name: no directory part, no "." or "..", no character a file name cannot hold.
bool isPlainFileName(const QString &name);
// "FCTR.DB" gives "FCTR.": the name cut after its last ".".
QString stemOf(const QString &fileName);

struct Options {
    QString archivePath;
    QString workDir; // emptied, then used for the extraction
    QString dataDir;
    QString connectionWorkDir; // where "RentDB" keeps its scratch database when it is reopened
    // Asked (Yes/No) when some table files of the archive are refused and others are sound;
    // the prompt's question when unset.
    std::function<bool(const QString &question)> confirmPartial;
};

// True when the restore went through, or when the archive held no table file. On failure
// *error holds a French message for the user; it stays empty when the user chose not to
// restore the sound tables of an archive holding refused ones (then nothing changed).
bool restore(const Options &options, const ArchiveProgress &progress, QStringList *restored, QString *error);

// A restore killed while it swapped the table files is finished (every table of the archive
// in place) or, when a file cannot be placed, undone (every earlier table back); the
// staging files are then cleared. True when there was nothing to do or it went through, with
// a French notice in *message when it had to be undone; false with the error in *message.
// Runs before the connection opens.
bool finishInterrupted(const QString &dataDir, QString *message);

// Staging folders that no journal names, left by a restore killed before its journal was
// written or after it was removed: they hold the new files not yet swapped in or the earlier
// files already replaced. Removed once every table they hold is whole in the data directory
// (the archive's check); otherwise kept, false with a French message naming those tables.
bool removeLeftoverStaging(const QString &dataDir, QString *error);

// Test seam: called after each table file is swapped in; false stops the restore there as a
// kill would.
extern std::function<bool()> faultBetweenRenames;
// Test seam: called once the archive is unpacked, before its tables are checked.
extern std::function<void()> afterUnpacking;

} // namespace RestoreArchive
