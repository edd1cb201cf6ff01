#pragma once

#include <QString>

#include <functional>

struct zip;
struct zip_source;

// One file deflated on several threads at once: the file is cut into chunks, each chunk is
// deflated on its own (primed with the 32 KiB before it, so the ratio stays that of one
// stream) and ended on a byte boundary; the chunks laid end to end make one raw deflate
// stream that any inflater reads.
namespace ChunkedDeflate
{

inline constexpr qint64 DefaultChunkSize = 1 << 20;

struct Result {
    qint64 size = 0;           // bytes read
    qint64 compressedSize = 0; // bytes of the raw deflate stream written
    quint32 crc = 0;           // CRC-32 of the bytes read
};

struct Options {
    int level = 9;
    qint64 chunkSize = DefaultChunkSize;
    int threads = 0; // 0: one per core
    // Bytes of the source consumed so far, from any of the threads, in small steps.
    std::function<void(qint64 bytes)> consumed;
};

// Writes the raw deflate stream of sourcePath to targetPath (replaced). On failure *error
// holds a French message and targetPath is removed.
bool deflateFile(const QString &sourcePath, const QString &targetPath, const Options &options, Result *result,
                 QString *error);

// A libzip source that hands the raw deflate stream at path to the archive as already
// compressed data (method deflate, with the sizes and CRC of result), so that libzip copies it
// as it is. Takes ownership of nothing; the file must stay until the archive is closed.
zip_source *compressedSource(zip *archive, const QString &path, const Result &result);

} // namespace ChunkedDeflate
