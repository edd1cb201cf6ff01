#pragma once

#include "archiveprogress.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The backups made at exit: one directory per weekday under the data directory, ten
// archive slots in each, the oldest replaced once all ten exist.
namespace AutoBackup
{

constexpr int SlotCount = 10;

// dataDir + the weekday's name + "/".
QString directoryFor(const QString &dataDir, const QDate &day);
// "Kalvis_0.zip" ... "Kalvis_9.zip".
QString slotFileName(int slot);
// The slot the next backup in that directory goes to.
int chooseSlot(const QString &directory);

// Makes the day's backup; on failure *error holds the message to show (the close is then abandoned).
// Damaged tables left out of a successful backup are named in *damaged.
bool run(const QString &dataDir, const QString &workDir, const QDate &day, const ArchiveProgress &progress,
         QString *archivePath, QString *error, QStringList *damaged = nullptr);

} // namespace AutoBackup
