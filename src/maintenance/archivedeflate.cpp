#include "archivedeflate.h"

#include "archiveerrors.h"
#include "backuparchive.h"
#include "chunkeddeflate.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <zip.h>

namespace
{

QString zipMessage(zip_t *archive)
{
    return ArchiveErrors::zipText(zip_get_error(archive));
}

// Bytes read from the files being compressed. libzip's own progress gives every entry the
// same share whatever its size, so a large table sat at the end of a bar that leapt through
// the small ones; counting the bytes read makes the bar move evenly.
class ByteProgress
{
public:
    ByteProgress(const ArchiveProgress &progress, qint64 total)
        : m_progress(progress), m_total(total), m_step(qMax<qint64>(1, total / 1000))
    {
    }
    void add(qint64 bytes)
    {
        m_read = qMin(m_total, m_read + bytes);
        if (m_read - m_reported >= m_step)
            flush();
    }
    // Whatever is left up to the whole size, once the archive is complete.
    void finish()
    {
        m_read = m_total;
        flush();
    }

private:
    void flush()
    {
        m_progress.notifyAdvanced(m_read - m_reported);
        m_reported = m_read;
    }

    const ArchiveProgress &m_progress;
    qint64 m_total;
    qint64 m_step;
    qint64 m_read = 0;
    qint64 m_reported = 0;
};

// Bytes read by the compressing threads, passed to the thread that shows the progress. A
// thread that runs more than a small window ahead of what has been shown waits, so that the
// bar moves in small steps even when the compression outruns the window messages.
class SharedProgress
{
public:
    explicit SharedProgress(qint64 window) : m_window(window) {}

    void add(qint64 bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_read += bytes;
        m_changed.notify_all();
        m_caughtUp.wait(lock, [this] { return m_read - m_shown <= m_window || m_finished; });
    }
    // Waits a little for more bytes; returns those not shown yet and counts them as shown.
    qint64 take(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, wait, [this] { return m_read > m_shown || m_finished; });
        const qint64 fresh = m_read - m_shown;
        m_shown = m_read;
        m_caughtUp.notify_all();
        return fresh;
    }
    void finish()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
        m_caughtUp.notify_all();
    }
    // Ready for another batch of threads, the bytes shown so far kept.
    void restart()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = false;
    }
    bool finished()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_caughtUp;
    qint64 m_window;
    qint64 m_read = 0;
    qint64 m_shown = 0;
    bool m_finished = false;
};

// A file source that counts what libzip reads from it (from any thread).
struct CountingSource {
    zip_source_t *file;
    SharedProgress *read;
    zip_error_t error;
};

zip_int64_t countingSourceCallback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *self = static_cast<CountingSource *>(userdata);
    const auto failed = [self] {
        const zip_error_t *inner = zip_source_error(self->file);
        zip_error_set(&self->error, zip_error_code_zip(inner), zip_error_code_system(inner));
        return zip_int64_t(-1);
    };
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return zip_source_open(self->file) < 0 ? failed() : 0;
    case ZIP_SOURCE_READ: {
        const zip_int64_t n = zip_source_read(self->file, data, length);
        if (n < 0)
            return failed();
        self->read->add(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return zip_source_close(self->file) < 0 ? failed() : 0;
    case ZIP_SOURCE_STAT:
        return zip_source_stat(self->file, static_cast<zip_stat_t *>(data)) < 0
                   ? failed()
                   : zip_int64_t(sizeof(zip_stat_t));
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_source_free(self->file);
        zip_error_fini(&self->error);
        delete self;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_source_t *countingFileSource(zip_t *archive, const QString &path, SharedProgress *read)
{
    zip_source_t *file = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
    if (!file)
        return nullptr;
    auto *self = new CountingSource{file, read, {}};
    zip_error_init(&self->error);
    zip_source_t *counting = zip_source_function(archive, countingSourceCallback, self);
    if (!counting) {
        zip_source_free(file);
        zip_error_fini(&self->error);
        delete self;
    }
    return counting;
}

// From this size a file is deflated in chunks on every core: a large table on one thread was
// the whole backup's critical path.
constexpr qint64 ChunkedFrom = 2 * ChunkedDeflate::DefaultChunkSize;

// The source of one entry of a part archive: a large file already deflated in chunks (its raw
// stream written beside the part), any other read by libzip and deflated on this thread.
zip_source_t *entrySource(zip_t *single, const QString &path, const QString &part, bool stored,
                          SharedProgress *read, QString *error)
{
    if (stored || QFileInfo(path).size() < ChunkedFrom) {
        zip_source_t *source = countingFileSource(single, path, read);
        if (!source)
            *error = zipMessage(single);
        return source;
    }
    ChunkedDeflate::Options options;
    options.consumed = [read](qint64 n) { read->add(n); };
    ChunkedDeflate::Result deflated;
    const QString raw = part + QStringLiteral(".deflate");
    if (!ChunkedDeflate::deflateFile(path, raw, options, &deflated, error))
        return nullptr;
    zip_source_t *source = ChunkedDeflate::compressedSource(single, raw, deflated);
    if (!source)
        *error = zipMessage(single);
    return source;
}

} // namespace

struct ArchiveDeflate::Counters {
    Counters(const ArchiveProgress &progress, qint64 total) : bytes(progress, total), read(total / 400 + 1) {}

    ByteProgress bytes;
    SharedProgress read;
};

ArchiveDeflate::ArchiveDeflate(const ArchiveProgress &progress, qint64 totalBytes)
    : m_counters(std::make_unique<Counters>(progress, totalBytes))
{
}

ArchiveDeflate::~ArchiveDeflate() = default;

void ArchiveDeflate::onEveryCore(const QVector<int> &order, const std::function<void(int)> &work)
{
    SharedProgress &read = m_counters->read;
    std::atomic<int> next{0};
    const int threads = qBound(1, int(std::thread::hardware_concurrency()), qMax(1, int(order.size())));
    std::atomic<int> running{threads};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int k = next.fetch_add(1); k < order.size(); k = next.fetch_add(1))
                work(order.at(k));
            if (--running == 0)
                read.finish();
        });
    while (!read.finished())
        m_counters->bytes.add(read.take(std::chrono::milliseconds(20)));
    for (std::thread &thread : pool)
        thread.join();
    m_counters->bytes.add(read.take(std::chrono::milliseconds(0)));
    read.restart();
}

void ArchiveDeflate::addRead(qint64 bytes)
{
    m_counters->read.add(bytes);
}

bool ArchiveDeflate::deflateToPart(const QString &name, const QString &path, const QDateTime &modified,
                                   const QString &partPath, QString *error)
{
    int openCode = 0;
    zip_t *single = zip_open(QFile::encodeName(partPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openCode);
    if (!single) {
        *error = ArchiveErrors::zipCodeText(openCode);
        return false;
    }
    const bool stored = BackupArchive::isStoredUncompressed(name);
    zip_source_t *source = entrySource(single, path, partPath, stored, &m_counters->read, error);
    auto removeRaw = qScopeGuard([&] { QFile::remove(partPath + QStringLiteral(".deflate")); });
    if (!source) {
        zip_discard(single);
        return false;
    }
    const zip_int64_t index = zip_file_add(single, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        *error = zipMessage(single);
        zip_discard(single);
        return false;
    }
    zip_set_file_compression(single, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             stored ? 0 : 9);
    zip_file_set_mtime(single, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
    if (zip_close(single) < 0) {
        *error = zipMessage(single);
        zip_discard(single);
        return false;
    }
    return true;
}

void ArchiveDeflate::finish()
{
    m_counters->bytes.finish();
}
