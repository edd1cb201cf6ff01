/*
 * Builds and runs a fixed-size dialog that lists the codes and labels of one reference table in a
 * grid, and lets the user insert, rename and delete entries through an entry panel below the grid.
 * FormShow binds the grid's model to the table named by ListTable and ListId and opens it. Every
 * row change, reopening, save and sort then passes through dsqTableDataChange, which re-enables
 * the buttons and menu entries and rewrites the record count. The panel's visibility is the mode
 * that all handlers share: while it shows, adding, modifying and deleting are disabled, and OK or
 * Cancel hides it again. Saving trims both fields, takes the lowest free code when none is set,
 * writes through Records and reopens the grid on the saved code.
 */
#include "tfrmref.h"

#include "core/prompt.h"
#include "masterdata.h"
#include "records/codes.h"
#include "records/wilayarecords.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetlengthlimit.h"
#include "widgets/widgetlistgrid.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// After each cell, a silver and a highlight-coloured line along its left edge.
class RefCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the item as usual, then draws two one-pixel vertical lines just left of the cell
    // rectangle: silver at left-2 and the palette's highlight colour at left-1. save() and
    // restore() keep these pen changes out of later painting.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(r.left() - 2, r.top(), r.left() - 2, r.bottom());
        painter->setPen(option.palette.color(QPalette::Highlight));
        painter->drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
        painter->restore();
    }
};

// The parent must be non-null, because its style supplies the standard icon. The button is
// auto-raised, so it shows a frame only while hovered.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Lays out the toolbar row, the grid, the hidden entry panel and the status bar from top to
// bottom. Only the grid gets a stretch factor, so it takes all spare height.
TfrmRef::TfrmRef(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("frmRef"));
    setFixedSize(368, 336);

    m_btnAdd = toolButton(this, "btnAdd", QStringLiteral("insérer un nouvel enregistrement"),
                          QStyle::SP_FileDialogNewFolder);
    m_btnDelete = toolButton(this, "btnDelete", QStringLiteral("Supprimer l'enregistrement courant"),
                             QStyle::SP_TrashIcon);
    m_btnModif = toolButton(this, "btnModif", QStringLiteral("Modifier l'enregistrement"),
                            QStyle::SP_FileDialogDetailedView);
    m_btnClose = toolButton(this, "btnClose", QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_btnAdd);
    bar->addWidget(m_btnDelete);
    bar->addWidget(m_btnModif);
    bar->addStretch();
    bar->addWidget(m_btnClose);

    m_grdMoney = new MasterGrid(this);
    m_grdMoney->setObjectName(QStringLiteral("grdMoney"));
    m_grdMoney->setItemDelegate(new RefCellDelegate(m_grdMoney));

    m_pnlSaisie = new QWidget(this);
    m_pnlSaisie->setObjectName(QStringLiteral("pnlSaisie"));
    m_pnlSaisie->setAutoFillBackground(true);
    m_lMode = new QLabel(m_pnlSaisie);
    m_lMode->setObjectName(QStringLiteral("lMode"));
    m_lMode->setAlignment(Qt::AlignCenter);
    m_lMode->setStyleSheet(QStringLiteral(
        "background-color: rgb(0,0,128); color: white; font-weight: bold; text-decoration: underline;"));
    m_edCode = new QLineEdit(m_pnlSaisie);
    m_edCode->setObjectName(QStringLiteral("edCode"));
    // Codes are never typed. They come from the edited row, or from FirstFreeCode when saving, so
    // the field is read-only, takes no focus and is greyed.
    m_edCode->setReadOnly(true);
    limitLength(m_edCode, 3);
    m_edCode->setFocusPolicy(Qt::NoFocus);
    m_edCode->setStyleSheet(QStringLiteral("background-color: rgb(192,192,192);"));
    m_edCode->setMaximumWidth(50);
    m_edDesig = newUpperCaseEdit(m_pnlSaisie, "edDesig", 50);
    const ValidateRow panelButtons = newValidateRow(m_pnlSaisie, true);
    m_btnOk = panelButtons.ok;
    m_btnCancel = panelButtons.cancel;
    auto *panel = new QGridLayout(m_pnlSaisie);
    panel->addWidget(m_lMode, 0, 0, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("Code"), m_pnlSaisie), 1, 0);
    panel->addWidget(m_edCode, 1, 1);
    panel->addWidget(new QLabel(QStringLiteral("Libellé"), m_pnlSaisie), 2, 0);
    panel->addWidget(m_edDesig, 2, 1, 1, 2);
    panel->addLayout(panelButtons.layout, 3, 0, 1, 3);
    // Starts hidden. UpdateButtons reads a hidden panel as browse mode.
    m_pnlSaisie->setVisible(false);

    m_stBar = newStatusBar();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grdMoney, 1);
    layout->addWidget(m_pnlSaisie);
    layout->addWidget(m_stBar);

    auto *popup = new QMenu(this);
    m_mnNew = newMenuEntry(popup, "mnNew", QStringLiteral("Nouveau"));
    m_mnDelete = newMenuEntry(popup, "mnDelete", QStringLiteral("Supprimer"));
    m_mnModif = newMenuEntry(popup, "mnModif", QStringLiteral("Modifier"));
    popup->addSeparator();
    m_mnClose = newMenuEntry(popup, "mnClose", QStringLiteral("Fermer"));

    // Each toolbar button and its menu entry are connected to the same slot. Each slot therefore
    // checks its button's enabled state before acting.
    connect(m_btnAdd, &QToolButton::clicked, this, &TfrmRef::btnAddClick);
    connect(m_btnDelete, &QToolButton::clicked, this, &TfrmRef::btnDeleteClick);
    connect(m_btnModif, &QToolButton::clicked, this, &TfrmRef::btnModifClick);
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmRef::mnCloseClick);
    connect(m_mnNew, &QAction::triggered, this, &TfrmRef::btnAddClick);
    connect(m_mnDelete, &QAction::triggered, this, &TfrmRef::btnDeleteClick);
    connect(m_mnModif, &QAction::triggered, this, &TfrmRef::btnModifClick);
    connect(m_mnClose, &QAction::triggered, this, &TfrmRef::mnCloseClick);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmRef::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmRef::btnCancelClick);
    // Each change of current row refreshes the buttons and the record count.
    connect(m_grdMoney, &MasterGrid::rowChanged, this, &TfrmRef::dsqTableDataChange);
    popUpOnRightClick(m_grdMoney, popup);
    // The slots check their own buttons, so these keys do nothing while the panel is open. The
    // modify and delete keys also do nothing on an empty grid.
    listKeys(
        m_grdMoney, [this] { btnAddClick(); }, [this] { btnModifClick(); }, [this] { btnDeleteClick(); });
    saveWithCtrlS(this, m_btnOk);
}

// Reads ListCaption, ListTable and ListId, so the caller must set them before the screen is shown.
void TfrmRef::FormShow()
{
    setWindowTitle(ListCaption);
    MasterListModel *model = m_grdMoney->listModel();
    model->setDatabase(RentDb::database());
    // CODE is 41 wide and LIBELLE 297. Only CODE is given explicit alignments.
    model->setColumns({{QStringLiteral("CODE"), QStringLiteral("Code"), 41, Qt::AlignLeft | Qt::AlignVCenter,
                        Qt::AlignCenter},
                       {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 297}});
    Records::SetRefListSource(model, ListTable, ListId);
    openList();
}

// Reopens the grid, then refreshes. A reopened query can change both the row count and the current
// row.
void TfrmRef::openList()
{
    m_grdMoney->open();
    dsqTableDataChange();
}

// Runs after every open, save, sort and row change. For example, 12 rows give " Nbre
// Enregistrements : 12".
void TfrmRef::dsqTableDataChange()
{
    UpdateButtons();
    m_stBar->showMessage(QStringLiteral(" Nbre Enregistrements : ") +
                         QString::number(m_grdMoney->listModel()->recordCount()));
}

// isVisibleTo(this) tests the panel's own state, so the mode is read correctly even before the
// dialog is on screen. Close is never disabled. For example, with the panel hidden and an empty
// grid, only add and "Nouveau" are enabled.
void TfrmRef::UpdateButtons()
{
    const bool browsing = !m_pnlSaisie->isVisibleTo(this);
    const bool rows = m_grdMoney->hasRows();
    m_btnAdd->setEnabled(browsing);
    m_mnNew->setEnabled(browsing);
    m_btnDelete->setEnabled(browsing && rows);
    m_btnModif->setEnabled(browsing && rows);
    m_mnDelete->setEnabled(browsing && rows);
    m_mnModif->setEnabled(browsing && rows);
}

// The banner is set before the panel shows. UpdateButtons then runs at once, so no toolbar action
// can start a second edit.
void TfrmRef::showPanel(const QString &banner)
{
    m_lMode->setText(banner);
    m_pnlSaisie->setVisible(true);
    UpdateButtons();
    m_edDesig->setFocus();
}

// An empty code marks the edit as an insertion. btnOkClick then draws a fresh code.
void TfrmRef::btnAddClick()
{
    if (!m_btnAdd->isEnabled())
        return;
    m_edCode->clear();
    m_edDesig->clear();
    showPanel(QStringLiteral("INSERTION"));
}

// Both guards are needed because the keys reach this slot too. The row's code is kept, so saving
// writes to the same entry and does not create one.
void TfrmRef::btnModifClick()
{
    if (!m_btnModif->isEnabled() || m_grdMoney->currentRow() < 0)
        return;
    m_edCode->setText(m_grdMoney->currentText(QStringLiteral("CODE")));
    m_edDesig->setText(m_grdMoney->currentText(QStringLiteral("LIBELLE")));
    showPanel(QStringLiteral("MODIFICATION"));
}

// Asks the free function for the lowest unused code of CodeWidth characters in ListTable. An empty
// result makes btnOkClick return with the panel still open.
QString TfrmRef::FirstFreeCode()
{
    return ::FirstFreeCode(RentDb::database(), ListTable, ListId, CodeWidth);
}

// The label is checked before any code is drawn, so a rejected entry uses no code. The trimmed
// texts are written back into the fields, so the save and the later locateKey both use exactly the
// stored values.
void TfrmRef::btnOkClick()
{
    m_edDesig->setText(m_edDesig->text().trimmed());
    if (m_edDesig->text().isEmpty()) {
        ShowError(QStringLiteral("Le libellé est manquant !"));
        m_edDesig->setFocus();
        return;
    }
    m_edCode->setText(m_edCode->text().trimmed());
    if (m_edCode->text().isEmpty()) {
        const QString code = FirstFreeCode();
        if (code.isEmpty())
            return;
        m_edCode->setText(code);
    }
    QString error;
    // The same call serves insertion and modification. The code decides which entry is written.
    if (!Records::SaveRefEntry(RentDb::database(), ListTable, ListId, m_edCode->text(), m_edDesig->text(),
                               &error)) {
        ShowError(error);
        return;
    }
    // Hides the panel before dsqTableDataChange runs, so UpdateButtons sees browse mode. locateKey
    // then moves the grid to the entry just saved.
    m_pnlSaisie->setVisible(false);
    m_grdMoney->open();
    m_grdMoney->locateKey(m_edCode->text());
    dsqTableDataChange();
}

void TfrmRef::btnCancelClick()
{
    m_pnlSaisie->setVisible(false);
    UpdateButtons();
}

// Refuses entries that are still referenced, with a message specific to the list, before asking
// for confirmation. A failed check or deletion shows its error. After a deletion attempt, the list
// is reopened even if it failed, so the grid matches the database.
void TfrmRef::btnDeleteClick()
{
    if (!m_btnDelete->isEnabled() || m_grdMoney->currentRow() < 0)
        return;
    const QSqlDatabase db = RentDb::database();
    const QString code = m_grdMoney->currentText(QStringLiteral("CODE"));
    QString error;
    bool used = false;
    if (!Records::RefEntryIsUsed(db, ListTable, ListId, code, &used, &error)) {
        ShowError(error);
        return;
    }
    if (used) {
        ShowError(Records::RefEntryInUseMessage(ListId));
        return;
    }
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    if (!Records::DeleteRefEntry(db, ListTable, ListId, code, &error))
        ShowError(error);
    openList();
}

void TfrmRef::grdMoneyTitleClick(int section)
{
    // The grid keeps the order for later re-openings.
    m_grdMoney->titleClick(section);
    dsqTableDataChange();
}

// Escape with no modifiers first closes an open panel; a second press closes the dialog. Every
// other key, including Escape with a modifier, goes to QDialog.
void TfrmRef::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_pnlSaisie->isVisibleTo(this))
            btnCancelClick();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmRef::mnCloseClick()
{
    reject();
}

// Overrides ListScreen's hook by handing it to the grid's release.
void TfrmRef::releaseList()
{
    m_grdMoney->release();
}
