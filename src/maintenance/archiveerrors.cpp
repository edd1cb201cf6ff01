/*
 * Turns error codes from libzip, the system's errno and SQLite into French texts for the user.
 * zipText maps the libzip code and adds the system reason only for the errno values that have a
 * French wording. It then keeps libzip's own message in brackets. zipCodeText wraps a bare libzip
 * code in a temporary error for zipText. sqliteText maps the primary result code and brackets the
 * engine's message.
 */
#include "archiveerrors.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <zip.h>

namespace ArchiveErrors
{

// Several codes share one text: ENOSPC with EDQUOT, EACCES with EPERM. Any other code falls back
// to strerror decoded in the local encoding, so its language follows the system.
QString systemText(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("plus de place sur le disque");
    case EFBIG:
        return QStringLiteral("fichier trop grand pour le disque");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case ENOENT:
        return QStringLiteral("fichier ou répertoire introuvable");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie sur le disque");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

namespace
{

// Unlisted libzip codes all get the general archive-error text. The three encryption and password
// codes share one text.
QString codeText(int code)
{
    switch (code) {
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("archive sur plusieurs disques non prise en charge");
    case ZIP_ER_RENAME:
        return QStringLiteral("impossible de renommer le fichier temporaire");
    case ZIP_ER_CLOSE:
        return QStringLiteral("erreur à la fermeture du fichier");
    case ZIP_ER_SEEK:
        return QStringLiteral("erreur de positionnement dans le fichier");
    case ZIP_ER_READ:
        return QStringLiteral("erreur de lecture");
    case ZIP_ER_WRITE:
        return QStringLiteral("erreur d'écriture");
    case ZIP_ER_CRC:
        return QStringLiteral("contenu endommagé (somme de contrôle incorrecte)");
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
        return QStringLiteral("impossible d'ouvrir le fichier");
    case ZIP_ER_EXISTS:
        return QStringLiteral("l'archive contient deux fois le même nom de fichier");
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("impossible de créer le fichier temporaire");
    case ZIP_ER_ZLIB:
        return QStringLiteral("erreur de décompression");
    case ZIP_ER_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("méthode de compression non prise en charge");
    case ZIP_ER_EOF:
        return QStringLiteral("fin de fichier prématurée (archive tronquée)");
    case ZIP_ER_NOZIP:
        return QStringLiteral("ce fichier n'est pas une archive ZIP");
    case ZIP_ER_INCONS:
        return QStringLiteral("archive incohérente ou endommagée");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("archive chiffrée non prise en charge");
    default:
        return QStringLiteral("erreur de l'archive");
    }
}

} // namespace

QString zipText(const zip_error *error)
{
    // The const is cast away because zip_error_strerror takes a non-const zip_error_t.
    auto *e = const_cast<zip_error_t *>(error);
    QString text = codeText(zip_error_code_zip(e));
    // The second code is read as an errno only when libzip marks it as a system error. For other
    // kinds it is not an errno, and systemText would misname it.
    const int systemCode = zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0;
    // Only the errno values with a French text in systemText are added after " : ". Others are
    // left to libzip's message in brackets. A write error with ENOSPC reads "erreur d'écriture :
    // plus de place sur le disque (…)".
    const QString system = systemCode == ENOSPC || systemCode == EDQUOT || systemCode == EFBIG ||
                                   systemCode == EROFS || systemCode == EACCES || systemCode == EPERM ||
                                   systemCode == ENOENT || systemCode == EIO
                               ? systemText(systemCode)
                               : QString();
    if (!system.isEmpty())
        text += QStringLiteral(" : ") + system;
    return text + QStringLiteral(" (") + QString::fromUtf8(zip_error_strerror(e)) + QLatin1Char(')');
}

QString zipCodeText(int zipCode)
{
    zip_error_t error;
    // zip_open reports only an int code, so a temporary error is built from it for zipText and
    // released once its text is made.
    zip_error_init_with_code(&error, zipCode);
    const QString text = zipText(&error);
    zip_error_fini(&error);
    return text;
}

QString sqliteText(int resultCode, const QString &engineMessage)
{
    QString text;
    // Extended result codes keep the primary code in the low byte, so masking with 0xff lets
    // SQLITE_IOERR_WRITE, for example, match the SQLITE_IOERR case.
    switch (resultCode & 0xff) {
    case SQLITE_FULL:
        text = QStringLiteral("plus de place sur le disque");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("erreur d'entrée-sortie sur le disque");
        break;
    case SQLITE_NOTADB:
        text = QStringLiteral("ce fichier n'est pas une base de données");
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("base de données endommagée");
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("impossible d'ouvrir le fichier");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("table occupée par un autre programme");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        text = QStringLiteral("accès refusé");
        break;
    default:
        text = QStringLiteral("erreur de la base de données");
        break;
    }
    return text + QStringLiteral(" (") + engineMessage + QLatin1Char(')');
}

} // namespace ArchiveErrors
