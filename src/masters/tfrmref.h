#pragma once

#include "widgets/widgetlistscreen.h"

class MasterGrid;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

// Editor of one coded reference list (the wilayas): entries get their code from the
// screen, lowest free code first, and are renamed and deleted in place.
class TfrmRef : public ListScreen
{
    Q_OBJECT
public:
    explicit TfrmRef(QWidget *parent = nullptr);

    QString ListTable;
    QString ListId;
    QString ListCaption;
    int CodeWidth = 2;

    void UpdateButtons();
    QString FirstFreeCode();

public slots:
    void FormShow() override;
    void btnAddClick();
    void btnModifClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void mnCloseClick();
    void grdMoneyTitleClick(int section);
    void dsqTableDataChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void releaseList() override;

private:
    void openList();
    void showPanel(const QString &banner);

    MasterGrid *m_grdMoney;
    QStatusBar *m_stBar;
    QToolButton *m_btnAdd, *m_btnDelete, *m_btnModif, *m_btnClose;
    QWidget *m_pnlSaisie;
    QLabel *m_lMode;
    QLineEdit *m_edCode, *m_edDesig;
    QPushButton *m_btnOk, *m_btnCancel;
    QAction *m_mnNew, *m_mnDelete, *m_mnModif, *m_mnClose;
};
