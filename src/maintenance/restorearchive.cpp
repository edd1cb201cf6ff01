#include "restorearchive.h"

#include "archiveunpack.h"
#include "backgroundwork.h"
#include "backuparchive.h"
#include "core/prompt.h"
#include "filesync.h"
#include "progressphases.h"
#include "servertables.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "store/storage.h"
#include "tablefilecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace RestoreArchive
{

namespace
{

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

const Schema::Table *tableOfStem(const QString &stem)
{
    for (const Schema::Table &table : Schema::tables())
        if (stem == table.name + QLatin1Char('.'))
            return &table;
    return nullptr;
}

// The archive exists and the work directory is there.
bool prepareWorkDir(const Options &options, QString *error)
{
    if (!QFileInfo(options.archivePath).isFile()) {
        *error = QStringLiteral("Le fichier de sauvegarde est introuvable à l'endroit indiqué ! ") +
                 options.archivePath + QLatin1Char('\n');
        return false;
    }
    if (!QDir().mkpath(options.workDir)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + options.workDir + QLatin1Char('\n');
        return false;
    }
    return true;
}

// The table files that fail the check, as "name : reason"; a refused file's stem goes into
// *refusedStems, so that it takes the other files of its table with it.
QStringList refuseUnsoundTables(const QDir &work, const QStringList &extracted, QSet<QString> *refusedStems)
{
    QStringList refused;
    for (const QString &name : extracted) {
        const Schema::Table *table = tableOfStem(stemOf(name));
        if (!table || name != table->fileName)
            continue;
        QString message;
        if (!TableFileCheck::check(work.filePath(name), *table, &message)) {
            refused << name + QStringLiteral(" : ") + message;
            refusedStems->insert(stemOf(name));
        }
    }
    return refused;
}

QStringList filesOfSoundTables(const QStringList &extracted, const QSet<QString> &refusedStems)
{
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
    return chosen;
}

// Refused tables stop the restore, unless sound ones remain and the user agrees to restore
// those alone.
bool acceptRefusals(const Options &options, const QStringList &refused, const QStringList &chosen,
                    QString *error)
{
    if (chosen.isEmpty()) {
        *error = (refused.size() == 1
                      ? QStringLiteral("Ce fichier de l'archive n'est pas une table valide :\n")
                      : QStringLiteral("Ces fichiers de l'archive ne sont pas des tables valides :\n")) +
                 refused.join(QLatin1Char('\n')) + NothingRestored;
        return false;
    }
    const QString question =
        (refused.size() == 1
             ? QStringLiteral(
                   "Ce fichier de l'archive n'est pas une table valide et ne sera pas restauré :\n")
             : QStringLiteral("Ces fichiers de l'archive ne sont pas des tables valides et ne seront pas "
                              "restaurés :\n")) +
        refused.join(QLatin1Char('\n')) + QStringLiteral("\nRestaurer les autres tables ?");
    bool goOn = false;
    onWindowThread([&] {
        goOn = options.confirmPartial ? options.confirmPartial(question) : prompt().confirm(question);
    });
    return goOn;
}

// Table files are checked before anything moves. False when the restore stops; *chosen may
// be empty when the archive held no table file.
bool chooseFiles(const Options &options, QStringList *chosen, QString *error)
{
    const QDir work(options.workDir);
    const QStringList extracted = work.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QSet<QString> refusedStems;
    const QStringList refused = refuseUnsoundTables(work, extracted, &refusedStems);
    *chosen = filesOfSoundTables(extracted, refusedStems);
    return refused.isEmpty() || acceptRefusals(options, refused, *chosen, error);
}

bool loadOntoServer(const QString &workDir, const QStringList &chosen, const ArchiveProgress &progress,
                    QStringList *restored, QString *error)
{
    // The server holds the tables only: the other files of a table have no place there.
    QStringList tableFiles;
    for (const QString &name : chosen)
        if (name == tableOfStem(stemOf(name))->fileName)
            tableFiles << name;
    if (!ServerTables::replaceTables(workDir, tableFiles, progress, error))
        return false;
    if (restored)
        *restored = tableFiles;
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
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
           QFile::copy(from, to);
}

struct Move {
    QString name;
    bool kept = false;      // the earlier file has a second name in the old-files directory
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
bool completeSwap(const QDir &data, const QDir &oldDir, const QDir &newDir,
                  const QVector<JournalEntry> &entries)
{
    for (const JournalEntry &entry : entries) {
        if (!newDir.exists(entry.name))
            continue;
        if (data.exists(entry.name) && !oldDir.exists(entry.name) &&
            !keepCopy(data.filePath(entry.name), oldDir.filePath(entry.name)))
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

// A restore killed during its swap is finished first; what else lies in the staging
// directories is only second names of files already replaced or put back.
bool prepareStaging(const QString &dataDir, const QDir &newDir, const QDir &oldDir, QString *error)
{
    QString interrupted;
    if (!finishInterrupted(dataDir, &interrupted)) {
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
    return true;
}

// The chosen files moved beside the data directory, on its disk, so that each is swapped in
// by one rename.
bool stageFiles(const QDir &work, const QDir &newDir, const QStringList &chosen, const QString &dataDir,
                QString *error)
{
    for (const QString &name : chosen) {
        if (!QFile::rename(work.filePath(name), newDir.filePath(name)) ||
            !FileSync::syncFile(newDir.filePath(name))) {
            *error = QStringLiteral("Impossible de copier ") + name + QStringLiteral(" dans ") + dataDir +
                     NothingRestored;
            return false;
        }
    }
    return true;
}

// "RentDB" belongs to the main thread, where the restore may not run. True when it was open.
bool closeConnection()
{
    bool wasOpen = false;
    onWindowThread([&] {
        wasOpen = RentDb::isOpen();
        RentDb::close();
    });
    return wasOpen;
}

void reopenConnection(const Options &options, QString *error)
{
    QStringList problems;
    QString message;
    bool opened = false;
    onWindowThread(
        [&] { opened = RentDb::open(options.dataDir, options.connectionWorkDir, &problems, &message); });
    if (!opened || !problems.isEmpty()) {
        error->append(QStringLiteral("\nImpossible de se connecter à la base de données RentDB : ") +
                      message + problems.join(QLatin1Char('\n')));
    }
}

bool startJournal(const QDir &data, const QStringList &chosen, QVector<JournalEntry> *journal, QString *error)
{
    for (const QString &name : chosen)
        journal->append({name, data.exists(name)});
    if (!writeJournal(data, JournalForward, *journal)) {
        QFile::remove(data.filePath(JournalFile));
        *error = QStringLiteral("Impossible d'écrire le fichier : ") + data.filePath(JournalFile) +
                 NothingRestored;
        return false;
    }
    return true;
}

// The earlier file keeps a second name in oldDir and its engine companions move there; the
// staged file then takes its name.
bool placeFile(const QDir &data, const QDir &newDir, const QDir &oldDir, Move *move)
{
    const QString &name = move->name;
    bool ok = true;
    if (data.exists(name)) {
        QFile::remove(oldDir.filePath(name));
        ok = move->kept = keepCopy(data.filePath(name), oldDir.filePath(name));
    }
    // A journal beside the earlier file must never be played onto the restored one.
    for (const char *suffix : EngineCompanions) {
        const QString companion = name + QLatin1String(suffix);
        if (ok && data.exists(companion)) {
            ok = renameOver(data.filePath(companion), oldDir.filePath(companion));
            if (ok)
                move->companions << companion;
        }
    }
    if (ok)
        ok = move->placed = renameOver(newDir.filePath(name), data.filePath(name));
    return ok;
}

enum class SwapOutcome { Swapped, Failed, Interrupted };

// Every move is recorded, the failed one too, so that it can be rolled back.
SwapOutcome placeFiles(const QDir &data, const QDir &newDir, const QDir &oldDir, const QStringList &chosen,
                       QVector<Move> *moves, QString *failure)
{
    for (const QString &name : chosen) {
        Move move;
        move.name = name;
        const bool ok = placeFile(data, newDir, oldDir, &move);
        moves->append(move);
        if (!ok) {
            *failure = data.filePath(name);
            return SwapOutcome::Failed;
        }
        if (faultBetweenRenames && !faultBetweenRenames())
            return SwapOutcome::Interrupted;
    }
    return SwapOutcome::Swapped;
}

// Every earlier file back in place, the journal gone.
void undoPlacedFiles(const QDir &data, const QDir &oldDir, const QVector<JournalEntry> &journal,
                     const QVector<Move> &moves)
{
    // Undone at the next start as well if this is interrupted.
    writeJournal(data, JournalBack, journal);
    rollBack(data, oldDir, moves);
    FileSync::syncDirectory(data.path());
    QFile::remove(data.filePath(JournalFile));
    FileSync::syncDirectory(data.path());
}

// The swap made final: the journal and the earlier files' second names gone.
void settlePlacedFiles(const QDir &data, const QDir &oldDir, const QVector<Move> &moves)
{
    FileSync::syncDirectory(data.path());
    QFile::remove(data.filePath(JournalFile));
    FileSync::syncDirectory(data.path());
    for (const Move &move : moves) {
        if (move.kept)
            QFile::remove(oldDir.filePath(move.name));
        for (const QString &companion : move.companions)
            QFile::remove(oldDir.filePath(companion));
    }
}

// The connection is closed while the files are replaced and opened again after, whatever
// happened, except when a test stops the swap as a kill would.
bool swapFiles(const Options &options, const QStringList &chosen, QStringList *restored, QString *error)
{
    const QDir data(options.dataDir);
    const QDir newDir(data.filePath(NewFilesDir));
    const QDir oldDir(data.filePath(OldFilesDir));
    if (!prepareStaging(options.dataDir, newDir, oldDir, error))
        return false;
    auto removeStaging = qScopeGuard([&] {
        QDir(newDir.path()).removeRecursively();
        if (oldDir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QDir().rmdir(oldDir.path());
    });
    if (!stageFiles(QDir(options.workDir), newDir, chosen, options.dataDir, error))
        return false;

    const bool wasOpen = closeConnection();
    auto reopen = qScopeGuard([&] {
        if (wasOpen)
            reopenConnection(options, error);
    });

    QVector<JournalEntry> journal;
    if (!startJournal(data, chosen, &journal, error))
        return false;
    QVector<Move> moves;
    QString failure;
    switch (placeFiles(data, newDir, oldDir, chosen, &moves, &failure)) {
    case SwapOutcome::Interrupted:
        // Stops here as a kill would: staging, journal and connection left as they are.
        removeStaging.dismiss();
        reopen.dismiss();
        return false;
    case SwapOutcome::Failed:
        undoPlacedFiles(data, oldDir, journal, moves);
        *error =
            QStringLiteral("Impossible de remplacer le fichier : ") + failure +
            QStringLiteral("\nLa restauration est annulée, les tables sont restées telles qu'elles étaient.");
        return false;
    case SwapOutcome::Swapped:
        break;
    }
    settlePlacedFiles(data, oldDir, moves);
    if (restored)
        *restored = chosen;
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
                *error =
                    QStringLiteral("La restauration interrompue n'a pas pu être terminée : les tables sont "
                                   "restées telles qu'elles étaient avant elle.");
        }
    } else {
        done = undoSwap(data, oldDir, newDir, entries);
    }
    FileSync::syncDirectory(dataDir);
    if (!done) {
        *error = QStringLiteral("La restauration interrompue n'a pas pu être terminée ni annulée dans ") +
                 dataDir + QStringLiteral(" : restaurez à nouveau la sauvegarde avec « Restaurer ».");
        return false;
    }
    QFile::remove(data.filePath(JournalFile));
    FileSync::syncDirectory(dataDir);
    QDir(newDir.path()).removeRecursively();
    QDir(oldDir.path()).removeRecursively();
    return true;
}

bool removeLeftoverStaging(const QString &dataDir, QString *error)
{
    const QDir data(dataDir);
    if (data.exists(JournalFile))
        return true;
    QStringList folders;
    QSet<QString> checked;
    QStringList unsound;
    for (const QString &folder : {NewFilesDir, OldFilesDir}) {
        const QDir staging(data.filePath(folder));
        if (!staging.exists())
            continue;
        folders << staging.path();
        // A staged table is needed only while the table in place is not whole.
        for (const QString &name : staging.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const Schema::Table *table = tableOfStem(stemOf(name));
            if (!table || name != table->fileName || checked.contains(name))
                continue;
            checked.insert(name);
            QString reason = QStringLiteral("le fichier est absent");
            if (!data.exists(name) || !TableFileCheck::check(data.filePath(name), *table, &reason))
                unsound << name + QStringLiteral(" : ") + reason;
        }
    }
    if (!unsound.isEmpty()) {
        *error = QStringLiteral("Une restauration interrompue a laissé des copies de tables dans ") +
                 folders.join(QStringLiteral(" et ")) +
                 QStringLiteral(" ; elles sont conservées car ces tables ne sont pas intactes :\n") +
                 unsound.join(QLatin1Char('\n')) +
                 QStringLiteral("\nRestaurez à nouveau la sauvegarde avec « Restaurer ».");
        return false;
    }
    for (const QString &folder : folders)
        QDir(folder).removeRecursively();
    if (!folders.isEmpty())
        FileSync::syncDirectory(dataDir);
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
    if (!prepareWorkDir(options, error))
        return false;
    ArchiveUnpack archive(options.archivePath, options.workDir);
    if (!archive.open(error)) {
        error->append(NothingRestored);
        return false;
    }
    // Where the tables are not files (the agency server) the unpacking is the first part of the
    // bar, loading the rows the rest.
    const bool onServer = !Storage::ofSource().tablesAreFiles();
    std::unique_ptr<ProgressPhases> phases;
    if (onServer)
        phases = std::make_unique<ProgressPhases>(progress, QVector<int>{1, 3});
    if (!archive.unpack(onServer ? phases->phase(0) : progress, error)) {
        error->append(NothingRestored);
        return false;
    }
    if (afterUnpacking)
        afterUnpacking();

    QStringList chosen;
    if (!chooseFiles(options, &chosen, error))
        return false;
    if (chosen.isEmpty())
        return true;
    if (onServer)
        return loadOntoServer(options.workDir, chosen, phases->phase(1), restored, error);
    return swapFiles(options, chosen, restored, error);
}

} // namespace RestoreArchive
