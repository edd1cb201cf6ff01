#pragma once

#include "widgetfirstshow.h"

#include <functional>

class MasterGrid;
class QAbstractItemView;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;

// Base of every list screen: FormShow once on the first show, the status line, the grid's
// pop-up menu, the list's keys, and the rows dropped however the screen closes.
class ListScreen : public FirstShowDialog
{
    Q_OBJECT
protected:
    explicit ListScreen(QWidget *parent = nullptr);

    // Insert and Ctrl+N run add; Enter in the grid runs open, Delete in the grid runs remove.
    // An empty action leaves its key as it was. Each action keeps the checks of its button.
    void listKeys(QAbstractItemView *grid, const std::function<void()> &add,
                  const std::function<void()> &open, const std::function<void()> &remove);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The status line under the grid, "stBar", without a size grip.
    QStatusBar *newStatusBar();
    // A right click in the grid opens the menu where the mouse is.
    void popUpOnRightClick(QAbstractItemView *grid, QMenu *menu);
    // Drops the rows the screen holds.
    virtual void releaseList() {}
    void done(int result) override;

private:
    QAbstractItemView *m_keysGrid = nullptr;
    std::function<void()> m_openKey, m_removeKey;
};

// The common list screen of clients, cars, drivers and expenses: a tool bar with add,
// delete and modify (enabled by the row count), an optional search box, the grid, a status
// line with the row count and, in pick mode, an OK button. A double-click or Enter picks in
// pick mode and modifies otherwise. The pop-up menu's entries act like the buttons. Letters
// typed in the grid go to the search box; Down in the search box moves into the grid.
class TfrmMasterList : public ListScreen
{
    Q_OBJECT
public:
    bool PickMode = false;
    QString PickedCode;
    QString PickedName;

    MasterGrid *grid() const { return m_grid; }

    // Re-runs the list (keeping the order chosen by a title click), makes the row of that
    // code current (the first row for an empty code), sets the buttons and the status line.
    void ReloadList(const QString &code);
    void UpdateButtons();

public slots:
    void FormShow() override;
    void btnAddClick();
    void btnModifClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCloseClick();
    void rNomChange(const QString &text);
    void grdDblClick();

protected:
    struct Options {
        const char *gridName = "grdList";
        bool search = true;
        bool pick = true;
        QString countSuffix; // " Client(s)"; empty: no status line
        bool statusOnShow = false;
    };
    TfrmMasterList(const Options &options, QWidget *parent);

    // Fills the grid's source and columns; run once, on the first show.
    virtual void prepareList() = 0;
    virtual void addRecord() = 0;
    virtual void modifyRecord() = 0;
    virtual void deleteRecord() = 0;
    // The extra out-fields of the list, from the current row or cleared.
    virtual void takePicked(bool picked);
    // Called once the list is open on show.
    virtual void afterShow() {}

    void addHeading(QWidget *widget);
    void writeStatus();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void releaseList() override;
    void done(int result) override;

    MasterGrid *m_grid;
    QLineEdit *m_rNom = nullptr;
    QToolButton *m_btnAdd, *m_btnDelete, *m_btnModif, *m_btnClose;
    QToolButton *m_btnOk = nullptr;
    QStatusBar *m_stBar = nullptr;
    QMenu *m_popup;
    QAction *m_mnNew, *m_mnDelete, *m_mnModif, *m_mnClose;

private:
    Options m_options;
    class QVBoxLayout *m_layout;
};
