#pragma once

#include "archiveprogress.h"

#include <QString>
#include <QVector>

struct zip;

// The first step of a restore: a backup archive unpacked into an emptied work directory, so
// that no file of an earlier run is ever taken for part of it. The archive is refused before
// anything is written when an entry name is not a plain file name, is given twice, or the
// content would unpack beyond RestoreArchive's bounds; the engine's companion files are never
// unpacked. The work directory is emptied again when this goes. Failures are said in French,
// and nothing outside the work directory has changed then.
class ArchiveUnpack
{
public:
    ArchiveUnpack(const QString &archivePath, const QString &workDir);
    ~ArchiveUnpack();
    ArchiveUnpack(const ArchiveUnpack &) = delete;
    ArchiveUnpack &operator=(const ArchiveUnpack &) = delete;

    // Empties the work directory (it exists), opens the archive and checks its entries.
    bool open(QString *error);
    // Writes the entries into the work directory; progress counts their unpacked bytes.
    bool unpack(const ArchiveProgress &progress, QString *error);

private:
    struct Entry {
        quint64 index = 0;
        QString name;
        qint64 size = 0;
    };
    // Why an entry could not be unpacked: the disk's fault (full, read-only) or the archive's.
    struct ExtractFailure {
        bool disk = false;
        QString text;
    };

    bool listEntries(QString *error);
    bool extractEntry(const Entry &entry, const ArchiveProgress &progress, ExtractFailure *failure);

    QString m_archivePath;
    QString m_workDir;
    zip *m_archive = nullptr;
    bool m_workDirEmptied = false;
    QVector<Entry> m_entries;
};
