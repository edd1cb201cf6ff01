#include "startup.h"

#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sharedvalues.h"
#include "maintenance/backuparchive.h"
#include "maintenance/restorearchive.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/storage.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Startup
{

bool ensureDirectory(const QString &path)
{
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return true;
    ShowError(QStringLiteral("Impossible de créer le répertoire : ") + path + QLatin1Char('\n'));
    return false;
}

bool prepareDirectories(const AppContext &context, bool *createdDataDir)
{
    *createdDataDir = false;
    if (!ensureDirectory(context.pictureDir()) || !ensureDirectory(context.tempDir()))
        return false;
    if (QFileInfo(context.dataDir()).isDir())
        return true;
    if (!ensureDirectory(context.dataDir()))
        return false;
    *createdDataDir = true;
    return true;
}

void chooseSource(const AppContext &context)
{
    DataSource::use(DataSource::read(context.settingsFile()));
}

bool createUsersTable(const QString &dataDir)
{
    const Schema::Table *users = Schema::findTable(QStringLiteral("FUSERS"));
    if (!users || QFileInfo::exists(QDir(dataDir).filePath(users->fileName)))
        return true;
    const StructureCheckReport report = checkStructure(dataDir, {*users});
    if (report.ok())
        return true;
    QFile::remove(QDir(dataDir).filePath(users->fileName));
    ShowError(QStringLiteral("La table des utilisateurs n'a pas pu être créée dans ") + dataDir +
              QStringLiteral(" :\n") + report.failures.join(QLatin1Char('\n')));
    return false;
}

bool createDatabase(const QString &dataDir, bool createdDataDir)
{
    const QVector<Schema::Table> tables = createdDataDir ? Schema::tables() : tablesInEmptyFiles(dataDir);
    if (tables.isEmpty())
        return true;
    const QDir dir(dataDir);
    QStringList madeNow;
    for (const Schema::Table &table : tables)
        for (const QString &name : {table.fileName, table.fileName + QStringLiteral("-journal")})
            if (!dir.exists(name))
                madeNow << name;
    const StructureCheckReport report = checkStructure(dataDir, tables);
    if (!report.ok()) {
        // Files left empty would be opened as tables at the next start; a file found empty
        // stays as it was found, and is tried again then.
        for (const QString &name : madeNow)
            QFile::remove(dir.filePath(name));
        if (createdDataDir)
            QDir().rmdir(dataDir);
        ShowError(QStringLiteral("La base de données n'a pas pu être créée dans ") + dataDir +
                  QStringLiteral(" :\n") + report.failures.join(QLatin1Char('\n')) +
                  QStringLiteral("\nVérifiez qu'il reste de la place sur le disque et que le dossier est "
                                 "modifiable, puis relancez le programme."));
        return false;
    }
    prompt().information(QStringLiteral("Création de la base de données terminée !"));
    return true;
}

namespace
{

// What the source needs before the connection opens: on the agency server its tables are
// created in an empty database, as on an empty D1000. A password nothing else gives is asked
// up to PasswordTries times, as the program's own, and kept in memory only.
bool prepareSource(const AppContext &context)
{
    const Storage &engine = Storage::ofSource();
    QString message;
    Storage::Reach reach = engine.reach(DataSource::password(), &message);
    for (int attempt = 0; reach == Storage::Reach::WantsPassword && attempt < PasswordTries; ++attempt) {
        if (attempt > 0)
            prompt().warning(message);
        QString password;
        if (!prompt().secretInput(QStringLiteral("Serveur de l'agence"),
                                  QStringLiteral("Mot de passe de %1 sur %2 :")
                                      .arg(DataSource::current().user, DataSource::current().host),
                                  &password))
            return false;
        DataSource::setPassword(password);
        reach = engine.reach(password, &message);
    }
    if (reach != Storage::Reach::Ready) {
        ShowError(message);
        return false;
    }
    const QStringList failures = engine.prepareOpening(context.dataDir());
    if (!failures.isEmpty()) {
        ShowError(failures.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

} // namespace

bool connectDatabase(const AppContext &context)
{
    chooseSource(context);
    if (!prepareSource(context))
        return false;
    QStringList problems;
    QString error;
    if (!RentDb::open(context.dataDir(), context.tempDir(), &problems, &error)) {
        ShowError(QStringLiteral("Impossible de se connecter à la base de données myDB") + QLatin1Char('\n') +
                  error);
        return false;
    }
    if (!problems.isEmpty())
        ShowError(QStringLiteral("Certaines tables ne peuvent pas être ouvertes :\n") +
                  problems.join(QLatin1Char('\n')));
    return true;
}

void makeDataFilesWritable(const QString &dataDir)
{
    const QDir dir(dataDir);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : files)
        if (!(info.permissions() & QFileDevice::WriteOwner))
            QFile::setPermissions(info.absoluteFilePath(),
                                  info.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

namespace
{

// SQLite's companions of a database ("-journal", "-wal", "-shm", the super-journal "-mj...").
bool isEngineCompanion(const QString &name)
{
    return name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal")) ||
           name.endsWith(QLatin1String("-shm")) || name.contains(QLatin1String("-mj"));
}

} // namespace

void removeWorkFiles(const AppContext &context)
{
    // A journal or super-journal may still be needed to settle a commit cut short; the
    // database it belongs to stays with it.
    RentDb::removeStaleSuperJournals(context.tempDir());
    QDir temp(context.tempDir());
    const QStringList names = temp.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (isEngineCompanion(name))
            continue;
        const bool hasCompanion = std::any_of(names.cbegin(), names.cend(), [&](const QString &other) {
            return other.startsWith(name + QLatin1Char('-')) && isEngineCompanion(other);
        });
        if (!hasCompanion)
            temp.remove(name);
    }
    // Left by a backup or a restore that was killed.
    QDir(temp.filePath(QStringLiteral("snapshot"))).removeRecursively();
    QDir(temp.filePath(QStringLiteral("restore"))).removeRecursively();
    // A backup killed while writing or putting the earlier archive aside, in the data
    // directory, a weekday folder of the backups at exit or a folder the user chose.
    const QDir data(context.dataDir());
    QStringList archiveDirs{context.dataDir()};
    for (int day = 1; day <= 7; ++day)
        archiveDirs << data.filePath(Shared::dayName(day));
    for (const QString &dir : archiveDirs)
        BackupArchive::removeKilledWork(dir);
    // Another counter may be writing its backup to a folder both were given: only what has
    // not moved for a while is a kill's leftover.
    const QDateTime settledBefore = QDateTime::currentDateTime().addSecs(-BackupArchive::SettledSeconds);
    for (const QString &dir : BackupArchive::rememberedFolders(context.settingsFile()))
        BackupArchive::removeKilledWork(dir, settledBefore);
}

void finishInterruptedRestore(const AppContext &context)
{
    QString message;
    if (!RestoreArchive::finishInterrupted(context.dataDir(), &message)) {
        ShowError(message);
        return;
    }
    if (!message.isEmpty())
        prompt().warning(message);
    message.clear();
    if (!RestoreArchive::removeLeftoverStaging(context.dataDir(), &message))
        ShowError(message);
}

} // namespace Startup
