#pragma once

#include "invoicelines.h"
#include "widgets/widgetlistscreen.h"

#include <QStyledItemDelegate>

class MasterGrid;
class QAction;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;

// Cells of the invoice grid: a column without value (the damages line's quantity and unit
// price) shows empty, not "0.00".
class InvoiceCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString cellText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// "Facture": the lines of one contract's invoice. Lines coded above "03" are the user's and
// can be modified and deleted from the tool bar; a double-click opens any line.
class TfrmFact : public ListScreen
{
    Q_OBJECT
public:
    explicit TfrmFact(QWidget *parent = nullptr);

    // In: the rental number whose lines are shown.
    QString RecordKey;

    // The read-only header texts (number, date, client, payment, reference).
    void setHeader(const InvoiceHeader &header);

    MasterGrid *grid() const { return m_grid; }

    // Re-reads the lines; the line of that code becomes current (the first for an empty or
    // unknown code); buttons and status line follow.
    void ReloadList(const QString &code);

public slots:
    void FormShow() override;
    void btnAddLineClick();
    void btnDelLineClick();
    void btnModifClick();
    void btnDelFactClick();
    void btnCloseClick();
    void btnPrintClick();
    void grdClientDblClick();
    void grdClientRowChange();

protected:
    void releaseList() override;

private:
    void modifyLine();
    void writeStatus();

    QLineEdit *m_edNumFCT, *m_edDateFct, *m_edClient, *m_edMP, *m_edRefFCT;
    QToolButton *m_btnAddLine, *m_btnDelLine, *m_btnModif, *m_btnDelFact, *m_btnPrint, *m_btnClose;
    MasterGrid *m_grid;
    QStatusBar *m_stBar;
    QMenu *m_popup;
    QAction *m_mnAddLine, *m_mnDelLine, *m_mnModif, *m_mnDelFact, *m_mnClose;
};
