/*
 * Sets a file aside instead of deleting it. The desktop trash is tried first, and the move counts
 * only when the result lies under the user's data directory or in a volume trash. Otherwise the
 * file is renamed to a timestamped .bak name beside the original path. copyToTrash does the same
 * with a second name of the file made in a staging directory, so the original stays where it is.
 */
#include "trash.h"

#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace
{

bool liesUnder(const QString &path, const QString &directory)
{
    // Canonical paths resolve links and are empty for a missing file, so a missing side gives
    // false. The added slash keeps /d/x from matching /d/xy.
    const QString dir = QFileInfo(directory).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !dir.isEmpty() && !file.isEmpty() && file.startsWith(dir + QLatin1Char('/'));
}

// A trash of the volume the file was on (".Trash/<uid>" or ".Trash-<uid>" at its top).
bool isVolumeTrash(const QString &path)
{
    const QString uid = QString::number(::getuid());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.contains(QStringLiteral("/.Trash-") + uid + QStringLiteral("/files/")) ||
           canonical.contains(QStringLiteral("/.Trash/") + uid + QStringLiteral("/files/"));
}

QString datedBackupName(const QString &path)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QLatin1Char('.') + stamp + QStringLiteral(".bak");
    // Example: for /d/f the candidates are f.<stamp>.bak, then f.<stamp>-1.bak, f.<stamp>-2.bak
    // and so on, until one does not exist.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate =
            path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".bak");
    return candidate;
}

} // namespace

namespace
{

// The desktop trash only; false (the file where it was, or at *current) when none can be had.
bool intoDesktopTrash(const QString &path, QString *where, QString *current)
{
    *current = path;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Both failures return before any move, leaving *current at path.
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        return false;
    // Only a recognised trash counts. A move anywhere else is reported as failure, with *current
    // naming where the file now is.
    if (liesUnder(trashed, dataHome) || isVolumeTrash(trashed)) {
        if (where)
            *where = trashed;
        return true;
    }
    // Landed somewhere that is no trash: taken back by the caller.
    *current = trashed;
    return false;
}

} // namespace

bool moveToTrash(const QString &path, QString *where, QString *error)
{
    QString current;
    if (intoDesktopTrash(path, where, &current))
        return true;
    const QString backup = datedBackupName(path);
    // Renames from wherever the file now is: its own place, or the spot outside any trash where
    // intoDesktopTrash left it.
    if (!QFile::rename(current, backup)) {
        if (error)
            *error = QStringLiteral("Impossible de mettre de côté le fichier : ") + path;
        return false;
    }
    if (where)
        *where = backup;
    return true;
}

bool copyToTrash(const QString &path, QString *where, QString *error)
{
    const QFileInfo info(path);
    // A second name in a staging directory beside the file, so that the trash keeps its name.
    const QString stagingDir =
        info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".corbeille"));
    // Anything left in the staging directory by an earlier call is cleared first.
    QDir(stagingDir).removeRecursively();
    const QString staged = QDir(stagingDir).filePath(info.fileName());
    // A hard link gives the file a second name without copying its data. When linking fails, a
    // full copy is made instead.
    const bool made = QDir().mkpath(stagingDir) && (::link(QFile::encodeName(path).constData(),
                                                           QFile::encodeName(staged).constData()) == 0 ||
                                                    QFile::copy(path, staged));
    bool ok = false;
    if (made) {
        QString current;
        ok = intoDesktopTrash(staged, where, &current);
        if (!ok) {
            // The .bak name is formed from the original path, so the fallback lands beside the
            // original, not in the staging directory.
            const QString backup = datedBackupName(path);
            ok = QFile::rename(current, backup);
            if (ok && where)
                *where = backup;
        }
    }
    // The staging directory is removed in every case; a staged file already moved to the trash has
    // left it.
    QDir(stagingDir).removeRecursively();
    if (!ok && error)
        *error = QStringLiteral("Impossible de mettre de côté le fichier : ") + path;
    return ok;
}
