#pragma once

// Helpers shared by the backup, restore, automatic-backup and re-indexing tests.

#include "core/sqlvalues.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/scopedconnection.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <zip.h>

namespace Fixtures
{

// A value of the described type for row n of a table.
inline QVariant valueFor(const Schema::Field &field, int n)
{
    switch (field.type) {
    case Schema::Alpha:
        return (field.name.left(2) + QString::number(n)).right(field.size);
    case Schema::Date:
        return QDate(2020, 1, 1).addDays(n * 7 + field.name.size()).toString(Qt::ISODate);
    case Schema::Time:
        return QTime(8, 0).addSecs(n * 60).toString(QStringLiteral("HH:mm:ss"));
    case Schema::Logical:
        return n % 2;
    case Schema::MoneyType:
        return qint64(n) * 12345 + 10000;
    default:
        return n * 3 + 1;
    }
}

// Inserts rows 1..count into every described table of the open connection.
inline void fillTables(QSqlDatabase db, int count, int first = 1)
{
    for (const Schema::Table &table : Schema::tables()) {
        QStringList names, marks;
        for (const Schema::Field &f : table.fields) {
            names << Engine::name(db, f.name);
            marks << QStringLiteral("?");
        }
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(Engine::name(db, table.name), names.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(',')))));
        for (int n = first; n < first + count; ++n) {
            for (const Schema::Field &f : table.fields)
                q.addBindValue(valueFor(f, n));
            QVERIFY2(q.exec(), qPrintable(q.lastQuery()));
        }
    }
}

// Every row of every described table file of dataDir, read from the files themselves.
inline QMap<QString, QStringList> dumpTables(const QString &dataDir)
{
    QMap<QString, QStringList> dump;
    for (const Schema::Table &table : Schema::tables()) {
        const QString path = QDir(dataDir).filePath(table.fileName);
        if (!QFile::exists(path)) {
            dump.insert(table.name, {QStringLiteral("<absent>")});
            continue;
        }
        ScopedConnection connection(path, true);
        QSqlQuery q(connection.database());
        QStringList rows;
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table.name)))
            rows << QStringLiteral("<unreadable>");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        dump.insert(table.name, rows);
    }
    return dump;
}

// Every row of a described table of a connection on either source, in the stored forms of
// the table files, sorted: what must come through a backup and a restore unchanged.
inline QStringList dumpTableRows(const QSqlDatabase &db, const Schema::Table &table)
{
    QStringList names, columns;
    QVector<int> types;
    for (const Schema::Field &f : table.fields) {
        names << f.name;
        types << f.type;
    }
    for (const Schema::AddedColumn &added : table.addedColumns) {
        names << added.name;
        types << Schema::Alpha;
    }
    for (const QString &name : names)
        columns << Engine::name(db, name);
    QSqlQuery q(db);
    QStringList rows;
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2")
                    .arg(columns.join(QLatin1Char(',')), Engine::name(db, table.name))))
        rows << QStringLiteral("<unreadable> ") + q.lastError().text();
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(i);
            QString text = v.isNull() ? QStringLiteral("<null>") : v.toString();
            if (!v.isNull() && types.at(i) == Schema::Date)
                text = SqlValues::fromDate(SqlValues::toDate(v)).toString();
            else if (!v.isNull() && types.at(i) == Schema::Time)
                text = SqlValues::fromTime(SqlValues::toTime(v)).toString();
            values << names.at(i) + QLatin1Char('=') + text;
        }
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

inline QMap<QString, QStringList> dumpRows(const QSqlDatabase &db)
{
    QMap<QString, QStringList> dump;
    for (const Schema::Table &table : Schema::tables())
        dump.insert(table.name, dumpTableRows(db, table));
    return dump;
}

// The same, read from the table files of a directory (an unpacked archive).
inline QMap<QString, QStringList> dumpRowsOfFiles(const QString &dir)
{
    QMap<QString, QStringList> dump;
    for (const Schema::Table &table : Schema::tables()) {
        const QString path = QDir(dir).filePath(table.fileName);
        if (!QFile::exists(path)) {
            dump.insert(table.name, {QStringLiteral("<absent>")});
            continue;
        }
        ScopedConnection connection(path, true);
        dump.insert(table.name, dumpTableRows(connection.database(), table));
    }
    return dump;
}

// Name and content hash of every file under dir (sub-directories included).
inline QMap<QString, QByteArray> fingerprint(const QString &dir)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        QFile file(path);
        if (it.fileInfo().isDir())
            result.insert(relative, "<dir>");
        else if (file.open(QIODevice::ReadOnly))
            result.insert(relative, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        else
            result.insert(relative, "<unreadable>");
    }
    return result;
}

// Entry names of a ZIP archive (empty when it cannot be opened).
inline QStringList zipEntries(const QString &path)
{
    QStringList names;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

// Writes a ZIP whose entries hold the given bytes (names taken as they are, unchecked).
inline bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    QList<QByteArray> keep; // the sources read the buffers at close
    for (const auto &entry : entries) {
        keep << entry.second;
        zip_source_t *source =
            zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        if (zip_file_add(archive, entry.first.toUtf8().constData(), source,
                         ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Damages one table file of dataDir the way a user finds it ("empty": DRIVER.db of 0 bytes;
// "othertable": FENTRETIEN.db holding FREF's table; "truncated": FCTR.DB cut in half, which
// needs some rows in it). Returns the damaged file's name.
inline QString damageTableFile(const QString &dataDir, const QString &kind)
{
    const QDir dir(dataDir);
    QString name;
    QByteArray bytes;
    if (kind == QLatin1String("empty")) {
        name = QStringLiteral("DRIVER.db");
    } else if (kind == QLatin1String("othertable")) {
        name = QStringLiteral("FENTRETIEN.db");
        bytes = readFile(dir.filePath(QStringLiteral("FREF.DB")));
    } else {
        name = QStringLiteral("FCTR.DB");
        bytes = readFile(dir.filePath(name));
        bytes.truncate(bytes.size() / 2);
    }
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return name;
}

// Sets or clears the immutable attribute: even root can then neither rename nor delete the file.
inline bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A small tmpfs mounted on dir for the life of the object (when the machine allows it).
class TinyMount
{
public:
    TinyMount(const QString &dir, const QByteArray &options) : m_dir(QFile::encodeName(dir))
    {
        QDir().mkpath(dir);
        m_mounted = ::mount("tmpfs", m_dir.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TinyMount()
    {
        if (m_mounted)
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool remount(unsigned long flags, const QByteArray &options)
    {
        return ::mount("tmpfs", m_dir.constData(), "tmpfs", MS_REMOUNT | flags, options.constData()) == 0;
    }

private:
    QByteArray m_dir;
    bool m_mounted = false;
};

} // namespace Fixtures
