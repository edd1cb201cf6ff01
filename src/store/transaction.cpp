#include "transaction.h"

#include "storage.h"

#include <QSqlDriver>
#include <QSqlError>

namespace
{

// On the driver, which every copy of the connection shares.
const char *const OpenTransactionProperty = "kalvisTransactionOpen";

QString interruptedMessage()
{
    return UnitOfWork::lostConnectionMessage(QStringLiteral("l'enregistrement en cours a été annulé."));
}

} // namespace

ScopedTransaction::ScopedTransaction(const QSqlDatabase &db, QString *failure) : m_db(db), m_failure(failure)
{
    // The server takes a BEGIN inside a transaction with a mere warning, and the inner COMMIT
    // would then end the outer work.
    if (isOpenOn(m_db) || Storage::of(m_db).insideTransaction(m_db)) {
        m_error = QStringLiteral("Une transaction est déjà en cours sur cette connexion.");
        return;
    }
    const Storage &storage = Storage::of(m_db);
    bool reopened = false;
    if (storage.connectionLost(m_db)) {
        if (!UnitOfWork::keepConnection(m_db, &m_error))
            return;
        reopened = true;
    }
    m_active = m_db.transaction();
    // A loss that only the BEGIN revealed.
    if (!m_active && !reopened && storage.connectionLost(m_db) && UnitOfWork::keepConnection(m_db, &m_error))
        m_active = m_db.transaction();
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = UnitOfWork::failureText(m_db, m_db.lastError().text());
        return;
    }
    if (QSqlDriver *driver = m_db.driver())
        driver->setProperty(OpenTransactionProperty, true);
}

ScopedTransaction::~ScopedTransaction()
{
    // Whatever statement met the loss, and with whatever message, the save was not made.
    if (m_active && m_failure && Storage::of(m_db).connectionLost(m_db))
        *m_failure = interruptedMessage();
    rollback();
}

bool ScopedTransaction::commit(QString *error)
{
    if (!m_active) {
        if (error)
            *error = m_error;
        return false;
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        if (Storage::of(m_db).connectionLost(m_db))
            m_error = interruptedMessage();
        if (error)
            *error = m_error;
        rollback();
        return false;
    }
    end();
    return true;
}

void ScopedTransaction::rollback()
{
    if (!m_active)
        return;
    end();
    // Nothing to undo on a lost connection: the server dropped the work with the session.
    if (!Storage::of(m_db).connectionLost(m_db))
        m_db.rollback();
}

void ScopedTransaction::end()
{
    m_active = false;
    if (QSqlDriver *driver = m_db.driver())
        driver->setProperty(OpenTransactionProperty, QVariant());
}

bool ScopedTransaction::isOpenOn(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->property(OpenTransactionProperty).toBool();
}

namespace UnitOfWork
{

bool keepConnection(const QSqlDatabase &db, QString *error)
{
    const Storage &storage = Storage::of(db);
    if (!storage.connectionLost(db))
        return true;
    if (ScopedTransaction::isOpenOn(db)) {
        *error = interruptedMessage();
        return false;
    }
    QString cause;
    if (storage.reopen(db, &cause))
        return true;
    *error = lostConnectionMessage(cause);
    return false;
}

QString failureText(const QSqlDatabase &db, const QString &engineMessage)
{
    if (!Storage::of(db).connectionLost(db))
        return engineMessage;
    return ScopedTransaction::isOpenOn(db)
               ? interruptedMessage()
               : lostConnectionMessage(QStringLiteral("le serveur a fermé la session."));
}

QString lostConnectionMessage(const QString &cause)
{
    return QStringLiteral("La connexion au serveur est perdue : %1 Vos saisies sont conservées ; réessayez.")
        .arg(cause);
}

} // namespace UnitOfWork
