/*
 * Places each backup made at exit. The weekday's directory under the data directory is created if
 * needed, a slot is picked in it, and BackupArchive::makeBackup writes the archive there.
 * chooseSlot takes the first slot with no file; once every slot exists, it takes one modified
 * before slot 0.
 */
#include "autobackup.h"

#include "backuparchive.h"
#include "core/sharedvalues.h"

#include <QDir>
#include <QFileInfo>

namespace AutoBackup
{

QString directoryFor(const QString &dataDir, const QDate &day)
{
    // Qt counts Monday as 1 and Sunday as 7; the day names start on Sunday.
    const int sundayFirst = day.dayOfWeek() % 7 + 1;
    QString dir = dataDir;
    // A slash is appended only when missing, so "data" and "data/" both give "data/<day>/".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + Shared::dayName(sundayFirst) + QLatin1Char('/');
}

QString slotFileName(int slot)
{
    return QStringLiteral("Kalvis_%1.zip").arg(slot);
}

int chooseSlot(const QString &directory)
{
    const QDir dir(directory);
    for (int slot = 0; slot < SlotCount; ++slot)
        if (!QFileInfo::exists(dir.filePath(slotFileName(slot))))
            return slot;
    // Every slot exists here, so the first slot modified before slot 0 is chosen, or slot 0 if
    // none is. For example, slot 0 written Tuesday and slot 1 written Monday gives slot 1.
    const QDateTime first = QFileInfo(dir.filePath(slotFileName(0))).lastModified();
    for (int slot = 1; slot < SlotCount; ++slot)
        if (QFileInfo(dir.filePath(slotFileName(slot))).lastModified() < first)
            return slot;
    return 0;
}

bool run(const QString &dataDir, const QString &workDir, const QDate &day, const ArchiveProgress &progress,
         QString *archivePath, QString *error, QStringList *damaged)
{
    const QString directory = directoryFor(dataDir, day);
    if (!QDir().mkpath(directory)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + directory + QLatin1Char('\n');
        return false;
    }
    const QString path = QDir(directory).filePath(slotFileName(chooseSlot(directory)));
    // The path is reported before the write, so the caller has it even when the backup fails.
    if (archivePath)
        *archivePath = path;
    return BackupArchive::makeBackup(dataDir, workDir, path, progress, error, damaged);
}

} // namespace AutoBackup
