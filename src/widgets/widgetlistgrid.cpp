/*
 * Wraps MasterListModel in a read-only table with single-row selection. open runs the model, hides
 * or sizes columns from the model's column descriptions and makes the first row current. The
 * navigation methods fetch rows up to their target before selecting it. Listeners learn of row
 * moves through rowChanged, which is fed by the current-row signal, by model resets, and by
 * goToRow when there is no row to select.
 */
#include "widgetlistgrid.h"

#include "core/prompt.h"
#include "core/sqlvalues.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlRecord>

MasterGrid::MasterGrid(QWidget *parent) : QTableView(parent), m_model(new MasterListModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
    // Tab leaves the grid (for the search box) instead of walking its cells.
    setTabKeyNavigation(false);

    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Both the active and the inactive groups are set, so the selected row stays navy while
        // the focus is on the search box.
        p.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &MasterGrid::titleClick);
    connect(this, &QAbstractItemView::doubleClicked, this, &MasterGrid::rowDoubleClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MasterGrid::rowChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &MasterGrid::rowChanged);
}

void MasterGrid::applyColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const ListColumn *column = m_model->column(c);
        // A model column with no ListColumn description is hidden; the others get their configured
        // width.
        setColumnHidden(c, column == nullptr);
        if (column)
            setColumnWidth(c, column->width);
    }
}

bool MasterGrid::open()
{
    QString error;
    const bool ok = m_model->open(&error);
    applyColumns();
    if (!ok)
        ShowError(error);
    goFirst();
    return ok;
}

void MasterGrid::goToRow(int row, QAbstractItemView::ScrollHint hint)
{
    // With nothing to select, the current row is left as it is, but rowChanged still goes out.
    if (row < 0 || m_model->rowCount() == 0) {
        emit rowChanged();
        return;
    }
    m_model->fetchTo(row);
    // After fetching, a row past the end is clamped: asking for row 500 on a 120-row list selects
    // row 119.
    row = qMin(row, m_model->rowCount() - 1);
    // The current cell is on the first shown column: a hidden one would not scroll.
    int column = 0;
    // If every column but the last is hidden, the last one is used.
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Pending layout is forced first, so scrollTo works from the current geometry.
    executeDelayedItemsLayout();
    scrollTo(index, hint);
}

void MasterGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A grid laid out after its row was chosen (just shown) still shows that row.
    if (currentIndex().isValid()) {
        executeDelayedItemsLayout();
        scrollTo(currentIndex());
    }
}

void MasterGrid::goFirst()
{
    goToRow(0);
}

void MasterGrid::goLast()
{
    // Everything is fetched first, so rowCount covers every row before the last one is taken.
    m_model->fetchAll();
    goToRow(m_model->rowCount() - 1);
}

void MasterGrid::locateKey(const QString &key)
{
    const int row = key.isEmpty() ? -1 : m_model->rowOfKey(key);
    if (row < 0)
        goFirst();
    else
        goToRow(row, QAbstractItemView::PositionAtCenter);
}

void MasterGrid::locatePrefix(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        goFirst();
        return;
    }
    const int row = m_model->rowOfPrefix(t);
    // When no row matches, the current row is kept and nothing is emitted.
    if (row >= 0)
        goToRow(row, QAbstractItemView::PositionAtCenter);
}

int MasterGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

QVariant MasterGrid::currentValue(const QString &field) const
{
    return m_model->value(currentRow(), field);
}

QString MasterGrid::currentText(const QString &field) const
{
    return SqlValues::toText(currentValue(field));
}

void MasterGrid::titleClick(int section)
{
    // A section whose field name is empty leaves the order unchanged.
    const QString field = m_model->record().fieldName(section);
    if (field.isEmpty())
        return;
    m_model->setOrderField(field);
    open();
}
