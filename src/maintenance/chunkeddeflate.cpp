/*
 * Compresses one file into a single raw deflate stream on several threads and hands the result to
 * libzip as already deflated data. deflateFile maps the source, builds a ChunkQueue and starts
 * worker threads running deflateChunks, which claim chunk indices under the queue's mutex.
 * Meanwhile the calling thread runs writeChunks, which takes the chunks strictly in order, appends
 * each to the target and folds its CRC into the total. The writer's count of written chunks limits
 * how far the workers may run ahead, so only a bounded number of compressed chunks wait in memory.
 * compressedSource then wraps the written file and its Result in a libzip callback source.
 */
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

namespace ChunkedDeflate
{

namespace
{

// Deflate's largest back-reference distance: priming a chunk with this many preceding bytes lets
// its matches reach as far back as one continuous stream could.
constexpr qint64 Window = 32768;
// Progress is told in steps this small, so that one chunk never leaps the bar.
constexpr qint64 Slice = 64 * 1024;

// out holds the compressed bytes until the writer takes them, crc is that of the chunk's
// uncompressed bytes, and done is set under the queue's mutex only when deflating succeeded.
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
    // The stream is reused from this thread's previous chunk, so its state is cleared before the
    // dictionary is set.
    if (deflateReset(&stream) != Z_OK)
        return false;
    if (start > 0) {
        // For the chunk starting at 1 MiB this primes the 32768 bytes from 1 MiB - 32768; the
        // first chunk (start 0) gets no dictionary.
        const qint64 primed = std::min(Window, start);
        if (deflateSetDictionary(&stream, data + start - primed, uInt(primed)) != Z_OK)
            return false;
    }
    // Room for the worst case plus a margin; the loop below still grows the buffer by Slice
    // whenever it fills.
    out->resize(int(deflateBound(&stream, uLong(length)) + 64));
    qint64 used = 0;
    qint64 offset = 0;
    do {
        // An empty file still runs one pass: length 0 gives piece 0 and lastPiece true, so
        // Z_FINISH writes an empty final block, and consumed is not called.
        const qint64 piece = std::min(Slice, length - offset);
        const bool lastPiece = offset + piece == length;
        // Only the chunk's last piece flushes. Z_FINISH ends the whole stream on the file's last
        // chunk, while Z_SYNC_FLUSH ends any other chunk on a byte boundary so the next chunk's
        // output can follow directly.
        const int flush = !lastPiece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        stream.next_in = const_cast<uchar *>(data + start + offset);
        stream.avail_in = uInt(piece);
        for (;;) {
            if (used == out->size())
                out->resize(out->size() + int(Slice));
            stream.next_out = reinterpret_cast<Bytef *>(out->data() + used);
            stream.avail_out = uInt(out->size() - used);
            const int rc = deflate(&stream, flush);
            // next_out is re-pointed each turn because a resize may move out's data; used is
            // recounted from what deflate left free.
            used = out->size() - stream.avail_out;
            if (rc == Z_STREAM_END)
                break;
            // Z_BUF_ERROR only means no progress was possible with the room given; the buffer is
            // grown and deflate called again.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return false;
            // Without Z_FINISH, a call that consumed all input and still left output room has
            // nothing pending. With Z_FINISH the loop ends only on Z_STREAM_END.
            if (stream.avail_in == 0 && stream.avail_out > 0 && flush != Z_FINISH)
                break;
        }
        offset += piece;
        if (consumed && piece > 0)
            consumed(piece);
    } while (offset < length);
    // Trims the buffer to the bytes actually produced.
    out->resize(int(used));
    return true;
}

// The whole source mapped into memory (nothing to map when it is empty).
bool mapSource(QFile *source, const uchar **data, QString *error)
{
    if (!source->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossible de lire ") + source->fileName() + QStringLiteral(" : ") +
                 source->errorString();
        return false;
    }
    const qint64 size = source->size();
    *data = size > 0 ? source->map(0, size) : nullptr;
    if (size > 0 && !*data) {
        *error = QStringLiteral("Impossible de lire ") + source->fileName() + QStringLiteral(" : ") +
                 source->errorString();
        return false;
    }
    return true;
}

// The chunks of one file, shared by the deflating threads and the writer.
struct ChunkQueue {
    // For a 2.5 MiB file and the default 1 MiB chunks there are 3 chunks, so at most 3 threads and
    // ahead 12. chunkSize is raised to at least Slice, an empty file still counts one chunk, and a
    // zero hardware_concurrency is clamped to 1.
    ChunkQueue(const uchar *source, qint64 sourceSize, const Options &options)
        : data(source), size(sourceSize), chunkSize(std::max<qint64>(Slice, options.chunkSize)),
          chunks(int(std::max<qint64>(1, (size + chunkSize - 1) / chunkSize))),
          threads(std::clamp(options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency()),
                             1, chunks)),
          ahead(threads * 4), parts(static_cast<size_t>(chunks))
    {
    }

    // Only the last chunk is shorter: in the 2.5 MiB example, chunk 2 is 0.5 MiB.
    qint64 lengthOf(int k) const { return std::min(chunkSize, size - qint64(k) * chunkSize); }
    // Tells the threads to take no further chunk.
    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Wakes workers blocked on the ahead limit after the writer has returned early, so they
        // can be joined.
        stopped = true;
        changed.notify_all();
    }

    const uchar *data;
    qint64 size;
    qint64 chunkSize;
    int chunks;
    int threads;
    // Chunks done but not written yet are held in memory: the threads stay at most this far ahead.
    int ahead;
    std::vector<Chunk> parts;
    std::mutex mutex;
    std::condition_variable changed;
    // next is the next chunk to claim and written the count the writer has finished; both are read
    // and changed only under mutex.
    int next = 0;
    int written = 0;
    bool failed = false;
    bool stopped = false;
};

// One deflating thread: takes the next chunk while the writer is not too far behind, until
// none is left, one fails or the writer stops.
void deflateChunks(ChunkQueue &queue, const Options &options)
{
    z_stream stream{};
    // Windows bits -15 produce raw deflate with no zlib header or trailer. If init fails, every
    // chunk this thread claims fails and sets failed.
    const bool ready = deflateInit2(&stream, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    for (;;) {
        int k = 0;
        {
            std::unique_lock<std::mutex> lock(queue.mutex);
            // A chunk is claimed only within ahead of the writer: with ahead 12 and written 3,
            // chunks up to 14 may be taken.
            queue.changed.wait(lock, [&] {
                return queue.stopped || queue.failed || queue.next >= queue.chunks ||
                       queue.next < queue.written + queue.ahead;
            });
            if (queue.stopped || queue.failed || queue.next >= queue.chunks)
                break;
            k = queue.next++;
        }
        const qint64 start = qint64(k) * queue.chunkSize;
        const qint64 length = queue.lengthOf(k);
        // Each slot is filled by the one thread that claimed its index; the writer reads it only
        // after seeing done under the mutex.
        Chunk &chunk = queue.parts[size_t(k)];
        const bool ok = ready && deflateChunk(stream, queue.data, start, length, k == queue.chunks - 1,
                                              options.consumed, &chunk.out);
        // Each chunk's CRC is computed on its own from the mapped bytes, outside the lock; the
        // writer combines them in order.
        chunk.crc = quint32(crc32_z(0, queue.data ? queue.data + start : nullptr, size_t(length)));
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (ok)
            chunk.done = true;
        else
            queue.failed = true;
        queue.changed.notify_all();
    }
    if (ready)
        deflateEnd(&stream);
}

// Chunks are written in order as they come, the CRC combined from theirs. Stops at the first
// chunk that fails (queue.failed) or cannot be written (*writeError).
void writeChunks(ChunkQueue &queue, QFile *target, Result *total, QString *writeError)
{
    for (int k = 0; k < queue.chunks; ++k) {
        {
            std::unique_lock<std::mutex> lock(queue.mutex);
            // Waits for chunk k itself, even when later chunks finished first.
            queue.changed.wait(lock, [&] { return queue.failed || queue.parts[size_t(k)].done; });
            if (queue.failed)
                return;
        }
        Chunk &chunk = queue.parts[size_t(k)];
        const qint64 length = queue.lengthOf(k);
        if (target->write(chunk.out) != chunk.out.size()) {
            *writeError = QStringLiteral("Erreur d'écriture sur le disque : ") + target->fileName() +
                          QStringLiteral(" (") + target->errorString() + QLatin1Char(')');
            return;
        }
        // crc32_combine joins the CRC of all earlier bytes with this chunk's CRC, given its
        // length, yielding the whole file's CRC without a second read.
        total->crc = quint32(crc32_combine(total->crc, chunk.crc, z_off_t(length)));
        total->size += length;
        total->compressedSize += chunk.out.size();
        // Frees the chunk's buffer as soon as it is on disk.
        chunk.out = QByteArray();
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Raising written lets the waiting workers claim further chunks.
        queue.written = k + 1;
        queue.changed.notify_all();
    }
}

struct CompressedFile {
    QFile file;
    Result result;
    zip_error_t error;
};

// Serves the written raw deflate file as it is, while the stat answer carries the deflate method
// together with the precomputed sizes and CRC.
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
        // FREE is the last command on the source, so the CompressedFile it owns is deleted here.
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

} // namespace

bool deflateFile(const QString &sourcePath, const QString &targetPath, const Options &options, Result *result,
                 QString *error)
{
    QFile source(sourcePath);
    const uchar *data = nullptr;
    if (!mapSource(&source, &data, error))
        return false;
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("Impossible de créer ") + targetPath + QStringLiteral(" : ") +
                 target.errorString();
        return false;
    }
    // Removes the partial target on every early return; it is dismissed only after a successful
    // flush.
    auto removeTarget = qScopeGuard([&] {
        target.close();
        QFile::remove(targetPath);
    });

    ChunkQueue queue(data, source.size(), options);
    std::vector<std::thread> pool;
    for (int t = 0; t < queue.threads; ++t)
        pool.emplace_back([&] { deflateChunks(queue, options); });
    Result total;
    QString writeError;
    writeChunks(queue, &target, &total, &writeError);
    // Must come before the joins: after a write error, workers waiting on the ahead limit would
    // otherwise never wake.
    queue.stop();
    for (std::thread &thread : pool)
        thread.join();
    // Checked first because a failed chunk makes the writer return without setting writeError.
    if (queue.failed) {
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
    // Ownership passes to the source, which deletes it on ZIP_SOURCE_FREE; only when creating the
    // source fails is it deleted here.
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
