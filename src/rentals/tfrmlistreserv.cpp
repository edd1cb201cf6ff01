/*
 * Lists the rental records of a period, optionally of one client, in a MasterGrid whose model
 * ReservationList::prepare sets up from the two date pickers and the static ClientFilter. RunQuery
 * alone hands the pickers and the filter to prepare; adding and deleting only reopen the grid on
 * the statement already prepared. Buttons and menu entries share handlers, and modify, delete and
 * print are enabled only while the grid has rows. In pick mode the screen closes accepted with the
 * double-clicked row's number in PickedCode.
 */
#include "tfrmlistreserv.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "core/sharedvalues.h"
#include "masters/tfrmlistclient.h"
#include "records/rentalrecord.h"
#include "reports/reportjobs.h"
#include "reports/tfrmpreview.h"
#include "reservationlist.h"
#include "store/rentdb.h"
#include "tfrmreservation.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// One value for every instance of the screen: a client picked in one is seen by any other until
// FormShow, OK or another pick clears it.
QString TfrmListReserv::ClientFilter;

namespace
{

// Column read from the current row to get the number that each row action passes on.
const QString NumberField = QStringLiteral("NUMCTR");

} // namespace

TfrmListReserv::TfrmListReserv(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("frmListReserv"));
    setWindowTitle(QStringLiteral("Listing des réservations"));
    // The width is fixed at 920 pixels; only the height, 560 at first, can change.
    setFixedWidth(920);
    resize(920, 560);

    m_btnAdd = newToolButton(this, "btnAdd", QStringLiteral("Nouvelle"),
                             QStringLiteral("Nouvelle réservation"), QStyle::SP_FileDialogNewFolder);
    m_btnModif = newToolButton(this, "btnModif", QStringLiteral("Modifier"),
                               QStringLiteral("Modifier la réservation"), QStyle::SP_FileDialogDetailedView);
    m_btnDelete = newToolButton(this, "btnDelete", QStringLiteral("Supprimer"),
                                QStringLiteral("Supprimer l'enregistrement courant"), QStyle::SP_TrashIcon);
    m_btnFind = newToolButton(this, "btnFind", QStringLiteral("Client"),
                              QStringLiteral("Sélectionner un client"), QStyle::SP_FileDialogContentsView);
    m_btnPrint = newToolButton(this, "btnPrint", QStringLiteral("Imprimer"),
                               QStringLiteral("Imprimer le bon de réservation"), QStyle::SP_FileIcon);
    m_btnClose = newToolButton(this, "btnClose", QStringLiteral("Fermer"), QStringLiteral("Fermer"),
                               QStyle::SP_DialogCloseButton);
    m_btnMenu =
        newToolButton(this, "btnMenu", QStringLiteral("Menu"), QStringLiteral("Menu"), QStyle::SP_ArrowDown);

    m_edDateD = newDatePicker(this, "edDateD", Clock::today());
    m_edDateF = newDatePicker(this, "edDateF", Clock::today());
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setToolTip(QStringLiteral("Afficher la période"));
    // Default button, so Enter in the date pickers shows the period. Enter on the grid is consumed
    // in eventFilter and never reaches it.
    m_btnOk->setDefault(true);

    auto *from = new QLabel(QStringLiteral("Du"), this);
    from->setBuddy(m_edDateD);
    auto *to = new QLabel(QStringLiteral("au"), this);
    to->setBuddy(m_edDateF);

    auto *bar = new QHBoxLayout;
    for (QToolButton *b : {m_btnAdd, m_btnModif, m_btnDelete, m_btnFind, m_btnPrint})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(from);
    bar->addWidget(m_edDateD);
    bar->addWidget(to);
    bar->addWidget(m_edDateF);
    bar->addWidget(m_btnOk);
    bar->addSpacing(12);
    bar->addWidget(m_btnMenu);
    bar->addWidget(m_btnClose);

    m_grdRsrv = new MasterGrid(this);
    m_grdRsrv->setObjectName(QStringLiteral("grdRsrv"));
    // This list selects in the system's colours, not the master lists' navy.
    QPalette palette = m_grdRsrv->palette();
    const QPalette system = QApplication::palette(m_grdRsrv);
    // Active and Inactive both get the system colours, so the selection looks the same when the
    // window loses focus; Disabled keeps the grid's own.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, system.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText, system.color(group, QPalette::HighlightedText));
    }
    m_grdRsrv->setPalette(palette);
    // The grid is filtered for Enter key presses and its viewport for double-clicks; both land in
    // eventFilter.
    m_grdRsrv->installEventFilter(this);
    m_grdRsrv->viewport()->installEventFilter(this);

    m_stBar = newStatusBar();
    m_stPanel1 = new QLabel(this);
    m_stPanel1->setObjectName(QStringLiteral("stPanel1"));
    m_stPanel2 = new QLabel(this);
    m_stPanel2->setObjectName(QStringLiteral("stPanel2"));
    m_stBar->addWidget(m_stPanel1, 1);
    // The permanent right-hand panel holds the work year set in FormShow.
    m_stBar->addPermanentWidget(m_stPanel2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grdRsrv, 1);
    layout->addWidget(m_stBar);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmMenu"));
    m_mnNew = newMenuEntry(m_popup, "mnNew", QStringLiteral("Nouvelle"));
    m_mnModif = newMenuEntry(m_popup, "mnModif", QStringLiteral("Modifier"));
    m_mnDelete = newMenuEntry(m_popup, "mnDelete", QStringLiteral("Supprimer l'enregistrement"));
    m_popup->addSeparator();
    m_mnFind = newMenuEntry(m_popup, "mnFind", QStringLiteral("Sélectionner un client"));
    m_popup->addSeparator();
    m_mnPrint = newMenuEntry(m_popup, "mnPrint", QStringLiteral("Imprimer"));
    m_popup->addSeparator();
    m_mnClose = newMenuEntry(m_popup, "mnClose", QStringLiteral("Fermer"));

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmListReserv::btnOkClick);
    connect(m_btnFind, &QToolButton::clicked, this, &TfrmListReserv::btnFindClick);
    connect(m_btnAdd, &QToolButton::clicked, this, &TfrmListReserv::btnAddClick);
    connect(m_btnModif, &QToolButton::clicked, this, &TfrmListReserv::btnModifClick);
    connect(m_btnDelete, &QToolButton::clicked, this, &TfrmListReserv::btnDeleteClick);
    connect(m_btnPrint, &QToolButton::clicked, this, &TfrmListReserv::btnPrintClick);
    connect(m_btnMenu, &QToolButton::clicked, this, &TfrmListReserv::btnMenuClick);
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmListReserv::btnCloseClick);
    connect(m_mnNew, &QAction::triggered, this, &TfrmListReserv::btnAddClick);
    connect(m_mnModif, &QAction::triggered, this, &TfrmListReserv::btnModifClick);
    connect(m_mnDelete, &QAction::triggered, this, &TfrmListReserv::btnDeleteClick);
    connect(m_mnFind, &QAction::triggered, this, &TfrmListReserv::btnFindClick);
    connect(m_mnPrint, &QAction::triggered, this, &TfrmListReserv::btnPrintClick);
    connect(m_mnClose, &QAction::triggered, this, &TfrmListReserv::btnCloseClick);
    popUpOnRightClick(m_grdRsrv, m_popup);
    // Enter is this list's own (below): it opens even an empty list's row.
    listKeys(
        m_grdRsrv, [this] { btnAddClick(); }, nullptr, [this] { btnDeleteClick(); });
}

// Each showing starts over, whatever the pickers held before: no client filter and a period from
// 183 days back, about six months, to today.
void TfrmListReserv::FormShow()
{
    m_stPanel1->clear();
    m_stPanel2->setText(QString::number(Shared::workYear()));
    ClientFilter.clear();
    const QDate today = Clock::today();
    m_edDateF->setDate(today);
    m_edDateD->setDate(today.addDays(-183));
    RunQuery();
    m_grdRsrv->setFocus();
}

void TfrmListReserv::RunQuery()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out of this method, including an exception from
    // prepare or open.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    ReservationList::prepare(m_grdRsrv->listModel(), RentDb::database(), m_edDateD->date(), m_edDateF->date(),
                             ClientFilter);
    m_grdRsrv->open();
    UpdateButtons();
}

void TfrmListReserv::UpdateButtons()
{
    // Only the row actions follow the grid; Nouvelle, Client, OK, Menu and Fermer stay enabled.
    const bool rows = m_grdRsrv->hasRows();
    for (QToolButton *b : {m_btnModif, m_btnDelete, m_btnPrint})
        b->setEnabled(rows);
    for (QAction *a : {m_mnModif, m_mnDelete, m_mnPrint})
        a->setEnabled(rows);
}

void TfrmListReserv::btnOkClick()
{
    // A chosen client holds until the next "OK", which lists every client again.
    ClientFilter.clear();
    // The filter is already cleared here, so an invalid date drops the client restriction although
    // the list is not re-run.
    for (DateEdit *field : {m_edDateD, m_edDateF})
        if (!field->problem().isEmpty())
            return ShowFieldError(field->problem(), field);
    RunQuery();
}

void TfrmListReserv::btnFindClick()
{
    // Cleared before the picker opens, so a cancelled pick leaves the shown rows as they are but
    // makes the next query cover every client.
    ClientFilter.clear();
    TfrmListClient picker(this);
    picker.PickMode = true;
    picker.PickedCode.clear();
    if (ExecModal(&picker) != QDialog::Accepted)
        return;
    ClientFilter = picker.PickedCode;
    RunQuery();
}

void TfrmListReserv::btnAddClick()
{
    TfrmReservation screen(this);
    // The new reservation starts with a default Money value. Afterwards, the number the screen
    // leaves in RecordKey is located in the reopened grid.
    screen.presetNew(Money());
    ExecModal(&screen);
    // Same statement and values as before: the period and client in force, not the pickers.
    m_grdRsrv->setUpdatesEnabled(false);
    m_grdRsrv->open();
    m_grdRsrv->locateKey(screen.RecordKey);
    m_grdRsrv->setUpdatesEnabled(true);
    UpdateButtons();
}

// The grid is not reopened afterwards, so changes show only after the next query, add or delete.
void TfrmListReserv::openReservation(const QString &number)
{
    TfrmReservation screen(this);
    screen.RecordKey = number;
    ExecModal(&screen);
}

void TfrmListReserv::btnModifClick()
{
    // Modify is disabled exactly when the grid has no rows, so nothing opens then.
    if (!m_btnModif->isEnabled())
        return;
    openReservation(m_grdRsrv->currentText(NumberField));
}

void TfrmListReserv::btnDeleteClick()
{
    if (!m_btnDelete->isEnabled() || m_grdRsrv->currentRow() < 0)
        return;
    const QString number = m_grdRsrv->currentText(NumberField);
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    QString error;
    // The grid is reopened whether or not the delete succeeded; a failure's error comes first.
    if (!DeleteRentalRecord(RentDb::database(), number, &error))
        ShowError(error);
    m_grdRsrv->open();
    UpdateButtons();
}

void TfrmListReserv::btnPrintClick()
{
    if (!m_btnPrint->isEnabled())
        return;
    const QString key = m_grdRsrv->currentText(NumberField);
    // The voucher is built for the current row's number, which is also passed as previewReport's
    // last argument.
    previewReport(
        this,
        [&key](Reports::Document *doc, QString *error) {
            return Reports::buildReservationVoucher(RentDb::database(), key, doc, error);
        },
        key);
}

void TfrmListReserv::btnMenuClick()
{
    // The pop-up opens 5 pixels below the menu button's bottom-left corner.
    m_popup->popup(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height() + 5)));
}

void TfrmListReserv::btnCloseClick()
{
    reject();
}

void TfrmListReserv::grdRsrvDblClick()
{
    // In pick mode the current row's number is returned and the screen closes accepted; otherwise
    // it acts as Modifier only while that is enabled.
    if (PickMode) {
        PickedCode = m_grdRsrv->currentText(NumberField);
        accept();
    } else if (m_btnModif->isEnabled()) {
        btnModifClick();
    }
}

bool TfrmListReserv::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grdRsrv && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the current row even when modify is disabled (an empty list); a
            // picker returns it instead.
            if (PickMode && m_grdRsrv->currentRow() >= 0)
                grdRsrvDblClick();
            else if (!PickMode)
                openReservation(m_grdRsrv->currentText(NumberField));
            // Enter is consumed in every case, so neither the grid nor the OK default button acts
            // on it; Enter in pick mode without a current row does nothing.
            return true;
        }
    } else if (watched == m_grdRsrv->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        grdRsrvDblClick();
        return true;
    }
    return ListScreen::eventFilter(watched, event);
}

void TfrmListReserv::releaseList()
{
    // The ListScreen hook is passed on to the grid's release().
    m_grdRsrv->release();
}
