#include "rentdb.h"

#include "collation.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace RentDb {

namespace {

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
    return fileName
        + QStringLiteral(" : le fichier est en lecture seule et n'a pas pu être rendu modifiable ; "
                         "les modifications de cette table ne pourront pas être enregistrées.");
}

} // namespace

QString mainFileName()
{
    return QStringLiteral("rentdb.main");
}

bool open(const QString &dataDir, const QString &workDir, QStringList *problems, QString *error)
{
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    const QString mainPath = workDir.isEmpty() ? QStringLiteral(":memory:") : QDir(workDir).filePath(mainFileName());
    db.setDatabaseName(mainPath);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (QString collationError; !Collation::registerCollations(db, &collationError) && problems)
        problems->append(collationError);
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));

    const QDir dir(dataDir);
    for (const Schema::Table &table : Schema::tables()) {
        const QString path = dir.filePath(table.fileName);
        if (!QFileInfo::exists(path))
            continue;
        const bool writable = makeWritable(path);
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE :PATH AS \"%1\"").arg(table.name));
        attach.bindValue(QStringLiteral(":PATH"), path);
        if (!attach.exec()) {
            if (problems)
                problems->append(table.fileName + QStringLiteral(" : ") + attach.lastError().text());
            continue;
        }
        // Reading the schema settles a hot journal left by a crash before anything else runs.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("PRAGMA \"%1\".journal_mode=DELETE").arg(table.name))
            || !probe.exec(QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(table.name))) {
            if (problems)
                problems->append(table.fileName + QStringLiteral(" : ") + probe.lastError().text());
            probe.finish();
            QSqlQuery detach(db);
            detach.exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(table.name));
            continue;
        }
        probe.exec(QStringLiteral("PRAGMA \"%1\".synchronous=FULL").arg(table.name));
        if ((!writable || attachedReadOnly(db, table.name)) && problems)
            problems->append(readOnlyMessage(table.fileName));
    }
    return true;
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
