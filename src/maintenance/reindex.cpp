#include "reindex.h"

#include "backuparchive.h"
#include "store/datasource.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/serverconnection.h"
#include "store/serverschema.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace Reindex {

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
        const QStringList names = dir.entryList({base + QStringLiteral(".*")},
                                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            if (!isAuxiliaryFile(name, table))
                continue;
            // QFile::remove refuses a directory: such an entry is reported, never emptied.
            if (!QFile::remove(dir.filePath(name)))
                failures << QStringLiteral("- ") + prefix + name;
        }
        if (progress)
            progress(i + 1);
    }
    return failures;
}

std::function<void()> duringDeletion;

QString busyMessage(const QString &tableName)
{
    return QStringLiteral("La réindexation a échoué : la table %1 est en cours d'utilisation à un autre poste, "
                          "réessayez dans un moment.")
        .arg(tableName);
}

namespace {

// What the server's own checks leave to us: every table answers, and no key is held twice
// (a damaged index could have let one through).
QStringList serverTableFailures(const QSqlDatabase &db)
{
    QStringList failures;
    for (const Schema::Table &table : Schema::tables()) {
        QStringList keys;
        for (const Schema::Index &index : table.indexes)
            if (index.primary)
                for (int field : index.keyFields)
                    keys << Engine::name(db, table.fields.at(field - 1).name);
        if (keys.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1) twice")
                        .arg(Engine::name(db, table.name), keys.join(QStringLiteral(", "))))
            || !q.next()) {
            failures << table.name + QStringLiteral(" : ") + q.lastError().text();
            continue;
        }
        const qint64 twice = q.value(0).toLongLong();
        if (twice > 0)
            failures << QStringLiteral("La table %1 a %2 clé(s) en double : restaurez-la à partir d'une sauvegarde avec « Restaurer ».")
                            .arg(table.name)
                            .arg(twice);
    }
    return failures;
}

// The server's tables brought to their description, their keys checked and every table
// re-indexed by the server, all on one connection of the calling thread. A table held
// elsewhere beyond the wait stops the work with busyMessage.
QStringList checkAndRebuildOnServer()
{
    ServerConnection server(DataSource::current(), DataSource::password());
    if (!server.isOpen())
        return {QStringLiteral("Serveur de l'agence : ") + server.errorText()};
    const QSqlDatabase db = server.database();
    QStringList failures;
    QString message;
    // Another counter's transaction must not keep the maintenance waiting without end.
    if (!ServerConnection::setLockWait(db, false, &message))
        return {QStringLiteral("Serveur de l'agence : ") + message};
    if (!ServerSchema::ensureCollation(db, &message))
        failures << message;
    for (const Schema::Table &table : Schema::tables()) {
        message.clear();
        ServerSchema::Outcome outcome;
        if (ServerSchema::bringToDescription(db, table, &outcome, &message))
            continue;
        if (outcome == ServerSchema::Outcome::Busy)
            return failures << busyMessage(table.name);
        failures << table.name + QStringLiteral(" : ") + message;
    }
    failures += serverTableFailures(db);
    for (const Schema::Table &table : Schema::tables()) {
        QSqlQuery reindex(db);
        if (reindex.exec(QStringLiteral("REINDEX TABLE %1").arg(Engine::name(db, table.name))))
            continue;
        if (ServerConnection::isLockTimeout(reindex.lastError()))
            return failures << busyMessage(table.name);
        failures << table.name + QStringLiteral(" : ") + reindex.lastError().text();
    }
    return failures;
}

} // namespace

bool checkAndRebuild(const QString &directory, QString *error)
{
    QStringList failures;
    if (DataSource::isServer()) {
        failures = checkAndRebuildOnServer();
    } else {
        failures = checkStructure(directory).failures;
        const QDir dir(directory);
        for (const Schema::Table &table : Schema::tables()) {
            const QString path = dir.filePath(table.fileName);
            if (!QFileInfo::exists(path))
                continue;
            QString rebuildError;
            if (!rebuildTableIndexes(path, table, &rebuildError))
                failures << rebuildError;
        }
    }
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
    // The server keeps no auxiliary files: only its indexes are rebuilt, below.
    if (!DataSource::isServer()) {
        int reached = 0;
        outcome.undeletable = deleteAuxiliaryFiles(directory, [&](int line) {
            deletion.notifyAdvanced(line - reached);
            reached = line;
        });
    }
    deletion.notifyEnd();
    if (outcome.undeletable.isEmpty())
        checkAndRebuild(directory, &outcome.rebuildError);
    return outcome;
}

} // namespace Reindex
