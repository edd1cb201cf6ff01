/*
 * Unpacks a backup archive into a work directory in steps that must run in order. open empties the
 * directory, opens the archive read-only with consistency checks and lists its entries. That
 * listing refuses odd or repeated names and an unpacked size out of proportion. unpack then
 * extracts every entry except the engine's companion files, reporting each chunk to the progress
 * notices. The destructor discards the archive and, once open has emptied the directory, empties
 * it again, so the extracted files last only as long as the object.
 */
#include "archiveunpack.h"

#include "archiveerrors.h"
#include "backuparchive.h"
#include "restorearchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace
{

QString sizeText(qint64 bytes)
{
    // Bytes shown in mebibytes with one decimal: 3 670 016 bytes gives "3.5 Mo".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" Mo");
}

// A missing or empty directory gives true. Every entry is tried even after a failure, and the
// result is false if any removal failed.
bool emptyDirectory(const QString &path)
{
    QDir dir(path);
    bool ok = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A symbolic link to a directory is removed as a link, so the directory it points to is
        // left alone.
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    return ok;
}

// False with errno telling why.
bool writeAll(int fd, const char *data, qint64 size)
{
    // write may take fewer bytes than asked, so the loop resumes at the offset reached. EINTR
    // retries, and a zero-byte write ends the loop as a failure instead of spinning.
    for (qint64 done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size_t(size - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

ArchiveUnpack::ArchiveUnpack(const QString &archivePath, const QString &workDir)
    : m_archivePath(archivePath), m_workDir(workDir)
{
}

ArchiveUnpack::~ArchiveUnpack()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_workDirEmptied)
        emptyDirectory(m_workDir);
}

bool ArchiveUnpack::open(QString *error)
{
    if (!emptyDirectory(m_workDir)) {
        *error = QStringLiteral("Impossible de vider le répertoire de travail : ") + m_workDir;
        return false;
    }
    // Set only after the emptying succeeds, so the destructor clears the directory only when this
    // object prepared it.
    m_workDirEmptied = true;
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening, so a damaged archive
    // can be refused here, before anything is written.
    m_archive = zip_open(QFile::encodeName(m_archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_archive) {
        *error =
            QStringLiteral("Le fichier de sauvegarde est illisible ou n'est pas une archive ZIP valide : ") +
            m_archivePath + QStringLiteral("\n(") + ArchiveErrors::zipCodeText(code) + QLatin1Char(')');
        return false;
    }
    return listEntries(error);
}

bool ArchiveUnpack::listEntries(QString *error)
{
    using namespace RestoreArchive;
    // The archive's size on disk bounds the expansion ratio below. It is taken as at least 1, so
    // an empty file still gives a limit.
    const qint64 archiveSize = QFileInfo(m_archivePath).size();
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            *error = QStringLiteral("Le fichier de sauvegarde est illisible : ") +
                     ArchiveErrors::zipText(zip_get_error(m_archive));
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        // Each name becomes a file in the work directory created with O_EXCL, so names must pass
        // isPlainFileName and appear only once.
        if (!isPlainFileName(name) || seen.contains(name)) {
            *error =
                QStringLiteral("L'archive contient un nom de fichier refusé : \"") + name + QLatin1Char('"');
            return false;
        }
        seen.insert(name);
        // Each declared size is capped at MaxUnpackedBytes + 1 before it is added. A huge value
        // then cannot overflow the total, yet alone it still passes the limit.
        total += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(MaxUnpackedBytes) + 1));
        // The archive is refused when the total passes MaxUnpackedBytes outright, or when the
        // total is above HarmlessUnpackedBytes and also more than MaxExpansionRatio times the
        // archive's size. Small totals pass whatever their ratio.
        if (total > MaxUnpackedBytes ||
            (total > HarmlessUnpackedBytes && total > MaxExpansionRatio * qMax<qint64>(archiveSize, 1))) {
            *error =
                QStringLiteral("L'archive est refusée : son contenu décompressé serait démesuré (plus de ") +
                sizeText(total) + QStringLiteral(" pour une archive de ") + sizeText(archiveSize) +
                QStringLiteral(").");
            return false;
        }
        // The declared size is kept, because extractEntry holds the bytes actually read to it.
        m_entries.append({quint64(i), name, qint64(st.size)});
    }
    return true;
}

bool ArchiveUnpack::unpack(const ArchiveProgress &progress, QString *error)
{
    // The total includes the skipped engine files. Each of them is reported as advanced by its
    // size, so the bar still reaches the total.
    qint64 total = 0;
    for (const Entry &entry : m_entries)
        total += entry.size;
    progress.notifyTotal(total);
    for (const Entry &entry : m_entries) {
        // The engine's companions are never restored: a stale journal would be played
        // onto the restored table.
        if (BackupArchive::isEngineFile(entry.name)) {
            progress.notifyAdvanced(entry.size);
            continue;
        }
        ExtractFailure failure;
        if (!extractEntry(entry, progress, &failure)) {
            // A disk failure names the work directory and the space the whole backup needs. Any
            // other failure reads as an unreadable archive, naming the entry.
            if (failure.disk)
                *error = QStringLiteral("Impossible de décompresser la sauvegarde dans ") + m_workDir +
                         QStringLiteral(" : ") + failure.text + QStringLiteral(" (") + sizeText(total) +
                         QStringLiteral(" nécessaires).");
            else
                *error = QStringLiteral("Le fichier de sauvegarde est illisible (") + entry.name +
                         QStringLiteral(" : ") + failure.text + QLatin1Char(')');
            return false;
        }
    }
    progress.notifyEnd();
    return true;
}

bool ArchiveUnpack::extractEntry(const Entry &entry, const ArchiveProgress &progress, ExtractFailure *failure)
{
    zip_file_t *file = zip_fopen_index(m_archive, entry.index, 0);
    if (!file) {
        failure->text = ArchiveErrors::zipText(zip_get_error(m_archive));
        return false;
    }
    auto closeFile = qScopeGuard([&] { zip_fclose(file); });
    const QString target = QDir(m_workDir).filePath(entry.name);
    // Written with the system's calls, so that the system's own reason (a full disk) is kept.
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // errno is read inside the lambda, which is called right after the failing system call, so it
    // still holds that call's reason.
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
        // Checked before writing, so content longer than declared stops at the first excess chunk
        // and the size limits from listEntries hold.
        if (written > entry.size) {
            failure->text = QStringLiteral("contenu plus long que annoncé");
            return false;
        }
        if (!writeAll(fd, buffer.constData(), n))
            return diskFailed();
        progress.notifyAdvanced(n);
    }
    // Content shorter than declared is refused as well.
    if (written != entry.size) {
        failure->text = QStringLiteral("contenu tronqué");
        return false;
    }
    // fsync makes the data reach the disk before success is reported. A late write error, such as
    // a full disk, surfaces here as a disk failure.
    if (::fsync(fd) != 0)
        return diskFailed();
    return true;
}
