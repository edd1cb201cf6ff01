/*
 * Declares the server-backed implementation of Storage, reached through the one object that
 * instance() returns. Every override is const, and those that need a connection take the
 * QSqlDatabase as an argument. The overrides fall into groups: SQL spelling helpers, locking and
 * connection state, row reading and rental sums, opening the database, and table-level maintenance
 * such as snapshots and replacements.
 */
#pragma once

#include "storage.h"

// The agency's PostgreSQL server: other counters write the same tables meanwhile, results
// come whole, and what the files leave to the program (locks, sums over many rows) the
// server does.
class ServerEngine : public Storage
{
public:
    QString name(const QString &identifier) const override;
    QString direction(bool descending) const override;
    QString unindexed(const QString &column) const override;
    QString sameValue() const override;
    QString daysBetween(const QString &first, const QString &last) const override;
    QString planFence() const override;
    QString rowVersion() const override;
    QString keepRow() const override;

    // Fills *error when it returns false, like the other connection-taking members that carry an
    // error pointer.
    bool lockUntilCommit(const QSqlDatabase &db, LockClass lockClass, const QString &key,
                         QString *error) const override;
    bool hasUnseenWriters() const override;
    bool insideTransaction(const QSqlDatabase &db) const override;
    bool connectionLost(const QSqlDatabase &db) const override;
    bool reopen(const QSqlDatabase &db, QString *cause) const override;

    bool sendsWholeResults() const override;
    bool prefersRangePasses() const override;
    bool hasColumns(const QSqlDatabase &db, const QString &table, const QStringList &columns) const override;
    bool readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
                  const std::function<void(const RowView &)> &visit, QString *error) const override;
    bool sumRentalSeconds(const QSqlDatabase &db, int longestDays, qint64 from, qint64 to,
                          const QVector<std::pair<qint64, qint64>> &windows, RentalSeconds *out, bool *summed,
                          QString *error) const override;

    bool takesPassword() const override;
    Reach reach(const QString &password, QString *message) const override;
    QStringList prepareOpening(const QString &dataDir) const override;

    bool tablesAreFiles() const override;
    bool parametersInDatabase() const override;
    QStringList checkAndRebuild(const QString &dataDir, QString *busyTable) const override;
    std::unique_ptr<TableSnapshot> openSnapshot(QString *error) const override;
    std::unique_ptr<TableReplacement> openReplacement(const QVector<const Schema::Table *> &tables,
                                                      bool *busy, QString *error) const override;

    // The class declares no data members of its own, so the single shared object carries no
    // per-connection state in this declaration.
    static const ServerEngine &instance();
};
