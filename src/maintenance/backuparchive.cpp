#include "backuparchive.h"

#include "archiveerrors.h"
#include "chunkeddeflate.h"
#include "filesync.h"
#include "progressphases.h"
#include "servertables.h"
#include "tablefilecheck.h"
#include "store/schema.h"
#include "store/storageengine.h"
#include "trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>
#include <sqlite3.h>
#include <zip.h>

namespace BackupArchive {

std::function<bool()> faultBeforeFinalRename;
std::function<bool(int attempt)> faultBeforeWrite;

namespace {

const char *const StoredExtensions[] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                        "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};

QString sqliteMessage(sqlite3 *db, int rc)
{
    return db ? ArchiveErrors::sqliteText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)))
              : ArchiveErrors::sqliteText(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

QString zipMessage(zip_t *archive)
{
    return ArchiveErrors::zipText(zip_get_error(archive));
}

// Snapshots left with many free pages are compacted, so that an archive of them never looks
// like a decompression bomb to the restore and never carries deleted data around.
qint64 pragmaValue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

void compactIfSparse(sqlite3 *db)
{
    const qint64 pages = pragmaValue(db, "PRAGMA page_count");
    const qint64 freePages = pragmaValue(db, "PRAGMA freelist_count");
    if (freePages > 16 && freePages * 4 > pages)
        sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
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
        return zip_source_stat(self->file, static_cast<zip_stat_t *>(data)) < 0 ? failed()
                                                                                 : zip_int64_t(sizeof(zip_stat_t));
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_source_free(self->file);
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
zip_source_t *entrySource(zip_t *single, const QString &path, const QString &part, bool stored, SharedProgress *read,
                          QString *error)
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

QStringList filePatterns()
{
    QStringList patterns;
    for (const Schema::Table &table : Schema::tables()) {
        const int dot = table.fileName.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            patterns << table.fileName.left(dot + 1) + QLatin1Char('*');
    }
    return patterns;
}

bool isEngineFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive);
}

bool isStoredUncompressed(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *extension : StoredExtensions)
        if (suffix == QLatin1String(extension))
            return true;
    return false;
}

QVector<SourceFile> sourceFiles(const QString &dataDir)
{
    QVector<SourceFile> files;
    const QDir dir(dataDir);
    const QStringList patterns = filePatterns();
    const QVector<Schema::Table> &tables = Schema::tables();
    for (int i = 0; i < patterns.size(); ++i) {
        const QStringList names = dir.entryList({patterns.at(i)}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : names) {
            if (isEngineFile(name))
                continue;
            SourceFile file;
            file.fileName = name;
            file.path = dir.filePath(name);
            file.isTableFile = i < tables.size() && name == tables.at(i).fileName;
            file.table = i;
            files << file;
        }
    }
    return files;
}

bool snapshotDatabase(const QString &sourcePath, const QString &targetPath, QString *error, bool *sourceDamaged,
                      const std::function<void(qint64 bytes)> &copied)
{
    if (sourceDamaged)
        *sourceDamaged = false;
    const auto damagedCode = [](int code) {
        return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
    };
    QFile::remove(targetPath);
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    auto closeBoth = qScopeGuard([&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
    });
    // Read-write (never create) so that a journal left by a crash is rolled back first.
    int rc = sqlite3_open_v2(sourcePath.toUtf8().constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *error = sqliteMessage(source, rc);
        if (sourceDamaged)
            *sourceDamaged = damagedCode(source ? sqlite3_extended_errcode(source) : rc);
        return false;
    }
    sqlite3_busy_timeout(source, 5000);
    rc = sqlite3_open_v2(targetPath.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *error = sqliteMessage(target, rc);
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        *error = sqliteMessage(target, SQLITE_ERROR);
        return false;
    }
    // In steps of pages rather than at once, so that a large table moves the progress bar too.
    const qint64 pageSize = qMax<qint64>(512, pragmaValue(source, "PRAGMA page_size"));
    const int stepPages = int(qBound(qint64(8), QFileInfo(sourcePath).size() / pageSize / 256, qint64(1024)));
    qint64 pagesReported = 0;
    int attempts = 0;
    do {
        rc = sqlite3_backup_step(backup, copied ? stepPages : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
        if (copied) {
            const qint64 done = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
            if (done > pagesReported)
                copied((done - pagesReported) * pageSize);
            pagesReported = qMax(pagesReported, done);
        }
    } while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++attempts < 200));
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = ArchiveErrors::sqliteText(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (sourceDamaged)
            *sourceDamaged = damagedCode(rc);
        closeBoth.dismiss();
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
        QFile::remove(targetPath);
        return false;
    }
    compactIfSparse(target);
    return true;
}

bool writeArchive(const QString &dataDir, const QString &workDir, const QString &archivePath,
                  const ArchiveProgress &progress, QString *error, QStringList *damaged)
{
    const QString snapshotDir = QDir(workDir).filePath(QStringLiteral("snapshot"));
    QDir(snapshotDir).removeRecursively();
    if (!QDir().mkpath(snapshotDir)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + snapshotDir;
        return false;
    }
    auto cleanSnapshots = qScopeGuard([&] { QDir(snapshotDir).removeRecursively(); });

    struct Entry {
        QString name;
        QString path;
        QDateTime modified;
    };
    const QVector<Schema::Table> &tables = Schema::tables();
    const QVector<SourceFile> files = sourceFiles(dataDir);
    // The bar covers the snapshots as well as the compression, so that it moves from the start;
    // the compression is counted on the sizes of the source files, the snapshots' not known yet.
    qint64 total = 0;
    for (const SourceFile &file : files)
        total += QFileInfo(file.path).size() * (file.isTableFile ? 2 : 1);
    progress.notifyTotal(total);
    ByteProgress bytes(progress, total);
    SharedProgress read(total / 400 + 1);

    QVector<Entry> entries(files.size());
    for (int i = 0; i < files.size(); ++i)
        entries[i] = {files.at(i).fileName, files.at(i).path, QFileInfo(files.at(i).path).lastModified()};
    QVector<QString> parts(files.size());
    QVector<QString> failures(files.size());
    QVector<char> damagedFile(files.size(), 0);

    // Each entry is deflated at level 9 into its own single-entry archive; the entries are then
    // copied into the archive still compressed.
    const auto compressOne = [&](int i) {
        const Entry &entry = entries.at(i);
        const QString part = QDir(snapshotDir).filePath(QStringLiteral("%1.part.zip").arg(i));
        int openCode = 0;
        zip_t *single = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openCode);
        if (!single) {
            failures[i] = entry.name + QStringLiteral(" : ") + ArchiveErrors::zipCodeText(openCode);
            return;
        }
        const bool stored = isStoredUncompressed(entry.name);
        QString message;
        zip_source_t *source = entrySource(single, entry.path, part, stored, &read, &message);
        auto removeRaw = qScopeGuard([&] { QFile::remove(part + QStringLiteral(".deflate")); });
        if (!source) {
            failures[i] = entry.name + QStringLiteral(" : ") + message;
            zip_discard(single);
            return;
        }
        const zip_int64_t index = zip_file_add(single, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            failures[i] = entry.name + QStringLiteral(" : ") + zipMessage(single);
            zip_discard(single);
            return;
        }
        zip_set_file_compression(single, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9);
        zip_file_set_mtime(single, zip_uint64_t(index), time_t(entry.modified.toSecsSinceEpoch()), 0);
        if (zip_close(single) < 0) {
            failures[i] = entry.name + QStringLiteral(" : ") + zipMessage(single);
            zip_discard(single);
            return;
        }
        parts[i] = part;
    };
    // A table file is snapshotted, checked and compressed by one thread while the others do
    // the same with other tables: the copies and checks of the large tables take as long as
    // their compression and would otherwise keep a core idle.
    const auto tableOne = [&](int i) {
        const SourceFile &file = files.at(i);
        const QString snapshot = QDir(snapshotDir).filePath(file.fileName);
        QString message;
        bool sourceDamaged = false;
        if (!snapshotDatabase(file.path, snapshot, &message, &sourceDamaged, [&read](qint64 n) { read.add(n); })) {
            if (sourceDamaged)
                damagedFile[i] = 1;
            else
                failures[i] = file.fileName + QStringLiteral(" : ") + message;
            return;
        }
        if (!TableFileCheck::check(snapshot, tables.at(file.table), &message)) {
            damagedFile[i] = 1;
            QFile::remove(snapshot);
            return;
        }
        entries[i].path = snapshot;
        compressOne(i);
    };
    // Runs the work on every core at once, largest file first; the progress notices run on
    // this thread.
    const auto onEveryCore = [&](QVector<int> order, const std::function<void(int)> &work) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return QFileInfo(files.at(a).path).size() > QFileInfo(files.at(b).path).size();
        });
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
            bytes.add(read.take(std::chrono::milliseconds(20)));
        for (std::thread &thread : pool)
            thread.join();
        bytes.add(read.take(std::chrono::milliseconds(0)));
        read.restart();
    };
    const auto firstFailure = [&] {
        for (const QString &failure : failures)
            if (!failure.isEmpty()) {
                *error = failure;
                return true;
            }
        return false;
    };

    QVector<int> tableFiles;
    for (int i = 0; i < files.size(); ++i)
        if (files.at(i).isTableFile)
            tableFiles << i;
    onEveryCore(tableFiles, tableOne);
    if (firstFailure())
        return false;
    // A damaged table leaves out all the files of its table.
    QSet<int> damagedTables;
    for (int i = 0; i < files.size(); ++i)
        if (damagedFile.at(i))
            damagedTables.insert(files.at(i).table);
    if (damaged) {
        damaged->clear();
        for (int i = 0; i < tables.size(); ++i)
            if (damagedTables.contains(i))
                *damaged << tables.at(i).fileName;
    }
    QVector<int> otherFiles;
    for (int i = 0; i < files.size(); ++i)
        if (!files.at(i).isTableFile && !damagedTables.contains(files.at(i).table))
            otherFiles << i;
    onEveryCore(otherFiles, compressOne);
    if (firstFailure())
        return false;

    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        *error = ArchiveErrors::zipCodeText(code);
        return false;
    }
    QVector<zip_t *> singles;
    auto closeSingles = qScopeGuard([&] {
        for (zip_t *single : singles)
            zip_discard(single);
    });
    auto fail = [&](const QString &message) {
        *error = message;
        zip_discard(archive);
        return false;
    };
    for (int i = 0; i < entries.size(); ++i) {
        if (damagedTables.contains(files.at(i).table))
            continue;
        const Entry &entry = entries.at(i);
        int openCode = 0;
        zip_t *single = zip_open(QFile::encodeName(parts.at(i)).constData(), ZIP_RDONLY, &openCode);
        if (!single)
            return fail(entry.name + QStringLiteral(" : ") + ArchiveErrors::zipCodeText(openCode));
        singles << single;
        zip_source_t *source = zip_source_zip(archive, single, 0, ZIP_FL_COMPRESSED, 0, -1);
        if (!source)
            return fail(entry.name + QStringLiteral(" : ") + zipMessage(archive));
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(entry.name + QStringLiteral(" : ") + zipMessage(archive));
        }
        // The same method as the part, so that its compressed data is copied as it is.
        const bool stored = isStoredUncompressed(entry.name);
        zip_set_file_compression(archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9);
        zip_file_set_mtime(archive, zip_uint64_t(index), time_t(entry.modified.toSecsSinceEpoch()), 0);
    }
    if (zip_close(archive) < 0)
        return fail(zipMessage(archive));
    bytes.finish();
    progress.notifyEnd();
    if (!FileSync::syncFile(archivePath)) {
        QFile::remove(archivePath);
        *error = QStringLiteral("Erreur d'écriture sur le disque : ") + archivePath;
        return false;
    }
    return true;
}

QString damagedTablesWarning(const QStringList &damaged)
{
    QStringList lines;
    for (const QString &fileName : damaged)
        lines << QStringLiteral("La table ") + fileName
                + QStringLiteral(" est endommagée et n'a pas été sauvegardée : lancez « Contrôle de la base de données ».");
    return lines.join(QLatin1Char('\n'));
}

bool makeBackup(const QString &dataDir, const QString &workDir, const QString &archivePath,
                const ArchiveProgress &progress, QString *error, QStringList *damaged)
{
    // A ".part" left by a kill may be the only complete archive: it is replaced only by the
    // library's rename of a complete newer one. The library's own temporary files of a killed
    // write are incomplete and go.
    const QString partial = archivePath + QStringLiteral(".part");
    const QFileInfo target(archivePath);
    const QDir directory = target.absoluteDir();
    for (const QString &name : directory.entryList({target.fileName() + QStringLiteral(".part.*")}, QDir::Files | QDir::Hidden))
        QFile::remove(directory.filePath(name));
    const bool hadEarlier = QFileInfo::exists(archivePath);
    const auto failed = [&](const QString &message) {
        *error = QStringLiteral("La sauvegarde a échoué : ") + message;
        if (hadEarlier)
            *error += QStringLiteral("\nL'ancienne sauvegarde est conservée.");
        return false;
    };
    QString message;
    // Tables that are not files (the agency server) are first written as table files from one
    // snapshot of their source; those files are then archived as the local ones are.
    QString sourceDir = dataDir;
    ArchiveProgress archiveProgress = progress;
    std::unique_ptr<ProgressPhases> phases;
    const QString serverFiles = QDir(workDir).filePath(QStringLiteral("serveur"));
    auto dropServerFiles = qScopeGuard([&] {
        if (phases)
            QDir(serverFiles).removeRecursively();
    });
    if (!StorageEngine::ofSource().tablesAreFiles()) {
        phases = std::make_unique<ProgressPhases>(progress, QVector<int>{2, 3});
        QDir(serverFiles).removeRecursively();
        if (!ServerTables::exportSnapshot(serverFiles, phases->phase(0), &message))
            return failed(message);
        sourceDir = serverFiles;
        archiveProgress = phases->phase(1);
    }
    // One more attempt from fresh snapshots before giving up: the backup at exit is often the
    // agency's only one, and a write can fail once on what a killed earlier run left behind.
    const auto attempt = [&](int number, QString *attemptError) {
        if (faultBeforeWrite && !faultBeforeWrite(number)) {
            *attemptError = QStringLiteral("écriture de l'archive interrompue");
            return false;
        }
        if (damaged)
            damaged->clear();
        return writeArchive(sourceDir, workDir, partial, archiveProgress, attemptError, damaged);
    };
    if (!attempt(1, &message)) {
        QString retry;
        if (!attempt(2, &retry))
            return failed(message);
    }
    // The earlier archive keeps a name in the trash; the new one then replaces it in one
    // rename, so that some "Kalvis.zip" exists at every moment.
    if (QFileInfo::exists(archivePath) && !copyToTrash(archivePath, nullptr, &message))
        return failed(message);
    if (faultBeforeFinalRename && !faultBeforeFinalRename())
        return false;
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(archivePath).constData()) != 0)
        return failed(QStringLiteral("impossible de renommer ") + partial + QStringLiteral(" en ") + archivePath);
    FileSync::syncDirectory(QFileInfo(archivePath).absolutePath());
    return true;
}

} // namespace BackupArchive
