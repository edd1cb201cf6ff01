/*
 * Pages through a large query by keyset: a page is read with a row-value condition after the last
 * row of a cached neighbour, or before its first row, rather than by a large OFFSET. Each row
 * holds the source's columns followed by the sort value and the key, which anchorOf reads back as
 * the anchor of a seek. Rows whose sort value is NULL form a run of their own, read with IS NULL
 * and ordered by key, because a comparison with NULL never holds. open counts the rows, and far
 * jumps and rowOfKey wait for exact counts.
 */
#include "keysetlist.h"

#include "boundquery.h"
#include "engine.h"
#include "serverconnection.h"

#include <QAtomicInt>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// A long scroll keeps at most this many pages in memory.
const int CachedPages = 256;

// Below this many rows the server counts in a few milliseconds: no estimate then.
int backgroundCountFrom = 50000;

// Numbers every count connection, so concurrent counts from any lists get distinct connection
// names, as QSqlDatabase requires.
QAtomicInt countConnections;

// Gives the first column of the first row, or an invalid QVariant when there is no row; false only
// when prepare or exec fails.
bool scalar(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings, QVariant *value,
            QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!execBound(q, sql, bindings, error))
        return false;
    *value = q.next() ? q.value(0) : QVariant();
    return true;
}

// The exact count on a connection of its own, made like the list's (run in a pool thread); -1
// when the connection or the statement fails.
qint64 countOnOwnConnection(const QString &listConnection, const QString &sql, const QVariantMap &bindings)
{
    // A list on connection "main" counts on "main-count-0", then "main-count-1", and so on.
    const QString name =
        QStringLiteral("%1-count-%2").arg(listConnection).arg(countConnections.fetchAndAddRelaxed(1));
    qint64 total = -1;
    {
        // A connection may only be used in the thread that created it, hence the clone. The braces
        // end db before removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(listConnection, name);
        if (db.isValid() && db.open()) {
            ServerConnection::applyCounterSettings(db);
            QVariant value;
            QString error;
            if (scalar(db, sql, bindings, &value, &error))
                total = value.toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return total;
}

} // namespace

KeysetList::KeysetList(int pageSize) : m_pageSize(pageSize) {}

KeysetList::~KeysetList() = default;

// Gives back the previous threshold, so the caller can restore it.
int KeysetList::setBackgroundCountFrom(int rows)
{
    return std::exchange(backgroundCountFrom, rows);
}

QString KeysetList::countStatement(const QStringList &conditions) const
{
    // Counts on baseFrom, as locate and the rank queries do; only readRun selects from from.
    return QStringLiteral("SELECT COUNT(*) FROM ") + m_source.baseFrom + where(conditions);
}

QString KeysetList::where(const QStringList &conditions) const
{
    QStringList all;
    // The source's own condition is parenthesised so an OR inside it cannot bind with the ANDs
    // added here; empty conditions, such as runCondition without a sort column, are dropped.
    if (!m_source.where.isEmpty())
        all << QStringLiteral("(") + m_source.where + QStringLiteral(")");
    for (const QString &c : conditions)
        if (!c.isEmpty())
            all << c;
    return all.isEmpty() ? QString() : QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND "));
}

QString KeysetList::runCondition(const Run &run) const
{
    if (m_source.sortColumn.isEmpty())
        return {};
    return m_source.sortColumn + (run.nulls ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
}

QString KeysetList::orderBy(const Run &run, bool reverse) const
{
    // Descending when exactly one of the list's descending flag and reverse is set, so a
    // descending list read backwards is read ascending.
    const QString direction = m_source.descending != reverse ? QStringLiteral(" DESC") : QString();
    if (m_source.sortColumn.isEmpty() || run.nulls)
        return m_source.keyColumn + direction;
    // The key after the sort value breaks ties, so the order is total and each anchor stands for
    // one place; a null run is ordered by key alone.
    return m_source.sortColumn + direction + QStringLiteral(", ") + m_source.keyColumn + direction;
}

QString KeysetList::seekCondition(const Run &run, bool reverse, bool inclusive) const
{
    // Further along the list is greater ascending, smaller descending.
    const bool greater = m_source.descending == reverse;
    const QString op = QString(greater ? QLatin1Char('>') : QLatin1Char('<')) +
                       (inclusive ? QStringLiteral("=") : QString());
    // Ascending, forwards and not inclusive gives (SORT, KEY) > (:SEEK_V, :SEEK_K); the null run,
    // and a list without a sort column, seek on the key alone.
    if (m_source.sortColumn.isEmpty() || run.nulls)
        return QStringLiteral("%1 %2 :SEEK_K").arg(m_source.keyColumn, op);
    return QStringLiteral("(%1, %2) %3 (:SEEK_V, :SEEK_K)").arg(m_source.sortColumn, m_source.keyColumn, op);
}

KeysetList::Anchor KeysetList::anchorOf(const Row &row) const
{
    Anchor a;
    // The sort value and key are the row's last two values. The run taken is the last one whose
    // nulls flag matches the value; without a sort column it is the only run, 0.
    a.sortValue = row.at(row.size() - 2);
    a.key = row.at(row.size() - 1);
    a.run = 0;
    for (int i = 0; i < m_runs.size(); ++i)
        if (m_source.sortColumn.isEmpty() || m_runs.at(i).nulls == a.sortValue.isNull())
            a.run = i;
    return a;
}

bool KeysetList::open(const QSqlDatabase &db, QString *error)
{
    // Drops the previous state first, a pending count included.
    release();
    m_db = db;
    int total = 0;
    bool later = false;
    // Only a list of the whole table: the planner's estimate of a filtered one may be far off.
    if (Engine::isServer(m_db) && m_source.where.isEmpty()) {
        // A whole table on the server is sized from the planner's estimate; at backgroundCountFrom
        // rows or more, the exact count runs later in the background.
        if (!estimate(&total)) {
            *error = m_error;
            return false;
        }
        later = total >= backgroundCountFrom;
    }
    if (!later) {
        QVariant exact;
        if (!scalar(m_db, countStatement({}), m_source.bindings, &exact, error))
            return false;
        total = exact.toInt();
    }
    if (!m_source.sortColumn.isEmpty()) {
        QVariant n;
        // The null run is always counted exactly, even when the total is only an estimate.
        if (!scalar(m_db, countStatement({runCondition(Run{true, 0})}), m_source.bindings, &n, error))
            return false;
        m_nulls = n.toInt();
    }
    // Otherwise an estimate below the null count would leave the values run with a negative count.
    m_total = qMax(total, m_nulls);
    setRuns();
    m_exact = !later;
    if (later)
        startBackgroundCount();
    return true;
}

// Runs in reading order: nulls first on an ascending list and last on a descending one; without a
// sort column, a single run covers all rows.
void KeysetList::setRuns()
{
    if (m_source.sortColumn.isEmpty()) {
        m_runs = {Run{false, m_total}};
        return;
    }
    const Run nulls{true, m_nulls};
    const Run values{false, m_total - m_nulls};
    m_runs = m_source.descending ? QVector<Run>{values, nulls} : QVector<Run>{nulls, values};
}

bool KeysetList::estimate(int *rows)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Not a statement the server prepares; the table alone binds nothing.
    if (!q.exec(QStringLiteral("EXPLAIN SELECT 1 FROM ") + m_source.baseFrom)) {
        m_error = q.lastError().text();
        return false;
    }
    // Takes rows=N from the first plan line, such as rows=98000; no match gives 0, and the value
    // is capped at the int maximum.
    static const QRegularExpression planRows(QStringLiteral(" rows=(\\d+)"));
    const auto match = planRows.match(q.next() ? q.value(0).toString() : QString());
    *rows = match.hasMatch()
                ? int(qMin<qint64>(match.captured(1).toLongLong(), std::numeric_limits<int>::max()))
                : 0;
    return true;
}

void KeysetList::startBackgroundCount()
{
    // The promise is shared with the pool task, so it lives until the task ends. The task copies
    // the connection name, statement and bindings and never touches the list; the finished signal,
    // with the watcher as context, runs backgroundCountDone in the watcher's thread.
    auto promise = std::make_shared<QPromise<qint64>>();
    promise->start();
    m_counting = std::make_unique<QFutureWatcher<qint64>>();
    QObject::connect(m_counting.get(), &QFutureWatcherBase::finished, m_counting.get(),
                     [this] { backgroundCountDone(); });
    m_counting->setFuture(promise->future());
    const QString sql = countStatement({});
    QThreadPool::globalInstance()->start(
        [promise, connection = m_db.connectionName(), sql, bindings = m_source.bindings] {
            promise->addResult(countOnOwnConnection(connection, sql, bindings));
            promise->finish();
        });
}

// Returns at once when the count is exact; otherwise it blocks on the background count. A missing
// or -1 result is counted again on the list's own connection, and the call is false only when that
// fails.
bool KeysetList::waitForExactCount()
{
    if (m_exact)
        return true;
    qint64 total = -1;
    if (m_counting) {
        m_counting->waitForFinished();
        if (m_counting->future().resultCount() > 0)
            total = m_counting->future().result();
    }
    if (total < 0) {
        // The own connection failed: counted here.
        QVariant exact;
        if (!scalar(m_db, countStatement({}), m_source.bindings, &exact, &m_error))
            return false;
        total = exact.toLongLong();
    }
    adoptCount(total);
    return true;
}

// With 50-row pages and an estimate of 98000 corrected to 97500, page 1950 (first row 97500) and
// every later page are dropped, along with any short page.
void KeysetList::adoptCount(qint64 total)
{
    m_total = int(qMax<qint64>(total, m_nulls));
    setRuns();
    m_exact = true;
    // Pages cut short by the estimate, or beyond the list's end, are read again.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->size() < m_pageSize || it.key() * m_pageSize >= m_total)
            it = m_pages.erase(it);
        else
            ++it;
    }
}

// Completes the count on the list's thread, then calls m_countArrived when one is set.
void KeysetList::backgroundCountDone()
{
    if (!m_exact)
        waitForExactCount();
    if (m_countArrived)
        m_countArrived();
}

void KeysetList::release()
{
    // Destroying the watcher disconnects its finished signal, so a count still running from an
    // earlier open never reaches this list; with m_exact true, nothing waits for that count.
    m_counting.reset();
    m_exact = true;
    m_total = 0;
    m_nulls = 0;
    m_runs.clear();
    m_valueCounts.clear();
    m_pages.clear();
    m_error.clear();
}

// Reads up to limit rows of one run, after the anchor (or from it, when inclusive), or from the
// run's start when after is null; reverse reads towards the start, in reversed order.
bool KeysetList::readRun(int run, const Anchor *after, bool reverse, bool inclusive, int limit,
                         QVector<Row> *rows)
{
    if (limit <= 0)
        return true;
    const Run &r = m_runs.at(run);
    QStringList conditions{runCondition(r)};
    QVariantMap bindings = m_source.bindings;
    if (after) {
        conditions << seekCondition(r, reverse, inclusive);
        bindings.insert(QStringLiteral(":SEEK_K"), after->key);
        // The null run binds no :SEEK_V, since its seek condition names only the key.
        if (!m_source.sortColumn.isEmpty() && !r.nulls)
            bindings.insert(QStringLiteral(":SEEK_V"), after->sortValue);
    }
    bindings.insert(QStringLiteral(":SEEK_N"), limit);
    const QString sortValue = m_source.sortColumn.isEmpty() ? m_source.keyColumn : m_source.sortColumn;
    // The sort value and key come last so anchorOf can read them back; without a sort column, the
    // key is selected twice.
    const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4%5 ORDER BY %6 LIMIT :SEEK_N")
                            .arg(m_source.columns, sortValue, m_source.keyColumn, m_source.from,
                                 where(conditions), orderBy(r, reverse));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!execBound(q, sql, bindings, &m_error))
        return false;
    const int columns = q.record().count();
    while (q.next()) {
        Row values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = q.value(c);
        rows->append(values);
    }
    return true;
}

// Adds up to limit rows, going on into the next runs when one runs out; only the first run seeks
// from the anchor, and later runs start at their beginning.
bool KeysetList::readForward(const Anchor *after, bool inclusive, int limit, QVector<Row> *rows)
{
    const int first = after ? after->run : 0;
    const int wanted = int(rows->size()) + limit;
    for (int run = first; run < m_runs.size() && rows->size() < wanted; ++run)
        if (!readRun(run, run == first ? after : nullptr, false, inclusive, wanted - int(rows->size()), rows))
            return false;
    return true;
}

// Reads up to limit rows before the anchor, through earlier runs as needed; they are collected in
// reverse, then turned around and put before the rows already there.
bool KeysetList::readBackward(const Anchor &before, int limit, QVector<Row> *rows)
{
    QVector<Row> reversed;
    for (int run = before.run; run >= 0 && reversed.size() < limit; --run)
        if (!readRun(run, run == before.run ? &before : nullptr, true, false, limit - int(reversed.size()),
                     &reversed))
            return false;
    std::reverse(reversed.begin(), reversed.end());
    *rows = reversed + *rows;
    return true;
}

bool KeysetList::locate(int position, Anchor *anchor)
{
    // A far jump places rows by the counts of the runs.
    if (!waitForExactCount())
        return false;
    int start = 0;
    int run = 0;
    // Finds the run holding the position: with runs of 10 nulls and 90 values, position 40 falls
    // in the values run at offset 30.
    while (run < m_runs.size() && position >= start + m_runs.at(run).count)
        start += m_runs.at(run++).count;
    if (run >= m_runs.size())
        return false;
    const Run &r = m_runs.at(run);
    // From the nearer end of the run, on the index alone.
    const int offset = position - start;
    // Offset 30 of 90 is read from the start with OFFSET 30; offset 70 lies past the half, so it
    // is read in reverse with OFFSET 19.
    const bool fromEnd = offset > r.count / 2;
    QVariantMap bindings = m_source.bindings;
    bindings.insert(QStringLiteral(":SEEK_O"), fromEnd ? r.count - 1 - offset : offset);
    const QString sortValue = m_source.sortColumn.isEmpty() ? m_source.keyColumn : m_source.sortColumn;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!execBound(q,
                   QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %5 LIMIT 1 OFFSET :SEEK_O")
                       .arg(sortValue, m_source.keyColumn, m_source.baseFrom, where({runCondition(r)}),
                            orderBy(r, fromEnd)),
                   bindings, &m_error) ||
        !q.next())
        return false;
    anchor->run = run;
    anchor->sortValue = q.value(0);
    anchor->key = q.value(1);
    return true;
}

// At CachedPages the whole cache is dropped, not just one page, so later pages are placed again by
// the counts.
void KeysetList::keep(int page, const QVector<Row> &rows)
{
    if (m_pages.size() >= CachedPages)
        m_pages.clear();
    m_pages.insert(page, rows);
}

// Page 0 is read from the start, and a page next to a cached one by seeking from that neighbour's
// edge row; any other page goes through the row just before it.
bool KeysetList::fetchPage(int page)
{
    const int first = page * m_pageSize;
    const auto previous = m_pages.constFind(page - 1);
    const auto next = m_pages.constFind(page + 1);
    const bool afterPrevious = previous != m_pages.cend() && !previous->isEmpty();
    const bool beforeNext = next != m_pages.cend() && !next->isEmpty();
    // A far page is placed by the exact counts: taken before its size is known.
    if (first > 0 && !afterPrevious && !beforeNext && !waitForExactCount())
        return false;
    // With 50-row pages and 120 rows, page 2 holds 20 rows.
    const int size = qMin(m_pageSize, m_total - first);
    QVector<Row> rows;
    bool ok = false;
    if (first == 0) {
        ok = readForward(nullptr, false, size, &rows);
    } else if (afterPrevious) {
        const Anchor after = anchorOf(previous->last());
        ok = readForward(&after, false, size, &rows);
    } else if (beforeNext) {
        ok = readBackward(anchorOf(next->first()), size, &rows);
    } else {
        Anchor after;
        // Places the anchor on the row just before the page, then reads the page after it.
        ok = locate(first - 1, &after) && readForward(&after, false, size, &rows);
    }
    if (!ok)
        return false;
    keep(page, rows);
    return true;
}

// nullptr for a row out of range, a failed read, or a row past the end of a short page.
const KeysetList::Row *KeysetList::row(int r)
{
    if (r < 0 || r >= m_total)
        return nullptr;
    const int page = r / m_pageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend()) {
        if (!fetchPage(page))
            return nullptr;
        it = m_pages.constFind(page);
    }
    const int at = r - page * m_pageSize;
    return at < it->size() ? &it->at(at) : nullptr;
}

QString KeysetList::keyAt(int r)
{
    const Row *values = row(r);
    return values ? values->last().toString() : QString();
}

// Rows of the anchor's run before it, from the counts of the sort values: those before its
// value, and its ties before its key. *before is -1 when the run has too many values for it.
bool KeysetList::placeBySortValue(const Anchor &anchor, int *before)
{
    *before = -1;
    const Run &r = m_runs.at(anchor.run);
    // The null run, and a list without a sort column, have no sort values to count; *before stays
    // -1, so the caller counts from the nearer end.
    if (m_source.sortColumn.isEmpty() || r.nulls)
        return true;
    if (m_valueCounts.size() != m_runs.size())
        m_valueCounts = QVector<ValueCounts>(m_runs.size());
    ValueCounts &counts = m_valueCounts[anchor.run];
    // The counts are read once per run and kept, even when they were given up.
    if (!counts.read) {
        counts.read = true;
        // One pass over the sort column's index; given up past this many values, where the
        // counts would cost as much as counting from the nearer end.
        const int most = qMax(64, r.count / 32);
        QVariantMap bindings = m_source.bindings;
        bindings.insert(QStringLiteral(":SEEK_N"), most + 1);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!execBound(q,
                       QStringLiteral("SELECT %1, COUNT(*) FROM %2%3 GROUP BY %1 ORDER BY %1%4 LIMIT :SEEK_N")
                           .arg(m_source.sortColumn, m_source.baseFrom, where({runCondition(r)}),
                                m_source.descending ? QStringLiteral(" DESC") : QString()),
                       bindings, &m_error))
            return false;
        int rows = 0;
        while (q.next()) {
            const int holding = q.value(1).toInt();
            // Each value maps to the rows before it in the run and its own count: A with 3 rows
            // and B with 5 give A (0, 3) and B (3, 5).
            counts.rows.insert(q.value(0).toString(), {rows, holding});
            rows += holding;
        }
        if (counts.rows.size() > most)
            counts.rows.clear();
    }
    const auto value = counts.rows.constFind(anchor.sortValue.toString());
    // A value missing from the map, because the map was cleared or the value was not read, leaves
    // *before at -1.
    if (value == counts.rows.cend())
        return true;
    // Its ties before it, counted from the nearer end of the ties on the index.
    const int half = value->second / 2 + 1;
    QVariantMap bindings = m_source.bindings;
    bindings.insert(QStringLiteral(":SEEK_V"), anchor.sortValue);
    bindings.insert(QStringLiteral(":SEEK_K"), anchor.key);
    bindings.insert(QStringLiteral(":SEEK_N"), half);
    const auto countTies = [&](bool beforeKey, int *n) {
        QVariant count;
        // Smaller keys come first on an ascending list and larger ones on a descending list;
        // counting the ties after flips the side.
        const bool smaller = m_source.descending != beforeKey;
        const bool ok =
            scalar(m_db,
                   QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS ONE FROM ") + m_source.baseFrom +
                       where({m_source.sortColumn + QStringLiteral(" = :SEEK_V"),
                              m_source.keyColumn +
                                  (smaller ? QStringLiteral(" < :SEEK_K") : QStringLiteral(" > :SEEK_K"))}) +
                       QStringLiteral(" LIMIT :SEEK_N) T"),
                   bindings, &count, &m_error);
        *n = count.toInt();
        return ok;
    };
    int ties = 0;
    if (!countTies(true, &ties))
        return false;
    if (ties >= half) {
        int after = 0;
        if (!countTies(false, &after))
            return false;
        ties = value->second - 1 - after;
    }
    *before = value->first + ties;
    return true;
}

// Rows of the anchor's run before it, counted on the index from the nearer end of the run:
// the rows before it, given up past half of the run, else the rows after it.
bool KeysetList::countFromNearerEnd(const Anchor &anchor, int *before)
{
    const Run &r = m_runs.at(anchor.run);
    QVariantMap bindings = m_source.bindings;
    bindings.insert(QStringLiteral(":SEEK_K"), anchor.key);
    if (!m_source.sortColumn.isEmpty() && !r.nulls)
        bindings.insert(QStringLiteral(":SEEK_V"), anchor.sortValue);
    // The inner LIMIT stops each count at half the run: a run of 90 counts at most 46 rows before
    // the anchor. At 46 it counts the rows after instead, say 10, and the anchor is row 90 - 1 -
    // 10 = 79.
    const int half = r.count / 2 + 1;
    bindings.insert(QStringLiteral(":SEEK_N"), half);
    const auto countBeyond = [&](bool reverse, int *n) {
        QVariant value;
        const bool ok =
            scalar(m_db,
                   QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS ONE FROM ") + m_source.baseFrom +
                       where({runCondition(r), seekCondition(r, reverse, false)}) +
                       QStringLiteral(" LIMIT :SEEK_N) T"),
                   bindings, &value, &m_error);
        *n = value.toInt();
        return ok;
    };
    if (!countBeyond(true, before))
        return false;
    if (*before >= half) {
        int after = 0;
        if (!countBeyond(false, &after))
            return false;
        *before = r.count - 1 - after;
    }
    return true;
}

int KeysetList::rowOfKey(const QString &key)
{
    // Finding a key's position needs the exact run counts; -1 for an empty list, a failed count, a
    // missing key or any failed query.
    if (!waitForExactCount() || m_total == 0)
        return -1;
    const QString sortValue = m_source.sortColumn.isEmpty() ? m_source.keyColumn : m_source.sortColumn;
    QVariantMap bindings = m_source.bindings;
    bindings.insert(QStringLiteral(":SEEK_KEY"), key);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!execBound(q,
                   QStringLiteral("SELECT %1, %2 FROM %3%4")
                       .arg(sortValue, m_source.keyColumn, m_source.baseFrom,
                            where({m_source.keyColumn + QStringLiteral(" = :SEEK_KEY")})),
                   bindings, &m_error) ||
        !q.next())
        return -1;
    // A two-value row of sort value and key, read by anchorOf as its last two values.
    Row found{q.value(0), q.value(1)};
    // Frees the statement before the counting queries run on the same connection.
    q.finish();
    const Anchor anchor = anchorOf(found);
    // Its place: the rows of the runs before it, and those before it in its own run.
    int position = 0;
    for (int run = 0; run < anchor.run; ++run)
        position += m_runs.at(run).count;
    int before = 0;
    if (!placeBySortValue(anchor, &before))
        return -1;
    // Counted by sort values when the run allows it, else from the nearer end of the run.
    if (before < 0 && !countFromNearerEnd(anchor, &before))
        return -1;
    position += before;
    if (position >= m_total)
        return -1;
    // Its page read around it: the rows before it backwards, then it and those after.
    const int page = position / m_pageSize;
    // The key's page is read unless it is cached: with 50-row pages, position 123 reads 23 rows
    // backwards from the anchor, then the anchor and up to 27 rows after it.
    if (!m_pages.contains(page)) {
        const int first = page * m_pageSize;
        QVector<Row> rows;
        if (!readBackward(anchor, position - first, &rows) ||
            !readForward(&anchor, true, qMin(m_pageSize, m_total - first) - int(rows.size()), &rows))
            return -1;
        keep(page, rows);
    }
    return position;
}
