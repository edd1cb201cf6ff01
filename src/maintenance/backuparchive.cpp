#include "backuparchive.h"

#include "archivedeflate.h"
#include "archiveerrors.h"
#include "filesync.h"
#include "progressphases.h"
#include "servertables.h"
#include "store/schema.h"
#include "store/storage.h"
#include "tablefilecheck.h"
#include "trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <zip.h>

namespace BackupArchive
{

std::function<bool()> faultBeforeFinalRename;
std::function<bool(int attempt)> faultBeforeWrite;

namespace
{

const char *const StoredExtensions[] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh",  "arj", "taz",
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

qint64 pragmaValue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Snapshots left with many free pages are compacted, so that an archive of them never looks
// like a decompression bomb to the restore and never carries deleted data around.
void compactIfSparse(sqlite3 *db)
{
    const qint64 pages = pragmaValue(db, "PRAGMA page_count");
    const qint64 freePages = pragmaValue(db, "PRAGMA freelist_count");
    if (freePages > 16 && freePages * 4 > pages)
        sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
}

bool isDamagedCode(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Opens the source read-write (never created) so that a journal left by a crash is rolled back
// first, and the target, created.
bool openSnapshotPair(const QString &sourcePath, const QString &targetPath, sqlite3 **source,
                      sqlite3 **target, QString *error, bool *sourceDamaged)
{
    int rc = sqlite3_open_v2(sourcePath.toUtf8().constData(), source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *error = sqliteMessage(*source, rc);
        if (sourceDamaged)
            *sourceDamaged = isDamagedCode(*source ? sqlite3_extended_errcode(*source) : rc);
        return false;
    }
    sqlite3_busy_timeout(*source, 5000);
    rc = sqlite3_open_v2(targetPath.toUtf8().constData(), target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    if (rc != SQLITE_OK) {
        *error = sqliteMessage(*target, rc);
        return false;
    }
    return true;
}

// The engine's copy, in steps of pages rather than at once so that a large table moves the
// progress bar too, waiting a while for a writer to let go. Returns the last step's code.
int copyPages(sqlite3_backup *backup, sqlite3 *source, const QString &sourcePath,
              const std::function<void(qint64 bytes)> &copied)
{
    const qint64 pageSize = qMax<qint64>(512, pragmaValue(source, "PRAGMA page_size"));
    const int stepPages = int(qBound(qint64(8), QFileInfo(sourcePath).size() / pageSize / 256, qint64(1024)));
    qint64 pagesReported = 0;
    int attempts = 0;
    int rc = SQLITE_OK;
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
    return rc;
}

// One file of the archive as it is written: the file read (the snapshot of a table file once
// taken), its part archive, and how its work went.
struct Entry {
    QString name;
    QString path;
    QDateTime modified;
    QString part;
    QString failure;
    bool damaged = false;
};

QVector<Entry> entriesOf(const QVector<SourceFile> &files, const QString &snapshotDir)
{
    QVector<Entry> entries(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const SourceFile &file = files.at(i);
        entries[i] = {file.fileName,
                      file.path,
                      QFileInfo(file.path).lastModified(),
                      QDir(snapshotDir).filePath(QStringLiteral("%1.part.zip").arg(i)),
                      QString(),
                      false};
    }
    return entries;
}

QVector<int> tableFileIndexes(const QVector<SourceFile> &files)
{
    QVector<int> indexes;
    for (int i = 0; i < files.size(); ++i)
        if (files.at(i).isTableFile)
            indexes << i;
    return indexes;
}

// The files other than table files, those of a damaged table left out with it.
QVector<int> otherFileIndexes(const QVector<SourceFile> &files, const QSet<int> &damagedTables)
{
    QVector<int> indexes;
    for (int i = 0; i < files.size(); ++i)
        if (!files.at(i).isTableFile && !damagedTables.contains(files.at(i).table))
            indexes << i;
    return indexes;
}

// The workers take the largest files first, so that none is left alone at the end.
QVector<int> largestFirst(const QVector<SourceFile> &files, QVector<int> order)
{
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return QFileInfo(files.at(a).path).size() > QFileInfo(files.at(b).path).size();
    });
    return order;
}

void deflateEntry(ArchiveDeflate &deflate, Entry *entry)
{
    QString message;
    if (!deflate.deflateToPart(entry->name, entry->path, entry->modified, entry->part, &message))
        entry->failure = entry->name + QStringLiteral(" : ") + message;
}

// A table file is snapshotted, checked and compressed by one worker while the others do the
// same with other tables: the copies and checks of the large tables take as long as their
// compression and would otherwise keep a core idle.
void snapshotAndDeflate(const SourceFile &file, const QString &snapshotDir, ArchiveDeflate &deflate,
                        Entry *entry)
{
    const QString snapshot = QDir(snapshotDir).filePath(file.fileName);
    QString message;
    bool sourceDamaged = false;
    if (!snapshotDatabase(file.path, snapshot, &message, &sourceDamaged,
                          [&deflate](qint64 n) { deflate.addRead(n); })) {
        if (sourceDamaged)
            entry->damaged = true;
        else
            entry->failure = file.fileName + QStringLiteral(" : ") + message;
        return;
    }
    if (!TableFileCheck::check(snapshot, Schema::tables().at(file.table), &message)) {
        entry->damaged = true;
        QFile::remove(snapshot);
        return;
    }
    entry->path = snapshot;
    deflateEntry(deflate, entry);
}

bool firstFailure(const QVector<Entry> &entries, QString *error)
{
    for (const Entry &entry : entries)
        if (!entry.failure.isEmpty()) {
            *error = entry.failure;
            return true;
        }
    return false;
}

// A damaged table leaves out all the files of its table.
QSet<int> damagedTablesOf(const QVector<SourceFile> &files, const QVector<Entry> &entries)
{
    QSet<int> tables;
    for (int i = 0; i < files.size(); ++i)
        if (entries.at(i).damaged)
            tables.insert(files.at(i).table);
    return tables;
}

// In descriptor order.
QStringList tableFileNames(const QSet<int> &tableIndexes)
{
    const QVector<Schema::Table> &tables = Schema::tables();
    QStringList names;
    for (int i = 0; i < tables.size(); ++i)
        if (tableIndexes.contains(i))
            names << tables.at(i).fileName;
    return names;
}

// The entry's part copied into the archive still compressed. The part stays open until the
// archive is closed: it goes into *parts.
bool addPart(zip_t *archive, const Entry &entry, QVector<zip_t *> *parts, QString *error)
{
    int openCode = 0;
    zip_t *single = zip_open(QFile::encodeName(entry.part).constData(), ZIP_RDONLY, &openCode);
    if (!single) {
        *error = entry.name + QStringLiteral(" : ") + ArchiveErrors::zipCodeText(openCode);
        return false;
    }
    parts->append(single);
    zip_source_t *source = zip_source_zip(archive, single, 0, ZIP_FL_COMPRESSED, 0, -1);
    if (!source) {
        *error = entry.name + QStringLiteral(" : ") + zipMessage(archive);
        return false;
    }
    const zip_int64_t index =
        zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        *error = entry.name + QStringLiteral(" : ") + zipMessage(archive);
        return false;
    }
    // The same method as the part, so that its compressed data is copied as it is.
    const bool stored = isStoredUncompressed(entry.name);
    zip_set_file_compression(archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             stored ? 0 : 9);
    zip_file_set_mtime(archive, zip_uint64_t(index), time_t(entry.modified.toSecsSinceEpoch()), 0);
    return true;
}

// The archive at archivePath made of the parts, in the order of the files, those of damaged
// tables left out.
bool assemble(const QString &archivePath, const QVector<SourceFile> &files, const QVector<Entry> &entries,
              const QSet<int> &damagedTables, QString *error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        *error = ArchiveErrors::zipCodeText(code);
        return false;
    }
    QVector<zip_t *> parts;
    auto closeParts = qScopeGuard([&] {
        for (zip_t *single : parts)
            zip_discard(single);
    });
    for (int i = 0; i < entries.size(); ++i) {
        if (damagedTables.contains(files.at(i).table))
            continue;
        if (!addPart(archive, entries.at(i), &parts, error)) {
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) < 0) {
        *error = zipMessage(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

// A ".part" left by a kill may be the only complete archive: it is replaced only by the
// library's rename of a complete newer one. The library's own temporary files of a killed
// write are incomplete and go.
void removeKilledWrites(const QString &archivePath)
{
    const QFileInfo target(archivePath);
    const QDir directory = target.absoluteDir();
    for (const QString &name :
         directory.entryList({target.fileName() + QStringLiteral(".part.*")}, QDir::Files | QDir::Hidden))
        QFile::remove(directory.filePath(name));
}

bool backupFailed(const QString &message, bool hadEarlier, QString *error)
{
    *error = QStringLiteral("La sauvegarde a échoué : ") + message;
    if (hadEarlier)
        *error += QStringLiteral("\nL'ancienne sauvegarde est conservée.");
    return false;
}

// The table files a backup archives: the data directory's own or, where the tables are not
// files (the agency server), files written from one snapshot of the server into the work
// directory (removed when this goes), then archived as the local ones are.
class TableFiles
{
public:
    TableFiles(const QString &dataDir, const QString &workDir, const ArchiveProgress &progress)
        : m_dir(dataDir), m_progress(progress),
          m_serverFiles(QDir(workDir).filePath(QStringLiteral("serveur"))), m_outer(progress)
    {
    }
    ~TableFiles()
    {
        if (m_phases)
            QDir(m_serverFiles).removeRecursively();
    }
    TableFiles(const TableFiles &) = delete;
    TableFiles &operator=(const TableFiles &) = delete;

    // The server's tables written as table files from one snapshot; nothing to do on the local
    // files.
    bool snapshotServer(QString *error)
    {
        if (Storage::ofSource().tablesAreFiles())
            return true;
        m_phases = std::make_unique<ProgressPhases>(m_outer, QVector<int>{2, 3});
        QDir(m_serverFiles).removeRecursively();
        if (!ServerTables::exportSnapshot(m_serverFiles, m_phases->phase(0), error))
            return false;
        m_dir = m_serverFiles;
        m_progress = m_phases->phase(1);
        return true;
    }
    QString dir() const { return m_dir; }
    // The bar's share left for the archive.
    const ArchiveProgress &progress() const { return m_progress; }

private:
    QString m_dir;
    ArchiveProgress m_progress;
    QString m_serverFiles;
    const ArchiveProgress &m_outer;
    std::unique_ptr<ProgressPhases> m_phases;
};

// The earlier archive keeps a name in the trash; the new one then replaces it in one
// rename, so that some "Kalvis.zip" exists at every moment.
bool replaceEarlierArchive(const QString &partial, const QString &archivePath, bool hadEarlier,
                           QString *error)
{
    QString message;
    if (QFileInfo::exists(archivePath) && !copyToTrash(archivePath, nullptr, &message))
        return backupFailed(message, hadEarlier, error);
    if (faultBeforeFinalRename && !faultBeforeFinalRename())
        return false;
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(archivePath).constData()) != 0)
        return backupFailed(QStringLiteral("impossible de renommer ") + partial + QStringLiteral(" en ") +
                                archivePath,
                            hadEarlier, error);
    FileSync::syncDirectory(QFileInfo(archivePath).absolutePath());
    return true;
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
    return fileName.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive);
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
        const QStringList names =
            dir.entryList({patterns.at(i)}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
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

bool snapshotDatabase(const QString &sourcePath, const QString &targetPath, QString *error,
                      bool *sourceDamaged, const std::function<void(qint64 bytes)> &copied)
{
    if (sourceDamaged)
        *sourceDamaged = false;
    QFile::remove(targetPath);
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    auto closeBoth = qScopeGuard([&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
    });
    if (!openSnapshotPair(sourcePath, targetPath, &source, &target, error, sourceDamaged))
        return false;
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        *error = sqliteMessage(target, SQLITE_ERROR);
        return false;
    }
    const int rc = copyPages(backup, source, sourcePath, copied);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = ArchiveErrors::sqliteText(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (sourceDamaged)
            *sourceDamaged = isDamagedCode(rc);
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

    QVector<SourceFile> files = sourceFiles(dataDir);
    // The server's parameters, written beside its tables from the same snapshot; the local
    // files keep theirs in the program's files, outside the archive.
    const QString parameters = QDir(dataDir).filePath(ServerTables::ParametersEntry);
    if (Storage::ofSource().parametersInDatabase() && QFileInfo::exists(parameters))
        files.append({ServerTables::ParametersEntry, parameters, false, -1});
    // The bar covers the snapshots as well as the compression, so that it moves from the start;
    // the compression is counted on the sizes of the source files, the snapshots' not known yet.
    qint64 total = 0;
    for (const SourceFile &file : files)
        total += QFileInfo(file.path).size() * (file.isTableFile ? 2 : 1);
    progress.notifyTotal(total);
    ArchiveDeflate deflate(progress, total);
    QVector<Entry> entries = entriesOf(files, snapshotDir);
    Entry *const entry = entries.data(); // each worker writes its own entries only

    deflate.onEveryCore(largestFirst(files, tableFileIndexes(files)),
                        [&](int i) { snapshotAndDeflate(files.at(i), snapshotDir, deflate, &entry[i]); });
    if (firstFailure(entries, error))
        return false;
    const QSet<int> damagedTables = damagedTablesOf(files, entries);
    if (damaged)
        *damaged = tableFileNames(damagedTables);
    deflate.onEveryCore(largestFirst(files, otherFileIndexes(files, damagedTables)),
                        [&](int i) { deflateEntry(deflate, &entry[i]); });
    if (firstFailure(entries, error))
        return false;

    if (!assemble(archivePath, files, entries, damagedTables, error))
        return false;
    deflate.finish();
    progress.notifyEnd();
    if (!FileSync::syncFile(archivePath)) {
        QFile::remove(archivePath);
        *error = QStringLiteral("Erreur d'écriture sur le disque : ") + archivePath;
        return false;
    }
    return true;
}

namespace
{

const QString FoldersKey = QStringLiteral("Sauvegarde/Dossiers");

} // namespace

void rememberFolder(const QString &settingsFile, const QString &folder)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList folders = rememberedFolders(settingsFile);
    folders.removeAll(cleaned);
    folders.prepend(cleaned);
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(FoldersKey, folders.mid(0, RememberedFolders));
}

QStringList rememberedFolders(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return settings.value(FoldersKey).toStringList();
}

void removeKilledWork(const QString &folder, const QDateTime &settledBefore)
{
    QDir dir(folder);
    const auto settled = [&](const QString &name) {
        return !settledBefore.isValid() || QFileInfo(dir.filePath(name)).lastModified() < settledBefore;
    };
    for (const QString &name :
         dir.entryList({QStringLiteral("Kalvis*.zip.part.*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (settled(name))
            dir.remove(name);
    for (const QString &staging : dir.entryList({QStringLiteral(".Kalvis*.zip.corbeille")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (settled(staging))
            QDir(dir.filePath(staging)).removeRecursively();
}

QString damagedTablesWarning(const QStringList &damaged)
{
    QStringList lines;
    for (const QString &fileName : damaged)
        lines << QStringLiteral("La table ") + fileName +
                     QStringLiteral(" est endommagée et n'a pas été sauvegardée : lancez « Contrôle de la "
                                    "base de données ».");
    return lines.join(QLatin1Char('\n'));
}

bool makeBackup(const QString &dataDir, const QString &workDir, const QString &archivePath,
                const ArchiveProgress &progress, QString *error, QStringList *damaged)
{
    const QString partial = archivePath + QStringLiteral(".part");
    removeKilledWrites(archivePath);
    const bool hadEarlier = QFileInfo::exists(archivePath);
    QString message;
    TableFiles tableFiles(dataDir, workDir, progress);
    if (!tableFiles.snapshotServer(&message))
        return backupFailed(message, hadEarlier, error);
    // One more attempt from fresh snapshots before giving up: the backup at exit is often the
    // agency's only one, and a write can fail once on what a killed earlier run left behind.
    const auto attempt = [&](int number, QString *attemptError) {
        if (faultBeforeWrite && !faultBeforeWrite(number)) {
            *attemptError = QStringLiteral("écriture de l'archive interrompue");
            return false;
        }
        if (damaged)
            damaged->clear();
        return writeArchive(tableFiles.dir(), workDir, partial, tableFiles.progress(), attemptError, damaged);
    };
    if (!attempt(1, &message)) {
        QString retry;
        if (!attempt(2, &retry))
            return backupFailed(message, hadEarlier, error);
    }
    return replaceEarlierArchive(partial, archivePath, hadEarlier, error);
}

} // namespace BackupArchive
