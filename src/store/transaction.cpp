#include "transaction.h"

#include "storage.h"

#include <QSqlError>

ScopedTransaction::ScopedTransaction(const QSqlDatabase &db) : m_db(db)
{
    // The server takes a BEGIN inside a transaction with a mere warning, and the inner COMMIT
    // would then end the outer work.
    if (Storage::of(m_db).insideTransaction(m_db)) {
        m_error = QStringLiteral("Une transaction est déjà en cours sur cette connexion.");
        return;
    }
    m_active = m_db.transaction();
    if (!m_active)
        m_error = m_db.lastError().text();
}

ScopedTransaction::~ScopedTransaction()
{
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
        if (error)
            *error = m_error;
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void ScopedTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollback();
}
