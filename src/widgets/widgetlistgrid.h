#pragma once

#include "store/sqllistmodel.h"

#include <QTableView>

// The read-only grid of the list screens: whole-row selection, even rows light grey, the
// selected row white on navy, a click on a column title sorting by that column's field.
class MasterGrid : public QTableView
{
    Q_OBJECT
public:
    explicit MasterGrid(QWidget *parent = nullptr);

    MasterListModel *listModel() const { return m_model; }

    // Runs the list's statement and makes the first row current. On an engine error the
    // message is shown and the grid is left empty.
    bool open();
    void release() { m_model->release(); }
    // The row of that key becomes current; the first row when the key is empty or unknown.
    void locateKey(const QString &key);
    // The first row whose searched field starts with the text becomes current; an empty
    // (blank) text goes to the first row; a text no row starts with leaves the current row.
    void locatePrefix(const QString &text);
    void goFirst();
    void goLast();
    // The row becomes current and is scrolled into view; a found row goes to the middle.
    void goToRow(int row, QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible);

    int currentRow() const;
    bool hasRows() const { return m_model->recordCount() > 0; }
    QVariant currentValue(const QString &field) const;
    QString currentText(const QString &field) const;

signals:
    void rowChanged();
    void rowDoubleClicked();

public slots:
    // Title click: sort by the column's field and go to the first row.
    void titleClick(int section);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumns();

    MasterListModel *m_model;
};
