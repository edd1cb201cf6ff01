#pragma once

#include "widgets/widgetlistscreen.h"

class ContractListModel;
class QAction;
class DateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimeEdit;
class QToolButton;

// "Contrats de location": every rental record, newest record date first, reservations in
// green. Opens a record in the contract screen (whose navigator moves this list's row), takes
// a new contract, deletes a record with its invoice lines, finds a record by its number,
// makes and shows a record's invoice, sorts on a stored column, and lists the other contracts
// of a car in a period (the probe).
class TfrmListContrat : public ListScreen
{
    Q_OBJECT
public:
    explicit TfrmListContrat(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grdCtr; }
    ContractListModel *listModel() const { return m_model; }
    // NUMCTR of the current row, empty on an empty list.
    QString currentKey() const;
    int currentRow() const;

    // Every record, newest first.
    void RunQuery();
    // Re-runs the listing in force (plain, sorted or probe) and goes to the row of that
    // number; to the first row when the key is empty or not listed.
    void ReloadList(const QString &key);

public slots:
    void FormShow() override;
    void btnAddClick();
    void btnModifClick();
    void btnDeleteClick();
    void btnFindClick();
    void btnFactClick();
    void btnPrintClick();
    void btnMenuClick();
    void btnCloseClick();
    void Button1Click();
    void grdCtrTitleClick(int column);
    void grdCtrDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void releaseList() override;

private:
    void goToRow(int row, bool centre = false);
    // Moves the current row by step for the contract screen's navigator; the new row's
    // number, or empty when the row cannot move.
    QString navigate(int step);
    void updateButtons();
    // The number of rows in the status bar, again when the exact count arrives.
    void showCount();
    void showCurrentStart();

    ContractListModel *m_model;
    QTableView *m_grdCtr;
    QToolButton *m_btnAdd, *m_btnModif, *m_btnDelete, *m_btnFind, *m_btnFact, *m_btnPrint, *m_btnMenu,
        *m_btnClose;
    DateEdit *m_edDateD, *m_edDateF;
    QTimeEdit *m_edHreD, *m_edHreF;
    QPushButton *m_Button1;
    QLineEdit *m_Edit1, *m_Edit2;
    QStatusBar *m_stBar;
    QLabel *m_stPanel1;
    QMenu *m_pmMenu, *m_pmPrint, *m_pmMenuPrint;
    QAction *m_mnNew, *m_mnDelete, *m_mnModif, *m_mnFact, *m_mnFind, *m_mnClose;
};
