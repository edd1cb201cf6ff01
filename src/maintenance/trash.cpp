#include "trash.h"

#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

bool liesUnder(const QString &path, const QString &directory)
{
    const QString dir = QFileInfo(directory).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !dir.isEmpty() && !file.isEmpty() && file.startsWith(dir + QLatin1Char('/'));
}

// A trash of the volume the file was on (".Trash/<uid>" or ".Trash-<uid>" at its top).
bool isVolumeTrash(const QString &path)
{
    const QString uid = QString::number(::getuid());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.contains(QStringLiteral("/.Trash-") + uid + QStringLiteral("/files/"))
        || canonical.contains(QStringLiteral("/.Trash/") + uid + QStringLiteral("/files/"));
}

QString datedBackupName(const QString &path)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QLatin1Char('.') + stamp + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".bak");
    return candidate;
}

} // namespace

bool moveToTrash(const QString &path, QString *where, QString *error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString current = path;
    if (!dataHome.isEmpty() && QDir().mkpath(dataHome)) {
        QString trashed;
        if (QFile::moveToTrash(path, &trashed)) {
            if (liesUnder(trashed, dataHome) || isVolumeTrash(trashed)) {
                if (where)
                    *where = trashed;
                return true;
            }
            // Landed somewhere that is no trash: take it back beside its old place, renamed.
            current = trashed;
        }
    }
    const QString backup = datedBackupName(path);
    if (!QFile::rename(current, backup)) {
        if (error)
            *error = QStringLiteral("Impossible de mettre de côté le fichier : ") + path;
        return false;
    }
    if (where)
        *where = backup;
    return true;
}
