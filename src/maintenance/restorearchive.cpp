#include "restorearchive.h"

#include "archiveerrors.h"
#include "backgroundwork.h"
#include "backuparchive.h"
#include "core/prompt.h"
#include "filesync.h"
#include "progressphases.h"
#include "servertables.h"
#include "tablefilecheck.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "store/storageengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <fcntl.h>

namespace RestoreArchive {

namespace {

const QString NothingRestored = QStringLiteral("\nAucun fichier n'a été restauré.");
const QString NewFilesDir = QStringLiteral(".restauration-nouveau");
const QString OldFilesDir = QStringLiteral(".restauration-ancien");
// Written before the first table file is swapped and removed once the last is in place, so
// that a restore killed part-way is finished (or undone) at the next start instead of
// leaving tables of two dates.
const QString JournalFile = QStringLiteral(".restauration-journal");
const QString JournalForward = QStringLiteral("restaurer");
const QString JournalBack = QStringLiteral("annuler");
const char *const EngineCompanions[] = {"-journal", "-wal", "-shm"};

QString sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" Mo");
}

bool emptyDirectory(const QString &path)
{
    QDir dir(path);
    bool ok = true;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    return ok;
}

const Schema::Table *tableOfStem(const QString &stem)
{
    for (const Schema::Table &table : Schema::tables())
        if (stem == table.name + QLatin1Char('.'))
            return &table;
    return nullptr;
}

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    qint64 size = 0;
};

// Reads the list of entries and refuses an archive with a name that is not a plain file
// name, a name given twice, or more content than the bounds allow.
bool listEntries(zip_t *archive, qint64 archiveSize, QVector<Entry> *entries, QString *error)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            *error = QStringLiteral("Le fichier de sauvegarde est illisible : ") + ArchiveErrors::zipText(zip_get_error(archive))
                + NothingRestored;
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!isPlainFileName(name) || seen.contains(name)) {
            *error = QStringLiteral("L'archive contient un nom de fichier refusé : \"") + name + QLatin1Char('"')
                + NothingRestored;
            return false;
        }
        seen.insert(name);
        total += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(MaxUnpackedBytes) + 1));
        if (total > MaxUnpackedBytes
            || (total > HarmlessUnpackedBytes && total > MaxExpansionRatio * qMax<qint64>(archiveSize, 1))) {
            *error = QStringLiteral("L'archive est refusée : son contenu décompressé serait démesuré (plus de ")
                + sizeText(total) + QStringLiteral(" pour une archive de ") + sizeText(archiveSize) + QStringLiteral(").")
                + NothingRestored;
            return false;
        }
        entries->append({zip_uint64_t(i), name, qint64(st.size)});
    }
    return true;
}

// Why an entry could not be unpacked: the disk's fault (full, read-only) or the archive's.
struct ExtractFailure {
    bool disk = false;
    QString text;
};

bool extractEntry(zip_t *archive, const Entry &entry, const QString &target, const ArchiveProgress &progress,
                  ExtractFailure *failure)
{
    zip_file_t *file = zip_fopen_index(archive, entry.index, 0);
    if (!file) {
        failure->text = ArchiveErrors::zipText(zip_get_error(archive));
        return false;
    }
    auto closeFile = qScopeGuard([&] { zip_fclose(file); });
    // Written with the system's calls, so that the system's own reason (a full disk) is kept.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const auto diskFailed = [failure] {
        failure->disk = true;
        failure->text = ArchiveErrors::systemText(errno);
        return false;
    };
    if (fd < 0)
        return diskFailed();
    auto closeOut = qScopeGuard([fd] { ::close(fd); });
    static constexpr qint64 ChunkSize = 256 * 1024;
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(ChunkSize));
        if (n < 0) {
            failure->text = ArchiveErrors::zipText(zip_file_get_error(file));
            return false;
        }
        if (n == 0)
            break;
        written += n;
        if (written > entry.size) {
            failure->text = QStringLiteral("contenu plus long que annoncé");
            return false;
        }
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return diskFailed();
            done += w;
        }
        progress.notifyAdvanced(n);
    }
    if (written != entry.size) {
        failure->text = QStringLiteral("contenu tronqué");
        return false;
    }
    if (::fsync(fd) != 0)
        return diskFailed();
    return true;
}

bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for the current file, kept until the restore is over: a hard link when the
// disk has them, a copy otherwise.
bool keepCopy(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

struct Move {
    QString name;
    bool kept = false;     // the earlier file has a second name in the old-files directory
    QStringList companions; // engine files of the earlier table moved there
    bool placed = false;
};

// Puts back every earlier file; each rename replaces atomically, so a table file never
// goes missing, even if the program is killed meanwhile.
void rollBack(const QDir &data, const QDir &oldDir, const QVector<Move> &moves)
{
    for (int i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves.at(i);
        if (move.placed) {
            if (move.kept)
                renameOver(oldDir.filePath(move.name), data.filePath(move.name));
            else
                QFile::remove(data.filePath(move.name));
        } else if (move.kept) {
            QFile::remove(oldDir.filePath(move.name));
        }
        for (const QString &companion : move.companions)
            renameOver(oldDir.filePath(companion), data.filePath(companion));
    }
}

struct JournalEntry {
    QString name;
    bool hadEarlier = false;
};

bool writeJournal(const QDir &data, const QString &direction, const QVector<JournalEntry> &entries)
{
    QSaveFile file(data.filePath(JournalFile));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = direction.toUtf8() + '\n';
    for (const JournalEntry &entry : entries)
        text += entry.name.toUtf8() + '\t' + (entry.hadEarlier ? '1' : '0') + '\n';
    file.write(text);
    return file.commit() && FileSync::syncDirectory(data.path());
}

bool readJournal(const QDir &data, QString *direction, QVector<JournalEntry> *entries)
{
    QFile file(data.filePath(JournalFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    *direction = QString::fromUtf8(lines.value(0));
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        const QString name = QString::fromUtf8(fields.value(0));
        // Only names the restore itself could have written are acted on.
        if (fields.size() != 2 || !isPlainFileName(name))
            continue;
        entries->append({name, fields.at(1) == "1"});
    }
    return true;
}

// Every table named in the journal back to its earlier file (or gone when it had none).
bool undoSwap(const QDir &data, const QDir &oldDir, const QDir &newDir, const QVector<JournalEntry> &entries)
{
    bool ok = true;
    for (const JournalEntry &entry : entries) {
        // Still waiting in newDir: the table file in place is the earlier one.
        if (newDir.exists(entry.name))
            QFile::remove(oldDir.filePath(entry.name));
        else if (oldDir.exists(entry.name))
            ok = renameOver(oldDir.filePath(entry.name), data.filePath(entry.name)) && ok;
        else if (!entry.hadEarlier && data.exists(entry.name))
            ok = QFile::remove(data.filePath(entry.name)) && ok;
        for (const char *suffix : EngineCompanions) {
            const QString companion = entry.name + QLatin1String(suffix);
            if (oldDir.exists(companion))
                ok = renameOver(oldDir.filePath(companion), data.filePath(companion)) && ok;
        }
    }
    return ok;
}

// The tables not yet swapped are swapped; a file placed already is no longer in newDir.
bool completeSwap(const QDir &data, const QDir &oldDir, const QDir &newDir, const QVector<JournalEntry> &entries)
{
    for (const JournalEntry &entry : entries) {
        if (!newDir.exists(entry.name))
            continue;
        if (data.exists(entry.name) && !oldDir.exists(entry.name)
            && !keepCopy(data.filePath(entry.name), oldDir.filePath(entry.name)))
            return false;
        for (const char *suffix : EngineCompanions) {
            const QString companion = entry.name + QLatin1String(suffix);
            if (data.exists(companion) && !renameOver(data.filePath(companion), oldDir.filePath(companion)))
                return false;
        }
        if (!renameOver(newDir.filePath(entry.name), data.filePath(entry.name)))
            return false;
    }
    return true;
}

} // namespace

std::function<bool()> faultBetweenRenames;
std::function<void()> afterUnpacking;

bool finishInterrupted(const QString &dataDir, QString *error)
{
    const QDir data(dataDir);
    if (!data.exists(JournalFile))
        return true;
    const QDir newDir(data.filePath(NewFilesDir));
    const QDir oldDir(data.filePath(OldFilesDir));
    QString direction;
    QVector<JournalEntry> entries;
    if (!readJournal(data, &direction, &entries)) {
        *error = QStringLiteral("Impossible de lire le fichier : ") + data.filePath(JournalFile);
        return false;
    }
    QDir().mkpath(oldDir.path());
    bool done = false;
    if (direction == JournalForward) {
        done = completeSwap(data, oldDir, newDir, entries);
        if (!done) {
            done = writeJournal(data, JournalBack, entries) && undoSwap(data, oldDir, newDir, entries);
            if (done)
                *error = QStringLiteral("La restauration interrompue n'a pas pu être terminée : les tables sont "
                                        "restées telles qu'elles étaient avant elle.");
        }
    } else {
        done = undoSwap(data, oldDir, newDir, entries);
    }
    FileSync::syncDirectory(dataDir);
    if (!done) {
        *error = QStringLiteral("La restauration interrompue n'a pas pu être terminée ni annulée dans ") + dataDir
            + QStringLiteral(" : restaurez à nouveau la sauvegarde avec « Restaurer ».");
        return false;
    }
    QFile::remove(data.filePath(JournalFile));
    FileSync::syncDirectory(dataDir);
    QDir(newDir.path()).removeRecursively();
    QDir(oldDir.path()).removeRecursively();
    return true;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    return name.trimmed() == name;
}

QString stemOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot + 1);
}

bool restore(const Options &options, const ArchiveProgress &progress, QStringList *restored, QString *error)
{
    if (!QFileInfo(options.archivePath).isFile()) {
        *error = QStringLiteral("Le fichier de sauvegarde est introuvable à l'endroit indiqué ! ") + options.archivePath
            + QLatin1Char('\n');
        return false;
    }
    if (!QDir().mkpath(options.workDir)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + options.workDir + QLatin1Char('\n');
        return false;
    }
    // Nothing left by an earlier run may be taken for part of this archive.
    if (!emptyDirectory(options.workDir)) {
        *error = QStringLiteral("Impossible de vider le répertoire de travail : ") + options.workDir + NothingRestored;
        return false;
    }
    auto cleanWorkDir = qScopeGuard([&] { emptyDirectory(options.workDir); });

    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(options.archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        *error = QStringLiteral("Le fichier de sauvegarde est illisible ou n'est pas une archive ZIP valide : ")
            + options.archivePath + QStringLiteral("\n(") + ArchiveErrors::zipCodeText(code) + QLatin1Char(')') + NothingRestored;
        return false;
    }
    auto closeArchive = qScopeGuard([&] { zip_discard(archive); });

    QVector<Entry> entries;
    if (!listEntries(archive, QFileInfo(options.archivePath).size(), &entries, error))
        return false;

    // Where the tables are not files (the agency server) the unpacking is the first part of the
    // bar, loading the rows the rest.
    const bool onServer = !StorageEngine::ofSource().tablesAreFiles();
    std::unique_ptr<ProgressPhases> phases;
    if (onServer)
        phases = std::make_unique<ProgressPhases>(progress, QVector<int>{1, 3});
    const ArchiveProgress unpacking = onServer ? phases->phase(0) : progress;
    qint64 total = 0;
    for (const Entry &entry : entries)
        total += entry.size;
    unpacking.notifyTotal(total);
    const QDir work(options.workDir);
    for (const Entry &entry : entries) {
        // The engine's companions are never restored: a stale journal would be played
        // onto the restored table.
        if (BackupArchive::isEngineFile(entry.name)) {
            unpacking.notifyAdvanced(entry.size);
            continue;
        }
        ExtractFailure failure;
        if (!extractEntry(archive, entry, work.filePath(entry.name), unpacking, &failure)) {
            if (failure.disk)
                *error = QStringLiteral("Impossible de décompresser la sauvegarde dans ") + options.workDir
                    + QStringLiteral(" : ") + failure.text + QStringLiteral(" (") + sizeText(total)
                    + QStringLiteral(" nécessaires).") + NothingRestored;
            else
                *error = QStringLiteral("Le fichier de sauvegarde est illisible (") + entry.name + QStringLiteral(" : ")
                    + failure.text + QLatin1Char(')') + NothingRestored;
            return false;
        }
    }
    unpacking.notifyEnd();
    if (afterUnpacking)
        afterUnpacking();

    // Which extracted files belong to the database; table files are checked before anything
    // moves, and a refused one takes the other files of its table with it.
    const QStringList extracted = work.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList refused;
    QSet<QString> refusedStems;
    for (const QString &name : extracted) {
        const Schema::Table *table = tableOfStem(stemOf(name));
        if (!table || name != table->fileName)
            continue;
        QString message;
        if (!TableFileCheck::check(work.filePath(name), *table, &message)) {
            refused << name + QStringLiteral(" : ") + message;
            refusedStems.insert(stemOf(name));
        }
    }
    QStringList chosen;
    for (const QString &name : extracted) {
        const Schema::Table *table = tableOfStem(stemOf(name));
        if (!table || BackupArchive::isEngineFile(name) || refusedStems.contains(stemOf(name)))
            continue;
        // "FCTR.db" beside "FCTR.DB": another spelling of a table file is never a file of ours.
        if (name != table->fileName && name.compare(table->fileName, Qt::CaseInsensitive) == 0)
            continue;
        chosen << name;
    }
    if (!refused.isEmpty()) {
        if (chosen.isEmpty()) {
            *error = (refused.size() == 1 ? QStringLiteral("Ce fichier de l'archive n'est pas une table valide :\n")
                                          : QStringLiteral("Ces fichiers de l'archive ne sont pas des tables valides :\n"))
                + refused.join(QLatin1Char('\n')) + NothingRestored;
            return false;
        }
        const QString question =
            (refused.size() == 1 ? QStringLiteral("Ce fichier de l'archive n'est pas une table valide et ne sera pas restauré :\n")
                                 : QStringLiteral("Ces fichiers de l'archive ne sont pas des tables valides et ne seront pas restaurés :\n"))
            + refused.join(QLatin1Char('\n')) + QStringLiteral("\nRestaurer les autres tables ?");
        bool goOn = false;
        onWindowThread([&] { goOn = options.confirmPartial ? options.confirmPartial(question) : prompt().confirm(question); });
        if (!goOn)
            return false;
    }
    if (chosen.isEmpty())
        return true;

    if (onServer) {
        // The server holds the tables only: the other files of a table have no place there.
        QStringList tableFiles;
        for (const QString &name : chosen)
            if (name == tableOfStem(stemOf(name))->fileName)
                tableFiles << name;
        if (!ServerTables::replaceTables(options.workDir, tableFiles, phases->phase(1), error))
            return false;
        if (restored)
            *restored = tableFiles;
        return true;
    }

    const QDir data(options.dataDir);
    const QDir newDir(data.filePath(NewFilesDir));
    const QDir oldDir(data.filePath(OldFilesDir));
    // A restore killed during its swap is finished first; what else lies in the staging
    // directories is only second names of files already replaced or put back.
    QString interrupted;
    if (!finishInterrupted(options.dataDir, &interrupted)) {
        *error = interrupted + NothingRestored;
        return false;
    }
    QDir(newDir.path()).removeRecursively();
    QDir(oldDir.path()).removeRecursively();
    if (!QDir().mkpath(newDir.path()) || !QDir().mkpath(oldDir.path())) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + newDir.path() + NothingRestored;
        QDir().rmdir(newDir.path());
        QDir().rmdir(oldDir.path());
        return false;
    }
    auto removeStaging = qScopeGuard([&] {
        QDir(newDir.path()).removeRecursively();
        if (oldDir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QDir().rmdir(oldDir.path());
    });
    for (const QString &name : chosen) {
        if (!QFile::rename(work.filePath(name), newDir.filePath(name)) || !FileSync::syncFile(newDir.filePath(name))) {
            *error = QStringLiteral("Impossible de copier ") + name + QStringLiteral(" dans ") + options.dataDir
                + NothingRestored;
            return false;
        }
    }

    // "RentDB" belongs to the main thread, where the restore may not run.
    bool wasOpen = false;
    onWindowThread([&] {
        wasOpen = RentDb::isOpen();
        RentDb::close();
    });
    auto reopen = qScopeGuard([&] {
        if (!wasOpen)
            return;
        QStringList problems;
        QString message;
        bool opened = false;
        onWindowThread([&] { opened = RentDb::open(options.dataDir, options.connectionWorkDir, &problems, &message); });
        if (!opened || !problems.isEmpty()) {
            error->append(QStringLiteral("\nImpossible de se connecter à la base de données RentDB : ") + message
                          + problems.join(QLatin1Char('\n')));
        }
    });

    QVector<JournalEntry> journal;
    for (const QString &name : chosen)
        journal.append({name, data.exists(name)});
    if (!writeJournal(data, JournalForward, journal)) {
        QFile::remove(data.filePath(JournalFile));
        *error = QStringLiteral("Impossible d'écrire le fichier : ") + data.filePath(JournalFile) + NothingRestored;
        return false;
    }

    QVector<Move> moves;
    QString failure;
    for (const QString &name : chosen) {
        Move move;
        move.name = name;
        bool ok = true;
        if (data.exists(name)) {
            QFile::remove(oldDir.filePath(name));
            ok = move.kept = keepCopy(data.filePath(name), oldDir.filePath(name));
        }
        // A journal beside the earlier file must never be played onto the restored one.
        for (const char *suffix : EngineCompanions) {
            const QString companion = name + QLatin1String(suffix);
            if (ok && data.exists(companion)) {
                ok = renameOver(data.filePath(companion), oldDir.filePath(companion));
                if (ok)
                    move.companions << companion;
            }
        }
        if (ok)
            ok = move.placed = renameOver(newDir.filePath(name), data.filePath(name));
        moves << move;
        if (!ok) {
            failure = data.filePath(name);
            break;
        }
        if (faultBetweenRenames && !faultBetweenRenames()) {
            // Stops here as a kill would: staging, journal and connection left as they are.
            removeStaging.dismiss();
            reopen.dismiss();
            return false;
        }
    }
    if (!failure.isEmpty()) {
        // Undone at the next start as well if this is interrupted.
        writeJournal(data, JournalBack, journal);
        rollBack(data, oldDir, moves);
        FileSync::syncDirectory(options.dataDir);
        QFile::remove(data.filePath(JournalFile));
        FileSync::syncDirectory(options.dataDir);
        *error = QStringLiteral("Impossible de remplacer le fichier : ") + failure
            + QStringLiteral("\nLa restauration est annulée, les tables sont restées telles qu'elles étaient.");
        return false;
    }
    FileSync::syncDirectory(options.dataDir);
    QFile::remove(data.filePath(JournalFile));
    FileSync::syncDirectory(options.dataDir);
    for (const Move &move : moves) {
        if (move.kept)
            QFile::remove(oldDir.filePath(move.name));
        for (const QString &companion : move.companions)
            QFile::remove(oldDir.filePath(companion));
    }
    if (restored)
        *restored = chosen;
    return true;
}

} // namespace RestoreArchive
