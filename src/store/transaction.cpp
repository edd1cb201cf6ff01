#include "transaction.h"

#include "engine.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{

// The server takes a BEGIN inside a transaction with a mere warning, and the inner COMMIT
// would then end the outer work: a savepoint, which it only accepts inside a transaction,
// tells the two apart.
bool insideServerTransaction(const QSqlDatabase &db)
{
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SAVEPOINT kalvis_nesting_probe")))
        return false;
    probe.exec(QStringLiteral("RELEASE SAVEPOINT kalvis_nesting_probe"));
    return true;
}

} // namespace

ScopedTransaction::ScopedTransaction(const QSqlDatabase &db) : m_db(db)
{
    if (Engine::isServer(m_db) && insideServerTransaction(m_db)) {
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
