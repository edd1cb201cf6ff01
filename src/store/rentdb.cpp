#include "rentdb.h"

#include "structurecheck.h"

#include "collation.h"
#include "datasource.h"
#include "schema.h"
#include "serverconnection.h"
#include "serverschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

namespace RentDb
{

namespace
{

// SQLite opens a file it may not write read-only and keeps it so for the whole run, so every
// save to that table would fail: the file gets its write permission back first.
bool makeWritable(const QString &path)
{
    const QFileInfo before(path);
    if (before.isWritable() && (before.permissions() & QFileDevice::WriteOwner))
        return true;
    QFile::setPermissions(path, before.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return QFileInfo(path).isWritable();
}

bool attachedReadOnly(const QSqlDatabase &db, const QString &schema)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    auto *connection = *static_cast<sqlite3 *const *>(handle.constData());
    return connection && sqlite3_db_readonly(connection, schema.toUtf8().constData()) == 1;
}

QString readOnlyMessage(const QString &fileName)
{
    return fileName +
           QStringLiteral(" : le fichier est en lecture seule et n'a pas pu être rendu modifiable ; "
                          "les modifications de cette table ne pourront pas être enregistrées.");
}

} // namespace

QString mainFileName()
{
    return QStringLiteral("rentdb.main");
}

void removeStaleSuperJournals(const QString &workDir)
{
    QDir dir(workDir);
    const QStringList names =
        dir.entryList({mainFileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The engine writes the full path of every journal of the commit, each ended by a zero.
        bool needed = false;
        for (const QByteArray &journal : file.readAll().split('\0')) {
            const QString path = QFile::decodeName(journal);
            needed = needed || (QDir::isAbsolutePath(path) && QFileInfo::exists(path));
        }
        file.close();
        if (!needed)
            dir.remove(name);
    }
}

namespace
{

const int PageCacheKiB = 32 * 1024;

// Runs a setting and reads it back; each statement is finished before the next one runs.
bool applySetting(QSqlDatabase db, const QString &schema, const QString &name, const QString &value,
                  const QStringList &accepted, QString *error)
{
    const QString prefix = schema.isEmpty() ? QString() : QLatin1Char('"') + schema + QStringLiteral("\".");
    QString result;
    {
        QSqlQuery set(db);
        if (!set.exec(QStringLiteral("PRAGMA %1%2=%3").arg(prefix, name, value))) {
            *error = QStringLiteral("PRAGMA %1=%2 : ").arg(name, value) + set.lastError().text();
            return false;
        }
        set.finish();
    }
    {
        QSqlQuery read(db);
        if (!read.exec(QStringLiteral("PRAGMA %1%2").arg(prefix, name)) || !read.next()) {
            *error = QStringLiteral("PRAGMA %1 : ").arg(name) + read.lastError().text();
            return false;
        }
        result = read.value(0).toString().toLower();
    }
    if (!accepted.contains(result)) {
        *error = QStringLiteral("PRAGMA %1=%2 sans effet (%3)").arg(name, value, result);
        return false;
    }
    return true;
}

// Every change committed reaches the disk; a commit over several files is atomic only with a
// rollback journal.
bool applySettings(QSqlDatabase db, const QString &schema, bool inMemory, QString *error)
{
    // synchronous reads back as a number: FULL is 2.
    return applySetting(db, schema, QStringLiteral("synchronous"), QStringLiteral("FULL"),
                        {QStringLiteral("2")}, error) &&
           applySetting(db, schema, QStringLiteral("journal_mode"), QStringLiteral("DELETE"),
                        inMemory ? QStringList{QStringLiteral("memory")}
                                 : QStringList{QStringLiteral("delete")},
                        error);
}

// The settings every "RentDB" connection gets before any file is attached.
void configure(QSqlDatabase db, QStringList *problems)
{
    if (QString collationError; !Collation::registerCollations(db, &collationError) && problems)
        problems->append(collationError);
    QString error;
    if (!applySettings(db, QString(), db.databaseName() == QLatin1String(":memory:"), &error) && problems)
        problems->append(ConnectionName + QStringLiteral(" : ") + error);
}

// Attaches one table file under its table name and makes it answer; detached again on failure.
bool attachTableFile(QSqlDatabase db, const QString &path, const QString &name, QString *error)
{
    {
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE :PATH AS \"%1\"").arg(name));
        attach.bindValue(QStringLiteral(":PATH"), path);
        if (!attach.exec()) {
            *error = attach.lastError().text();
            return false;
        }
    }
    // Reading the schema settles a hot journal left by a crash before anything else runs.
    bool ok = true;
    {
        QSqlQuery probe(db);
        ok = probe.exec(QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(name));
        if (!ok)
            *error = probe.lastError().text();
    }
    ok = ok && applySettings(db, name, false, error);
    if (ok) {
        // The engine's own page cache (2 MB by default) cannot hold a month of rentals with
        // their clients: each redraw read them again from the system. A cap, not a reserve.
        QSqlQuery cache(db);
        cache.exec(QStringLiteral("PRAGMA \"%1\".cache_size=-%2").arg(name).arg(PageCacheKiB));
    }
    if (!ok) {
        QSqlQuery detach(db);
        detach.exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(name));
    }
    return ok;
}

} // namespace

namespace
{

// Every table lives in the server's database under its plain name; nothing to attach.
bool openServer(QStringList *problems, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ConnectionName);
    ServerConnection::configure(db, DataSource::current(), DataSource::password());
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (const QStringList refused = ServerConnection::applyCounterSettings(db);
        !refused.isEmpty() && problems)
        problems->append(refused);
    if (QString message; !Collation::registerCollations(db, &message) && problems)
        problems->append(message);
    // As with the files, a table that lacks a column or an index the program adds gets it now,
    // unless another counter holds it: the start goes on without it. The start's structure
    // check has waited for it already, so a short wait here.
    QString message;
    const bool waits = ServerConnection::setLockWait(db, false, &message, 1);
    if (!waits && problems)
        problems->append(message);
    for (const Schema::Table &table : Schema::tables()) {
        message.clear();
        ServerSchema::Outcome outcome;
        if (ServerSchema::bringToDescription(db, table, &outcome, &message) || !problems)
            continue;
        problems->append(outcome == ServerSchema::Outcome::Busy
                             ? busyTableMessage(table.name)
                             : table.name + QStringLiteral(" : ") + message);
    }
    if (waits)
        ServerConnection::clearLockWait(db);
    return true;
}

} // namespace

QString busyTableMessage(const QString &tableName)
{
    return QStringLiteral(
               "La table %1 n'a pas pu être mise à jour : elle est en cours d'utilisation à un autre poste. "
               "Relancez le programme dans un moment.")
        .arg(tableName);
}

bool open(const QString &dataDir, const QString &workDir, QStringList *problems, QString *error)
{
    close();
    if (DataSource::isServer())
        return openServer(problems, error);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    const QString mainPath =
        workDir.isEmpty() ? QStringLiteral(":memory:") : QDir(workDir).filePath(mainFileName());
    db.setDatabaseName(mainPath);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    configure(db, problems);

    const QDir dir(dataDir);
    for (const Schema::Table &table : Schema::tables()) {
        const QString path = dir.filePath(table.fileName);
        if (!QFileInfo::exists(path))
            continue;
        const bool writable = makeWritable(path);
        QString message;
        // Older files lack the columns the program adds; a contract could not be saved there.
        if (writable && !addMissingColumns(path, table, &message) && problems)
            problems->append(table.fileName + QStringLiteral(" : ") + message);
        if (!attachTableFile(db, path, table.name, &message)) {
            if (problems)
                problems->append(table.fileName + QStringLiteral(" : ") + message);
            continue;
        }
        if ((!writable || attachedReadOnly(db, table.name)) && problems)
            problems->append(readOnlyMessage(table.fileName));
    }
    return true;
}

bool probeTableFile(const QString &path, const Schema::Table &table, QString *error)
{
    // One connection per thread: the backup checks several table files at once.
    const QString name =
        ConnectionName + QStringLiteral("-probe-%1").arg(quintptr(QThread::currentThreadId()));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QStringList problems;
            configure(db, &problems);
            if (!problems.isEmpty()) {
                *error = problems.join(QLatin1Char('\n'));
            } else if (attachTableFile(db, path, table.name, error)) {
                QSqlQuery read(db);
                ok = read.exec(QStringLiteral("SELECT * FROM \"%1\" LIMIT 1").arg(table.name));
                if (ok)
                    read.next();
                if (!ok || read.lastError().isValid()) {
                    *error = read.lastError().text();
                    ok = false;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void close()
{
    if (!QSqlDatabase::contains(ConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

QSqlDatabase database()
{
    return QSqlDatabase::database(ConnectionName, false);
}

} // namespace RentDb
