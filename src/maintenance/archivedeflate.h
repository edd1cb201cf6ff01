#pragma once

#include "archiveprogress.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// The deflate step of a backup: each file deflated at level 9 (kinds already compressed are
// stored) into a single-entry part archive of its own, by workers on every core at once, a
// large file in chunks on every core as well; the archive is then assembled from the parts,
// their data copied still compressed. The bar follows the bytes the workers read, in small
// steps, its notices sent on the thread that runs the workers.
class ArchiveDeflate
{
public:
    ArchiveDeflate(const ArchiveProgress &progress, qint64 totalBytes);
    ~ArchiveDeflate();
    ArchiveDeflate(const ArchiveDeflate &) = delete;
    ArchiveDeflate &operator=(const ArchiveDeflate &) = delete;

    // Runs work(i) for each i of order, taken in that order by workers on every core at once;
    // returns when all are done.
    void onEveryCore(const QVector<int> &order, const std::function<void(int)> &work);
    // From a worker: bytes read for the archive outside any deflate (a snapshot's copy).
    void addRead(qint64 bytes);
    // From a worker: the file at path written, as the entry name dated modified, into a new
    // part archive at partPath. False with *error saying why.
    bool deflateToPart(const QString &name, const QString &path, const QDateTime &modified,
                       const QString &partPath, QString *error);
    // The bar to the whole size, once the archive is complete.
    void finish();

private:
    struct Counters;
    std::unique_ptr<Counters> m_counters;
};
