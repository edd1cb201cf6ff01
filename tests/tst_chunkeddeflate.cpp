/*
 * Checks that ChunkedDeflate::deflateFile turns a file into one raw deflate stream that inflates
 * back to the same bytes. It runs with one or more threads and at sizes on either side of a chunk
 * boundary. Its Result must give the whole file's size, compressed size and CRC, and the progress
 * callback must add up to the file size. It also checks that compressedSource lets libzip store
 * that stream as an entry's deflated data unchanged, and that a backup and restore of a table
 * large enough to be chunked keeps every row. Every slot works inside m_home, and initTestCase
 * points XDG_DATA_HOME there before any other slot runs.
 */
#include "maintenance/backuparchive.h"
#include "maintenance/chunkeddeflate.h"
#include "maintenance/restorearchive.h"
#include "store/rentdb.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <zip.h>
#include <zlib.h>

using namespace Fixtures;

namespace
{

// Text that repeats at long distances (so a chunk deflated without the bytes before it would
// lose ratio) mixed with runs that hardly compress.
QByteArray sampleBytes(qint64 size)
{
    // The fixed seed gives the same bytes on every run, so the ratio check below compares like
    // with like across runs and rows.
    QRandomGenerator random(7);
    QByteArray phrases;
    // 400 numbered phrases form the pool that later slices repeat from, often far apart in the
    // output.
    for (int i = 0; i < 400; ++i)
        phrases += QByteArray::number(random.bounded(100000)) + " ALGER VOITURE CONTRAT ";
    QByteArray bytes;
    while (bytes.size() < size) {
        // About one step in four appends 64 random bytes, which hardly compress.
        if (random.bounded(4) == 0) {
            for (int i = 0; i < 64; ++i)
                bytes += char(random.bounded(256));
        } else {
            // Starts are at most phrases.size() - 301 and slices are at most 299 bytes long, so a
            // slice is never cut short by the end of the pool.
            const int from = random.bounded(phrases.size() - 300);
            bytes += phrases.mid(from, 100 + random.bounded(200));
        }
    }
    // The last append can overshoot by up to 299 bytes; truncating gives the exact size asked for.
    // For example, size 1 keeps one byte of the first append, and size 0 skips the loop entirely.
    bytes.truncate(int(size));
    return bytes;
}

QByteArray inflateRaw(const QByteArray &raw, bool *complete)
{
    z_stream stream{};
    // Window bits of -15 select raw deflate with no zlib header or trailer, the same form as a zip
    // entry's data.
    inflateInit2(&stream, -15);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    // The loop repeats while inflate returns Z_OK. It stops on Z_STREAM_END, on Z_BUF_ERROR when
    // the input runs out before a final block, or on a data error.
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - stream.avail_out));
    }
    *complete = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

qint64 singleStreamSize(const QByteArray &bytes)
{
    z_stream stream{};
    // Level 9, raw, memLevel 8: one unchunked stream serves as the baseline ratio.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that a single Z_FINISH call can finish the whole stream.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const qint64 size = qint64(stream.total_out);
    deflateEnd(&stream);
    return size;
}

} // namespace

class TestChunkedDeflate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Runs once before every other slot, so any trash the code under test uses lands under m_home.
    void initTestCase()
    {
        // The desktop trash of these tests lives in a temporary directory.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("share"))));
    }

    // The chunks laid end to end inflate to the file, with the whole file's CRC and sizes,
    // whatever the number of threads and however the size falls against the chunks; the
    // ratio stays that of one stream.
    void roundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("threads");
        const qint64 chunk = 64 * 1024;
        // The rows probe the 65536-byte chunk edge: 0, 1, 65535, 65536 and 65537 bytes, then 37 *
        // 65536 + 123 = 2424955 bytes (38 chunks, the last one 123 bytes) at 1, 2 and 5 threads.
        QTest::newRow("empty") << qint64(0) << 2;
        QTest::newRow("one byte") << qint64(1) << 2;
        QTest::newRow("a chunk less one") << chunk - 1 << 2;
        QTest::newRow("one chunk") << chunk << 2;
        QTest::newRow("one chunk and one byte") << chunk + 1 << 2;
        QTest::newRow("many chunks, one thread") << 37 * chunk + 123 << 1;
        QTest::newRow("many chunks, two threads") << 37 * chunk + 123 << 2;
        QTest::newRow("many chunks, five threads") << 37 * chunk + 123 << 5;
    }
    void roundTrip()
    {
        QFETCH(qint64, size);
        QFETCH(int, threads);
        const QByteArray bytes = sampleBytes(size);
        const QString source = m_home.filePath(QStringLiteral("source"));
        const QString raw = m_home.filePath(QStringLiteral("source.deflate"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        // These are atomics because the consumed callback may be called from worker threads when
        // threads > 1.
        std::atomic<qint64> consumed{0};
        std::atomic<qint64> largestStep{0};
        ChunkedDeflate::Options options;
        options.chunkSize = 64 * 1024;
        options.threads = threads;
        options.consumed = [&](qint64 n) {
            consumed += n;
            if (n > largestStep)
                largestStep = n;
        };
        ChunkedDeflate::Result result;
        QString error;
        QVERIFY2(ChunkedDeflate::deflateFile(source, raw, options, &result, &error), qPrintable(error));
        const QByteArray compressed = readFile(raw);
        QCOMPARE(result.size, size);
        QCOMPARE(result.compressedSize, qint64(compressed.size()));
        QCOMPARE(result.crc,
                 quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), size_t(size))));
        // The progress steps must add up to exactly the file size, with nothing counted twice or
        // missed.
        QCOMPARE(consumed.load(), size);
        bool complete = false;
        QCOMPARE(inflateRaw(compressed, &complete), bytes);
        QVERIFY(complete);
        // Each chunk costs a flush marker and a fresh block, nothing more.
        const qint64 chunks = size / options.chunkSize + 1;
        // The allowance is 1% above one stream plus 32 bytes per chunk. For the 38-chunk rows that
        // is 1216 bytes on top of the 1%.
        QVERIFY2(result.compressedSize <= singleStreamSize(bytes) * 101 / 100 + chunks * 32,
                 qPrintable(QStringLiteral("%1 bytes against %2 in one stream")
                                .arg(result.compressedSize)
                                .arg(singleStreamSize(bytes))));
    }

    // A stream handed to libzip as compressed data is stored as it is, readable with its CRC
    // checked by libzip and by unzip.
    void archivedAsCompressed()
    {
        // 307217 bytes make four full 64 KiB chunks plus a final 45073-byte chunk.
        const QByteArray bytes = sampleBytes(300 * 1024 + 17);
        const QString source = m_home.filePath(QStringLiteral("entry.bin"));
        const QString raw = m_home.filePath(QStringLiteral("entry.deflate"));
        const QString archivePath = m_home.filePath(QStringLiteral("archive.zip"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ChunkedDeflate::Options options;
        options.chunkSize = 64 * 1024;
        ChunkedDeflate::Result result;
        QString error;
        QVERIFY2(ChunkedDeflate::deflateFile(source, raw, options, &result, &error), qPrintable(error));

        int code = 0;
        zip_t *archive =
            zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        QVERIFY(archive);
        // The source is built from the raw file together with result, which carries the CRC and
        // sizes that libzip needs for data it does not compress itself.
        zip_source_t *entry = ChunkedDeflate::compressedSource(archive, raw, result);
        QVERIFY(entry);
        const zip_int64_t index = zip_file_add(archive, "ENTRY.BIN", entry, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        // The entry is marked deflate level 9. The comp_size check below shows the given stream
        // was stored as it was, not compressed again.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
        QVERIFY2(zip_close(archive) == 0, zip_strerror(archive));

        archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
        QVERIFY(archive);
        zip_stat_t st;
        QCOMPARE(zip_stat(archive, "ENTRY.BIN", 0, &st), 0);
        QCOMPARE(int(st.comp_method), int(ZIP_CM_DEFLATE));
        QCOMPARE(qint64(st.comp_size), result.compressedSize);
        zip_file_t *entryFile = zip_fopen(archive, "ENTRY.BIN", 0);
        QVERIFY(entryFile);
        // The buffer is 10 bytes larger than expected, so an entry that read back longer than the
        // file would show up in the comparison.
        QByteArray read(bytes.size() + 10, '\0');
        const zip_int64_t n = zip_fread(entryFile, read.data(), zip_uint64_t(read.size()));
        zip_fclose(entryFile);
        zip_discard(archive);
        QCOMPARE(read.left(int(n)), bytes);
        // unzip -tq checks every entry's CRC and exits with 0 only if all pass. The unzip program
        // must be on the PATH.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), archivePath}), 0);
    }

    // A table large enough to be deflated in chunks is archived readable by unzip and taken
    // back by the restore with every row.
    void largeTableBackedUpAndRestored()
    {
        TestDatabase db;
        fillTables(db.db(), 5);
        QSqlQuery q(db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO FCTR (NumCTR, NB) VALUES (?, ?)")));
        db.db().transaction();
        QRandomGenerator random(3);
        // 12000 rows of 200–399 sample bytes each, base64-encoded, make FCTR.DB large; the check
        // at 216 confirms its size.
        for (int i = 0; i < 12000; ++i) {
            q.addBindValue(QStringLiteral("%1").arg(100000 + i));
            q.addBindValue(QString::fromLatin1(sampleBytes(200 + random.bounded(200)).toBase64()));
            QVERIFY(q.exec());
        }
        QVERIFY(db.db().commit());
        const QString data = db.context().dataDir();
        // Without a file larger than three default chunks, the backup would not go through chunked
        // deflation at all.
        QVERIFY(QFileInfo(data + QStringLiteral("FCTR.DB")).size() > 3 * ChunkedDeflate::DefaultChunkSize);
        const QMap<QString, QStringList> before = dumpTables(data);

        QTemporaryDir target;
        const QString archive = QDir(target.path()).filePath(QStringLiteral("Kalvis.zip"));
        QString error;
        QVERIFY2(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error),
                 qPrintable(error));
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);

        // Emptying FCTR means only the restore can bring the rows back for the comparison with
        // before.
        db.exec(QStringLiteral("DELETE FROM FCTR"));
        RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"), data,
                                        db.context().tempDir()};
        QVERIFY2(RestoreArchive::restore(options, {}, nullptr, &error), qPrintable(error));
        RentDb::close();
        QCOMPARE(dumpTables(data), before);
    }
};

QTEST_MAIN(TestChunkedDeflate)
#include "tst_chunkeddeflate.moc"
