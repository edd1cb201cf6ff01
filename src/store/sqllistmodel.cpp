/*
 * MasterListModel is a QSqlQueryModel over a select statement, adding order by a chosen field, a
 * row count, look-up by key and by search prefix, and display of dates, times and amounts.
 * setSource records the statement and fields; open then runs it either plainly (a count query,
 * then the ordered select fetched by QSqlQueryModel) or paged by key. Paged by key, buildIndex
 * reads every key once in list order, and pagedRecord reads rows 64 at a time by key into a cache.
 * In both modes buildIndex feeds rowOfKey and rowOfPrefix, which fetchTo completes by loading rows
 * up to the one found.
 */
#include "sqllistmodel.h"

#include "boundquery.h"
#include "engine.h"
#include "transaction.h"

#include "core/listhelpers.h"
#include "core/money.h"
#include "core/sqlvalues.h"
#include "store/collation.h"

#include <QBrush>
#include <QColor>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

MasterListModel::MasterListModel(QObject *parent) : QSqlQueryModel(parent) {}

// Clears any count statement of the previous source; nothing is read until open is called.
void MasterListModel::setSource(const QString &selectSql, const QString &keyField, const QString &searchField,
                                const QString &orderField)
{
    m_select = selectSql;
    m_countSql.clear();
    m_keyField = keyField;
    m_searchField = searchField;
    m_orderField = orderField;
}

// Ordering by the key alone needs no tie-breaker. For Nom on key Code, the result is the French
// order of Nom plus the direction, then Code plus the same direction.
QString MasterListModel::orderClause() const
{
    // Names sort in French order; codes, dates and amounts as stored. The key breaks ties,
    // so that the grid and the search index agree on the order.
    const QString direction = Engine::direction(m_db, m_descending);
    if (m_orderField.compare(m_keyField, Qt::CaseInsensitive) == 0)
        return m_orderField + direction;
    const ListColumn *shown = nullptr;
    // No break: when two columns share the field, the last one decides.
    for (const ListColumn &c : m_columns)
        if (c.field.compare(m_orderField, Qt::CaseInsensitive) == 0)
            shown = &c;
    const QString order =
        shown && shown->kind == ListColumn::Text ? Collation::frenchOrder(m_orderField) : m_orderField;
    return order + direction + QStringLiteral(", ") + m_keyField + direction;
}

QString MasterListModel::statement() const
{
    // The server orders a UNION by its result columns only, never by an expression such as
    // a collated name: the select becomes a subquery there.
    if (Engine::isServer(m_db))
        return QStringLiteral("SELECT * FROM (") + m_select + QStringLiteral(") T ORDER BY ") + orderClause();
    return m_select + QStringLiteral(" ORDER BY ") + orderClause();
}

// Field names are checked because they are spliced into the SQL text. Each failure calls release,
// leaving the model empty and closed.
bool MasterListModel::open(QString *error)
{
    m_indexed = false;
    m_keys.clear();
    m_searchTexts.clear();
    m_count = 0;
    if (!IsSqlName(m_orderField) || !IsSqlName(m_keyField)) {
        *error = QStringLiteral("Nom de champ incorrect : ") + m_orderField;
        release();
        return false;
    }
    // A refresh is a unit of work of its own: the connection is opened again if it was lost.
    if (!UnitOfWork::keepConnection(m_db, error)) {
        release();
        return false;
    }
    // Paged by key, the keys read in order give the count.
    if (m_pagedByKey)
        return openPagedByKey(error);
    {
        QSqlQuery count(m_db);
        const QString countSql =
            m_countSql.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM (") + m_select + QStringLiteral(") T")
                                 : m_countSql;
        // Counts through a subquery of the select unless a count statement of its own has been
        // set.
        if (!execBound(count, countSql, m_bindings, error)) {
            release();
            return false;
        }
        // A count query returning no row gives 0.
        m_count = count.next() ? count.value(0).toInt() : 0;
    }
    QSqlQuery q(m_db);
    if (!execBound(q, statement(), m_bindings, error)) {
        release();
        return false;
    }
    setQuery(std::move(q));
    if (lastError().isValid()) {
        *error = lastError().text();
        release();
        return false;
    }
    m_open = true;
    return true;
}

void MasterListModel::release()
{
    releasePages();
    clear();
    m_open = false;
    m_count = 0;
    m_indexed = false;
    m_keys.clear();
    m_searchTexts.clear();
}

// Reads the key and search text in the same order as the grid, so entry i is row i. Search texts
// are folded by frenchKey once here rather than at each look-up; the result is kept until open or
// release clears m_indexed.
bool MasterListModel::buildIndex(QString *error)
{
    if (m_indexed)
        return true;
    // Only the two columns the look-ups need, in the list's own order.
    const QString order = orderClause();
    const QString columns =
        m_searchField.isEmpty() ? m_keyField : m_keyField + QStringLiteral(", ") + m_searchField;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QString message;
    if (!execBound(q, QStringLiteral("SELECT %1 FROM (%2) T ORDER BY %3").arg(columns, m_select, order),
                   m_bindings, &message)) {
        if (error)
            *error = message;
        return false;
    }
    const int key = 0;
    const int search = m_searchField.isEmpty() ? -1 : 1;
    m_keys.reserve(m_count);
    if (search >= 0)
        m_searchTexts.reserve(m_count);
    while (q.next()) {
        m_keys << SqlValues::toText(q.value(key));
        if (search >= 0)
            m_searchTexts << Collation::frenchKey(SqlValues::toText(q.value(search)));
    }
    m_indexed = true;
    return true;
}

// Linear search: with duplicate keys the first row wins. The row is loaded first, and -1 is
// returned when it still lies past the rows loaded.
int MasterListModel::rowOfKey(const QString &key)
{
    if (!m_open || !buildIndex())
        return -1;
    const int row = m_keys.indexOf(key);
    if (row >= 0)
        fetchTo(row);
    return row < rowCount() ? row : -1;
}

// The first row in list order whose folded text starts with the folded input. Without a search
// field m_searchTexts is empty and every search gives -1.
int MasterListModel::rowOfPrefix(const QString &text)
{
    if (!m_open || !buildIndex())
        return -1;
    // Accents and case ignored, as the French order ignores them: "BE" finds BÉCHAR.
    const QString key = Collation::frenchKey(text);
    for (int i = 0; i < m_searchTexts.size(); ++i)
        if (m_searchTexts.at(i).startsWith(key)) {
            fetchTo(i);
            return i < rowCount() ? i : -1;
        }
    return -1;
}

// Rows within 1024 of those loaded are fetched with the usual signals; farther ones, such as row
// 5000 with 256 loaded, are fetched silently and announced by one reset.
void MasterListModel::fetchTo(int row)
{
    if (rowCount() > row || !canFetchMore())
        return;
    if (row - rowCount() < 1024) {
        while (rowCount() <= row && canFetchMore())
            fetchMore();
        return;
    }
    // A far row: load silently and tell the views once, not once per 256 rows.
    {
        const QSignalBlocker blocker(this);
        while (rowCount() <= row && canFetchMore())
            fetchMore();
    }
    // The views missed the blocked insert signals, so they must be told to re-read everything.
    beginResetModel();
    endResetModel();
}

void MasterListModel::fetchAll()
{
    // No row count reaches this row, so fetching goes on until nothing is left.
    fetchTo(std::numeric_limits<int>::max() - 1);
}

int MasterListModel::fieldColumn(const QString &field) const
{
    return record().indexOf(field);
}

// By field name; paged by key, the value comes from the page cache rather than the base model.
QVariant MasterListModel::value(int row, const QString &field) const
{
    const int col = fieldColumn(field);
    if (row < 0 || col < 0)
        return {};
    if (m_paged)
        return row < rowCount() ? pagedRecord(row).value(col) : QVariant();
    return record(row).value(col);
}

// Matches the record's field name case-insensitively; a column without a ListColumn gets nullptr
// and shows plain text aligned left.
const ListColumn *MasterListModel::column(int modelColumn) const
{
    const QString name = record().fieldName(modelColumn);
    for (const ListColumn &c : m_columns)
        if (c.field.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QVariant MasterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant raw = rawValue(index);
        const ListColumn *c = column(index.column());
        if (c && c->kind == ListColumn::Date)
            return ShortDateText(SqlValues::toDate(raw));
        if (c && c->kind == ListColumn::Time) {
            const QTime t = SqlValues::toTime(raw);
            return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
        }
        if (c && c->kind == ListColumn::Amount)
            return SqlValues::toMoney(raw).toText();
        return SqlValues::toText(raw);
    }
    case Qt::TextAlignmentRole: {
        const ListColumn *c = column(index.column());
        return QVariant::fromValue(c ? c->alignment : (Qt::AlignLeft | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
        // Record numbers count from 1: the second, fourth, ... rows are shaded.
        if (index.row() % 2 == 1)
            return QBrush(QColor(234, 234, 234));
        return {};
    default:
        // Paged by key the base model holds no rows, so among the other roles EditRole alone gets
        // a value.
        return m_paged ? (role == Qt::EditRole ? rawValue(index) : QVariant())
                       : QSqlQueryModel::data(index, role);
    }
}

QVariant MasterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const ListColumn *c = column(section);
        if (c && role == Qt::DisplayRole)
            return c->title;
        if (c && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c->titleAlignment);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}

// Paged by key: the keys and searched texts are read once in the list's order (one sort,
// which the plain mode also pays on its first fetch); the model's own statement only gives
// the field names, and each page of rows is read by its keys.
namespace
{
// Rows read by one statement in paged-by-key mode.
const int KeyedPageSize = 64;
// Pages kept before the whole cache is dropped.
const int KeyedPagesKept = 64;
// Rows added to the views by each fetchMore.
const int KeyedStep = 256;
} // namespace

// The LIMIT 0 query gives the field names only, so record(), columns and headers work while the
// rows come from pagedRecord. 1000 keys show 256 rows at first.
bool MasterListModel::openPagedByKey(QString *error)
{
    // One reset for the views, once the keys and the field names are both in place.
    beginResetModel();
    releasePages();
    QSqlQuery q(m_db);
    bool ok = buildIndex(error) &&
              execBound(q, QStringLiteral("SELECT * FROM (%1) T LIMIT 0").arg(m_select), m_bindings, error);
    if (ok) {
        setQuery(std::move(q));
        ok = !lastError().isValid();
        if (!ok)
            *error = lastError().text();
    }
    if (ok) {
        m_count = int(m_keys.size());
        m_shown = qMin(m_count, KeyedStep);
        m_paged = true;
        m_open = true;
    }
    endResetModel();
    // Released only after endResetModel so the reset pair stays balanced.
    if (!ok)
        release();
    return ok;
}

void MasterListModel::releasePages()
{
    m_paged = false;
    m_shown = 0;
    m_pages.clear();
}

int MasterListModel::rowCount(const QModelIndex &parent) const
{
    if (m_paged)
        return parent.isValid() ? 0 : m_shown;
    return QSqlQueryModel::rowCount(parent);
}

bool MasterListModel::canFetchMore(const QModelIndex &parent) const
{
    if (m_paged)
        return !parent.isValid() && m_shown < m_count;
    return QSqlQueryModel::canFetchMore(parent);
}

void MasterListModel::fetchMore(const QModelIndex &parent)
{
    if (!m_paged) {
        QSqlQueryModel::fetchMore(parent);
        return;
    }
    if (parent.isValid() || m_shown >= m_count)
        return;
    // With 600 keys and 512 shown, more is 600 and rows 512 to 599 are inserted.
    const int more = qMin(m_count, m_shown + KeyedStep);
    beginInsertRows(QModelIndex(), m_shown, more - 1);
    m_shown = more;
    endInsertRows();
}

QVariant MasterListModel::rawValue(const QModelIndex &index) const
{
    if (!m_paged)
        return QSqlQueryModel::data(index, Qt::DisplayRole);
    return index.row() < rowCount() ? pagedRecord(index.row()).value(index.column()) : QVariant();
}

// Row 130 is in page 2, rows 128 to 191, at index 2. A failed query, or a key whose row is gone
// since the index was built, gets the empty record with its field names. The returned reference
// holds only until the next call that loads a page.
const QSqlRecord &MasterListModel::pagedRecord(int row) const
{
    const int page = row / KeyedPageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend()) {
        if (m_pages.size() >= KeyedPagesKept)
            m_pages.clear();
        const int first = page * KeyedPageSize;
        const int last = qMin(int(m_keys.size()), first + KeyedPageSize);
        QVariantMap bindings = m_bindings;
        QStringList holders;
        for (int i = first; i < last; ++i) {
            const QString holder = QStringLiteral(":PAGEKEY%1").arg(i - first);
            holders << holder;
            bindings.insert(holder, m_keys.at(i));
        }
        QHash<QString, QSqlRecord> byKey;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        QString error;
        if (execBound(q,
                      QStringLiteral("SELECT * FROM (%1) T WHERE %2 IN (%3)")
                          .arg(m_select, m_keyField, holders.join(QStringLiteral(", "))),
                      bindings, &error)) {
            while (q.next()) {
                const QSqlRecord values = q.record();
                // Keys are turned to text as buildIndex does, so the rows match m_keys.
                byKey.insert(SqlValues::toText(values.value(m_keyField)), values);
            }
        }
        QVector<QSqlRecord> rows;
        rows.reserve(last - first);
        const QSqlRecord gone = record();
        for (int i = first; i < last; ++i)
            rows << byKey.value(m_keys.at(i), gone);
        it = m_pages.insert(page, rows);
    }
    return it->at(row - page * KeyedPageSize);
}
