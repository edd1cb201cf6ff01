#pragma once

#include "widgets/widgetlistscreen.h"

class MasterGrid;
class QAction;
class DateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;

// "Listing des réservations": the rental records (both states) starting in a period,
// optionally of one client, newest return date first. Opens a record in the reservation
// screen, takes a new reservation, deletes a record with its invoice lines; in pick mode a
// double-click returns the row's number.
class TfrmListReserv : public ListScreen
{
    Q_OBJECT
public:
    explicit TfrmListReserv(QWidget *parent = nullptr);

    bool PickMode = false;
    // Pick mode: the number of the double-clicked row; empty otherwise.
    QString PickedCode;
    // The client the list is restricted to, empty for all. Shared by every opening of the
    // screen; cleared each time one is shown and by "OK".
    static QString ClientFilter;

    MasterGrid *grid() const { return m_grdRsrv; }

    // Runs the list from the period pickers and ClientFilter.
    void RunQuery();
    void UpdateButtons();

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnFindClick();
    void btnAddClick();
    void btnModifClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnMenuClick();
    void btnCloseClick();
    void grdRsrvDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void releaseList() override;

private:
    void openReservation(const QString &number);

    MasterGrid *m_grdRsrv;
    DateEdit *m_edDateD, *m_edDateF;
    QPushButton *m_btnOk;
    QToolButton *m_btnAdd, *m_btnModif, *m_btnDelete, *m_btnFind, *m_btnPrint, *m_btnMenu, *m_btnClose;
    QStatusBar *m_stBar;
    QLabel *m_stPanel1, *m_stPanel2;
    QMenu *m_popup;
    QAction *m_mnNew, *m_mnModif, *m_mnDelete, *m_mnFind, *m_mnPrint, *m_mnClose;
};
