#include "startup.h"

#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "store/rentdb.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Startup {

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

bool createDatabase(const QString &dataDir)
{
    const StructureCheckReport report = checkStructure(dataDir);
    if (!report.ok()) {
        ShowError(report.failures.join(QLatin1Char('\n')));
        return false;
    }
    prompt().information(QStringLiteral("Création de la base de données terminée !"));
    return true;
}

bool connectDatabase(const AppContext &context)
{
    QStringList problems;
    QString error;
    if (!RentDb::open(context.dataDir(), context.tempDir(), &problems, &error)) {
        ShowError(QStringLiteral("Impossible de se connecter à la base de données myDB") + QLatin1Char('\n') + error);
        return false;
    }
    if (!problems.isEmpty())
        ShowError(QStringLiteral("Certaines tables ne peuvent pas être ouvertes :\n") + problems.join(QLatin1Char('\n')));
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

void removeWorkFiles(const AppContext &context)
{
    DeleteFiles(context.tempDir(), QStringLiteral("*.*"));
}

} // namespace Startup
