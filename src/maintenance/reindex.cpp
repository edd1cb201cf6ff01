/*
 * Carries out re-indexing: optionally checks the tables, deletes the auxiliary files of every
 * table named on an OBJECT line of the descriptor, then has the storage check and rebuild them.
 * run chains these steps, stopping at the first failure, and translates descriptor lines into
 * progress.
 */
#include "reindex.h"

#include "backuparchive.h"
#include "store/schema.h"
#include "store/storage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Reindex
{

// For table "FREF.DB" the base is "FREF": "fref.px" counts as auxiliary, while "FREF.DB",
// "FREF.MB" and the engine's companions do not. A table name with no dot keeps its whole name as
// base.
bool isAuxiliaryFile(const QString &fileName, const QString &tableFileName)
{
    const QString table = tableFileName.toUpper();
    const QString base = table.left(table.indexOf(QLatin1Char('.')));
    const QString name = fileName.toUpper();
    return name != table && name != base + QStringLiteral(".MB") && !BackupArchive::isEngineFile(fileName);
}

QStringList deleteAuxiliaryFiles(const QString &directory, const std::function<void(int line)> &progress)
{
    QStringList failures;
    QDir dir(directory);
    QString prefix = directory;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // Only lines whose first word is OBJECT and that have at least three words, split on
    // whitespace and '(', name a table; the third word is taken as its file name.
    const QStringList &lines = Schema::descriptorLines();
    static const QRegularExpression separators(QStringLiteral("[\\s(]+"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        if (words.value(0).toUpper() != QLatin1String("OBJECT") || words.size() < 3)
            continue;
        const QString table = words.at(2).toUpper();
        const QString base = table.left(table.indexOf(QLatin1Char('.')));
        const QStringList names =
            dir.entryList({base + QStringLiteral(".*")},
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            if (!isAuxiliaryFile(name, table))
                continue;
            // QFile::remove refuses a directory: such an entry is reported, never emptied.
            if (!QFile::remove(dir.filePath(name)))
                failures << QStringLiteral("- ") + prefix + name;
        }
        // Called only for OBJECT lines, with their 1-based index, so the lines skipped before them
        // are counted in the next jump.
        if (progress)
            progress(i + 1);
    }
    return failures;
}

std::function<void()> duringDeletion;

QString busyMessage(const QString &tableName)
{
    return QStringLiteral(
               "La réindexation a échoué : la table %1 est en cours d'utilisation à un autre poste, "
               "réessayez dans un moment.")
        .arg(tableName);
}

bool checkAndRebuild(const QString &directory, QString *error)
{
    QString busyTable;
    // A table held elsewhere is reported after the engine's own messages.
    QStringList failures = Storage::ofSource().checkAndRebuild(directory, &busyTable);
    if (!busyTable.isEmpty())
        failures << busyMessage(busyTable);
    // A damaged table is named once, by the check or by its rebuild.
    failures.removeDuplicates();
    if (!failures.isEmpty() && error)
        *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

Outcome run(const QString &directory, bool checkFirst, const ArchiveProgress &deletion)
{
    Outcome outcome;
    if (checkFirst && !checkAndRebuild(directory, &outcome.checkError))
        return outcome;
    deletion.notifyTotal(Schema::descriptorLines().size());
    if (duringDeletion)
        duringDeletion();
    // Only table files have auxiliary files beside them; elsewhere the indexes are rebuilt below.
    if (Storage::ofSource().tablesAreFiles()) {
        int reached = 0;
        // Each notice advances by the lines passed since the previous OBJECT line; notifyEnd below
        // covers any lines after the last one.
        outcome.undeletable = deleteAuxiliaryFiles(directory, [&](int line) {
            deletion.notifyAdvanced(line - reached);
            reached = line;
        });
    }
    deletion.notifyEnd();
    // Rebuilding runs only when every auxiliary file was deleted; where tables are not files the
    // list stays empty, so it always runs.
    if (outcome.undeletable.isEmpty())
        checkAndRebuild(directory, &outcome.rebuildError);
    return outcome;
}

} // namespace Reindex
