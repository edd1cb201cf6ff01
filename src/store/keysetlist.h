#pragma once

#include <QFuture>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

template <typename T> class QFutureWatcher;

// A long list read a page at a time by key: each page is the rows after (or before) a row
// already read, found on an index of the sort column and the key, so opening the list and
// scrolling it cost the same whatever the table holds. Only a far jump (the scroll bar
// dragged) walks the keys, on the index alone, from the nearer end.
//
// The order is one sort column (may be NULL) then the key (never NULL), both in the same
// direction; NULLs sort first ascending and last descending, as the engine's ORDER BY does.
// The list is read as two runs, the NULL sort values and the others, each a range of the
// index.
//
// On the agency server, counting a whole large table walks a whole index: a list of every
// row of such a table is sized from the planner's estimate when it opens, and its exact count
// is made on a connection of its own in the background, taken when it arrives or when a far
// jump or a search needs it (which then waits for it). Rows read by key from the first one do
// not depend on the count, so the first screenful never waits for it.
class KeysetList
{
public:
    using Row = QVector<QVariant>;

    struct Source {
        QString columns;  // the select list of a row: "A.NUMCTR, B.NOM, ..."
        QString from;     // "FCTR A LEFT JOIN FCLD B ON ..."
        QString baseFrom; // the keyed table alone, for counts and far jumps: "FCTR A"
        QString where;    // on baseFrom's columns only, empty for every row
        QVariantMap bindings;
        QString sortColumn; // "A.DATECTR"; empty to sort on the key alone
        QString keyColumn;  // "A.NUMCTR"
        bool descending = false;
    };

    explicit KeysetList(int pageSize = 64);
    ~KeysetList();
    KeysetList(const KeysetList &) = delete;
    KeysetList &operator=(const KeysetList &) = delete;

    void setSource(const Source &source) { m_source = source; }
    const Source &source() const { return m_source; }

    // Counts the rows (or estimates them, see above); false with the engine's message and no
    // rows.
    bool open(const QSqlDatabase &db, QString *error);
    void release();

    // The rows of the list; an estimate until countIsExact().
    int count() const { return m_total; }
    bool countIsExact() const { return m_exact; }
    // Takes the exact count, waiting for it if it is still being made; false with the
    // engine's message.
    bool waitForExactCount();
    // Called in the list's thread once the exact count of an estimated list is known (also
    // when waitForExactCount() took it first): the owner resizes its views then.
    void setCountArrived(std::function<void()> arrived) { m_countArrived = std::move(arrived); }
    // Lists of at least this many rows (estimated) are counted in the background; others are
    // counted at once. For tests; gives the earlier limit.
    static int setBackgroundCountFrom(int rows);

    // The row's values (the select list's, in its order), read with its page when needed;
    // nullptr outside the list or on an engine failure.
    const Row *row(int r);
    QString keyAt(int r);
    // Row of that key (exact match), or -1; its page is read.
    int rowOfKey(const QString &key);
    QString lastError() const { return m_error; }

private:
    // One run of the list: rows whose sort value is NULL, or the others.
    struct Run {
        bool nulls = false;
        int count = 0;
    };
    // A row's place in the order: its run and its sort values.
    struct Anchor {
        int run = -1;
        QVariant sortValue;
        QVariant key;
    };

    QString runCondition(const Run &run) const;
    QString orderBy(const Run &run, bool reverse) const;
    QString seekCondition(const Run &run, bool reverse, bool inclusive) const;
    QString where(const QStringList &conditions) const;
    QString countStatement(const QStringList &conditions) const;
    Anchor anchorOf(const Row &row) const;

    bool readRun(int run, const Anchor *after, bool reverse, bool inclusive, int limit, QVector<Row> *rows);
    bool readForward(const Anchor *after, bool inclusive, int limit, QVector<Row> *rows);
    bool readBackward(const Anchor &before, int limit, QVector<Row> *rows);
    bool locate(int position, Anchor *anchor);
    bool placeBySortValue(const Anchor &anchor, int *before);
    bool countFromNearerEnd(const Anchor &anchor, int *before);
    bool fetchPage(int page);
    void keep(int page, const QVector<Row> &rows);
    void setRuns();
    bool estimate(int *rows);
    void startBackgroundCount();
    void adoptCount(qint64 total);
    void backgroundCountDone();

    QSqlDatabase m_db;
    Source m_source;
    int m_pageSize;
    int m_total = 0;
    bool m_exact = true;
    // Rows without a sort value, counted exactly when the list opens.
    int m_nulls = 0;
    QVector<Run> m_runs;
    std::unique_ptr<QFutureWatcher<qint64>> m_counting;
    std::function<void()> m_countArrived;
    // Per run, the rows before each sort value (its text) and the rows holding it, read in
    // one pass on the first search and kept until the list is opened again; empty when the
    // values are too many.
    struct ValueCounts {
        bool read = false;
        QHash<QString, QPair<int, int>> rows;
    };
    QVector<ValueCounts> m_valueCounts;
    QHash<int, QVector<Row>> m_pages;
    QString m_error;
};
