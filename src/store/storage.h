#pragma once

#include "rowreader.h"
#include "schema.h"

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

class TableSnapshot;
class TableReplacement;

// What one source of the tables does its own way: the local table files or the agency
// server. Code above store/ asks this for a capability or a spelling and stays the same on
// both; a further engine is one more implementation. One instance per engine, picked from
// a connection's driver (once, then kept on the driver) or from this run's source.
class Storage
{
public:
    virtual ~Storage() = default;

    // The engine behind a connection; cheap enough for every statement.
    static const Storage &of(const QSqlDatabase &db);
    // The engine of this run's source (DataSource), for work done without "RentDB": the
    // start before it opens, the maintenance commands, the source screen.
    static const Storage &ofSource();

    // Spellings in statements built from the descriptor or for a planner.
    // A table or column name as a statement writes it.
    virtual QString name(const QString &identifier) const = 0;
    // " DESC" or nothing after an ORDER BY term, NULLs sorted as the files sort them (first).
    virtual QString direction(bool descending) const = 0;
    // A column the planner must not pick an index for, where it needs telling.
    virtual QString unindexed(const QString &column) const = 0;
    // "A<same>:P" holds when A and :P are equal or both NULL.
    virtual QString sameValue() const = 0;
    // The whole days from the date expression first to last, as an integer.
    virtual QString daysBetween(const QString &first, const QString &last) const = 0;
    // After a subquery in FROM, keeps the planner from folding it into the outer statement.
    virtual QString planFence() const = 0;
    // A row's version as a text expression, changed by every write of the row; empty where
    // rows have none (a save then compares the whole row as it was loaded).
    virtual QString rowVersion() const = 0;
    // After "SELECT ... WHERE key": keeps the row from being deleted (or its key changed)
    // until the transaction ends, without holding up edits of its other columns. Empty where
    // a transaction holds every table already.
    virtual QString keepRow() const = 0;

    // Several counters.
    enum class LockClass : qint32 { CarBookings = 0x4b4c5643, NewCodes = 0x4b4c564e }; // "KLVC", "KLVN"
    // Held until the connection's transaction ends: two savers of one key (a car, a table's
    // new codes) take turns. Nothing to do where one connection is the only writer.
    virtual bool lockUntilCommit(const QSqlDatabase &db, LockClass lockClass, const QString &key,
                                 QString *error) const = 0;
    // Whether others write the tables without this connection seeing it: what a connection
    // learns from its own saves (a rental length's bounds) cannot be kept between statements.
    virtual bool hasUnseenWriters() const = 0;
    // Whether a transaction is already open on the connection, asked without a statement.
    virtual bool insideTransaction(const QSqlDatabase &db) const = 0;
    // Whether the connection's server went away (restarted, the session ended): every
    // statement fails until the connection is opened again. Never so on the local files.
    virtual bool connectionLost(const QSqlDatabase &db) const = 0;
    // Opens a lost connection again with its settings, its session set up as at the start and
    // its announcements listened to again; false with the reason, in short French, in *cause.
    virtual bool reopen(const QSqlDatabase &db, QString *cause) const = 0;

    // Reading.
    // Whether a statement's whole result comes at once (a long list then reads its keys in
    // order and its rows a page at a time), rather than row by row as it is stepped.
    virtual bool sendsWholeResults() const = 0;
    // Whether one pass over an index range costs less than a seek per row of another table.
    virtual bool prefersRangePasses() const = 0;
    // Whether table (reached by its plain name) has every one of columns: an older table file
    // may lack what the program added since.
    virtual bool hasColumns(const QSqlDatabase &db, const QString &table,
                            const QStringList &columns) const = 0;
    // readRows for this engine (rowreader.h).
    virtual bool readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
                          const std::function<void(const RowView &)> &visit, QString *error) const = 0;

    // Seconds of the contracts (FCTR, state "C") inside [from, to) per car and inside each of
    // windows (sorted, within [from, to)), contracts starting at most longestDays before a
    // window. Summed by the engine where that is cheaper than sending every contract: false in
    // *summed leaves the clipping to the caller.
    struct RentalSeconds {
        QVector<std::pair<QByteArray, qint64>> perCar; // stored car code, in the order first met
        QVector<qint64> perWindow;
    };
    virtual bool sumRentalSeconds(const QSqlDatabase &db, int longestDays, qint64 from, qint64 to,
                                  const QVector<std::pair<qint64, qint64>> &windows, RentalSeconds *out,
                                  bool *summed, QString *error) const;

    // Start and source.
    // Whether the source is reached with a password (asked at the start when nothing else
    // gives it; never stored).
    virtual bool takesPassword() const = 0;
    enum class Reach { Ready, WantsPassword, Refused };
    // Whether this run's source can be used with password; *message says why not.
    virtual Reach reach(const QString &password, QString *message) const = 0;
    // What must be done before "RentDB" opens (the structure check where the tables do not
    // live in dataDir); the failures listed.
    virtual QStringList prepareOpening(const QString &dataDir) const = 0;

    // Maintenance.
    // Whether the tables are the table files of the data directory: archived and restored as
    // files, with auxiliary files beside them. Otherwise an archive goes through
    // openSnapshot and openReplacement.
    virtual bool tablesAreFiles() const = 0;
    // Whether the company parameters and the agency name live in the database (read by every
    // counter at start, written by the parameters screen) rather than in the program's files.
    virtual bool parametersInDatabase() const = 0;
    // The tables brought to their description and every index rebuilt by the engine; a table
    // another counter held past the wait stops the work and is named in *busyTable.
    virtual QStringList checkAndRebuild(const QString &dataDir, QString *busyTable) const = 0;
    // Every described table read from one moment of the source.
    virtual std::unique_ptr<TableSnapshot> openSnapshot(QString *error) const;
    // The given tables' rows replaced in one unit of work, others seeing the earlier rows or
    // the new ones; *busy when another counter held them past the wait.
    virtual std::unique_ptr<TableReplacement> openReplacement(const QVector<const Schema::Table *> &tables,
                                                              bool *busy, QString *error) const;
};

// A column as the table files store it: the descriptor's type, added columns as text.
struct StoredColumn {
    QString name;
    int type = Schema::Alpha;
};
// Fields, then added columns.
QVector<StoredColumn> storedColumns(const Schema::Table &table);

class TableSnapshot
{
public:
    virtual ~TableSnapshot() = default;
    virtual qint64 rowCount(const Schema::Table &table, QString *error) = 0;
    // Each row's values in storedColumns order, as the table files store them; a false from
    // visit stops the read (its error kept).
    virtual bool readRows(const Schema::Table &table,
                          const std::function<bool(const QVariantList &, QString *)> &visit,
                          QString *error) = 0;
    // The company parameters kept beside the tables, by key; none where the program's files
    // keep them.
    virtual bool readParameters(QMap<QString, QString> *values, QString *error);
};

class TableReplacement
{
public:
    virtual ~TableReplacement() = default;
    // Empties table; the rows appended next give these columns, as the table files store
    // them. rowsWritten hears of the rows as they go in.
    virtual bool startTable(const Schema::Table &table, const QVector<StoredColumn> &columns,
                            const std::function<void(qint64 rows)> &rowsWritten, QString *error) = 0;
    // False when a value cannot be carried exactly (the message names it with rowNumber).
    virtual bool appendRow(const QVariantList &values, qint64 rowNumber, QString *error) = 0;
    // The table's last rows written.
    virtual bool finishTable(QString *error) = 0;
    // The company parameters kept beside the tables replaced by values, in the same unit of
    // work; nothing to do where the program's files keep them.
    virtual bool replaceParameters(const QMap<QString, QString> &values, QString *error);
    // Nothing is kept unless this succeeds.
    virtual bool commit(QString *error) = 0;
};
