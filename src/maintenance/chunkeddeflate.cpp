#include "chunkeddeflate.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace ChunkedDeflate {

namespace {

constexpr qint64 Window = 32768;
// Progress is told in steps this small, so that one chunk never leaps the bar.
constexpr qint64 Slice = 64 * 1024;

struct Chunk {
    QByteArray out;
    quint32 crc = 0;
    bool done = false;
};

// Deflates data[start, start + length) into out, primed with what precedes it; a chunk other
// than the last ends with a sync flush (byte-aligned, stream left open), the last finishes it.
bool deflateChunk(z_stream &stream, const uchar *data, qint64 start, qint64 length, bool last,
                  const std::function<void(qint64)> &consumed, QByteArray *out)
{
    if (deflateReset(&stream) != Z_OK)
        return false;
    if (start > 0) {
        const qint64 primed = std::min(Window, start);
        if (deflateSetDictionary(&stream, data + start - primed, uInt(primed)) != Z_OK)
            return false;
    }
    out->resize(int(deflateBound(&stream, uLong(length)) + 64));
    qint64 used = 0;
    qint64 offset = 0;
    do {
        const qint64 piece = std::min(Slice, length - offset);
        const bool lastPiece = offset + piece == length;
        const int flush = !lastPiece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        stream.next_in = const_cast<uchar *>(data + start + offset);
        stream.avail_in = uInt(piece);
        for (;;) {
            if (used == out->size())
                out->resize(out->size() + int(Slice));
            stream.next_out = reinterpret_cast<Bytef *>(out->data() + used);
            stream.avail_out = uInt(out->size() - used);
            const int rc = deflate(&stream, flush);
            used = out->size() - stream.avail_out;
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return false;
            if (stream.avail_in == 0 && stream.avail_out > 0 && flush != Z_FINISH)
                break;
        }
        offset += piece;
        if (consumed && piece > 0)
            consumed(piece);
    } while (offset < length);
    out->resize(int(used));
    return true;
}

struct CompressedFile {
    QFile file;
    Result result;
    zip_error_t error;
};

zip_int64_t compressedFileCallback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *self = static_cast<CompressedFile *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!self->file.open(QIODevice::ReadOnly)) {
            zip_error_set(&self->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = self->file.read(static_cast<char *>(data), qint64(length));
        if (n < 0) {
            zip_error_set(&self->error, ZIP_ER_READ, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        self->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        stat->size = zip_uint64_t(self->result.size);
        stat->comp_size = zip_uint64_t(self->result.compressedSize);
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = self->result.crc;
        return zip_int64_t(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        delete self;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

bool deflateFile(const QString &sourcePath, const QString &targetPath, const Options &options, Result *result,
                 QString *error)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossible de lire ") + sourcePath + QStringLiteral(" : ") + source.errorString();
        return false;
    }
    const qint64 size = source.size();
    const uchar *data = size > 0 ? source.map(0, size) : nullptr;
    if (size > 0 && !data) {
        *error = QStringLiteral("Impossible de lire ") + sourcePath + QStringLiteral(" : ") + source.errorString();
        return false;
    }
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("Impossible de créer ") + targetPath + QStringLiteral(" : ") + target.errorString();
        return false;
    }
    auto removeTarget = qScopeGuard([&] {
        target.close();
        QFile::remove(targetPath);
    });

    const qint64 chunkSize = std::max<qint64>(Slice, options.chunkSize);
    const int chunks = int(std::max<qint64>(1, (size + chunkSize - 1) / chunkSize));
    const int cores = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    const int threads = std::clamp(cores, 1, chunks);
    // Chunks done but not written yet are held in memory: the threads stay at most this far ahead.
    const int ahead = threads * 4;

    std::vector<Chunk> parts(static_cast<size_t>(chunks));
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int written = 0;
    bool failed = false;
    bool stopped = false;

    const auto work = [&] {
        z_stream stream{};
        const bool ready = deflateInit2(&stream, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            int k = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopped || failed || next >= chunks || next < written + ahead; });
                if (stopped || failed || next >= chunks)
                    break;
                k = next++;
            }
            const qint64 start = qint64(k) * chunkSize;
            const qint64 length = std::min(chunkSize, size - start);
            Chunk &chunk = parts[size_t(k)];
            const bool ok = ready
                && deflateChunk(stream, data, start, length, k == chunks - 1, options.consumed, &chunk.out);
            chunk.crc = quint32(crc32_z(0, data ? data + start : nullptr, size_t(length)));
            std::lock_guard<std::mutex> lock(mutex);
            if (ok)
                chunk.done = true;
            else
                failed = true;
            changed.notify_all();
        }
        if (ready)
            deflateEnd(&stream);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);

    // Chunks are written in order as they come, the CRC combined from theirs.
    Result total;
    QString writeError;
    for (int k = 0; k < chunks; ++k) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return failed || parts[size_t(k)].done; });
            if (failed)
                break;
        }
        Chunk &chunk = parts[size_t(k)];
        const qint64 length = std::min(chunkSize, size - qint64(k) * chunkSize);
        if (target.write(chunk.out) != chunk.out.size()) {
            writeError = QStringLiteral("Erreur d'écriture sur le disque : ") + targetPath + QStringLiteral(" (")
                + target.errorString() + QLatin1Char(')');
            break;
        }
        total.crc = quint32(crc32_combine(total.crc, chunk.crc, z_off_t(length)));
        total.size += length;
        total.compressedSize += chunk.out.size();
        chunk.out = QByteArray();
        std::lock_guard<std::mutex> lock(mutex);
        written = k + 1;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    for (std::thread &thread : pool)
        thread.join();
    if (failed) {
        *error = QStringLiteral("Compression impossible de ") + sourcePath;
        return false;
    }
    if (!writeError.isEmpty()) {
        *error = writeError;
        return false;
    }
    if (!target.flush()) {
        *error = QStringLiteral("Erreur d'écriture sur le disque : ") + targetPath;
        return false;
    }
    removeTarget.dismiss();
    target.close();
    *result = total;
    return true;
}

zip_source *compressedSource(zip *archive, const QString &path, const Result &result)
{
    auto *self = new CompressedFile;
    self->file.setFileName(path);
    self->result = result;
    zip_error_init(&self->error);
    zip_source_t *source = zip_source_function(archive, compressedFileCallback, self);
    if (!source) {
        zip_error_fini(&self->error);
        delete self;
    }
    return source;
}

} // namespace ChunkedDeflate
