/*
 * Opens a SQLite file under a connection name unique to this object and sets durable writes when
 * the file is writable. On destruction it closes the connection and unregisters that name.
 */
#include "scopedconnection.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
QAtomicInt connectionCounter;
}

ScopedConnection::ScopedConnection(const QString &filePath, bool readOnly)
    : m_name(QStringLiteral("kalvis_file_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(filePath);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_open = db.open();
    if (!m_open) {
        m_error = db.lastError().text();
        return;
    }
    if (!readOnly) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
}

ScopedConnection::~ScopedConnection()
{
    {
        // The handle lives in its own block so that no copy remains when removeDatabase runs. Qt
        // warns when a connection is still in use at that point.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}
