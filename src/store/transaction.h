#pragma once

#include <QSqlDatabase>
#include <QString>

// A transaction on a connection that is rolled back unless commit() succeeds. Queries run
// inside it must be finished (scoped or finish()) before commit(): an open statement can
// make the commit fail, and a failed commit is an error for the user, never a success.
// A connection found lost at the begin is opened again once, and the begin retried; one lost
// while the transaction is open is not: the work fails and *failure (the caller's error, when
// given) says in French that the connection was lost, whatever statement found it.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(const QSqlDatabase &db, QString *failure = nullptr);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    // False when BEGIN failed; errorText() then holds the engine's message.
    bool isActive() const { return m_active; }
    QString errorText() const { return m_error; }

    // False with the engine's message when the transaction never began or COMMIT failed;
    // the work is then rolled back.
    bool commit(QString *error);
    void rollback();

    // Whether a ScopedTransaction is open on the connection (also once its server is gone,
    // when the engine can no longer tell).
    static bool isOpenOn(const QSqlDatabase &db);

private:
    void end();

    QSqlDatabase m_db;
    QString *m_failure = nullptr;
    bool m_active = false;
    QString m_error;
};

// The start of a unit of work outside a transaction (a read, a lookup, a list, a lone write).
namespace UnitOfWork
{

// A connection found lost is opened again, once, unless a transaction is open on it. False
// with lostConnectionMessage in *error when it stays lost.
bool keepConnection(const QSqlDatabase &db, QString *error);
// engineMessage, or lostConnectionMessage when the connection was lost.
QString failureText(const QSqlDatabase &db, const QString &engineMessage);
// "La connexion au serveur est perdue : <cause> Vos saisies sont conservées ; réessayez."
QString lostConnectionMessage(const QString &cause);

} // namespace UnitOfWork
