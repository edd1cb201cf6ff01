#pragma once

#include <QSqlDatabase>
#include <QString>

// A transaction on a connection that is rolled back unless commit() succeeds. Queries run
// inside it must be finished (scoped or finish()) before commit(): an open statement can
// make the commit fail, and a failed commit is an error for the user, never a success.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(const QSqlDatabase &db);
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

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};
