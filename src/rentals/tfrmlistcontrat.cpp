/*
 * Lists rental contracts in a table fed by a ContractListModel, and sends every button, menu
 * entry, grid key and double-click to a handler that acts on the current row's number. Every
 * change of content goes through ReloadList, which reopens the model's listing in force, reselects
 * a row by number and refreshes the buttons and status line. The plain listing, a column sort and
 * the car/period probe each set that listing before calling it. The contract screen gets a
 * navigator that moves this list's current row, and the read-only Edit1 follows the current row's
 * start.
 */
#include "tfrmlistcontrat.h"

#include "contractlist.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "invoicelines.h"
#include "records/rentalrecord.h"
#include "store/rentdb.h"
#include "tfrmcontrat.h"
#include "tfrmfact.h"
#include "widgetcontractprint.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The model is parented to the screen, so it lives as long as the screen; FormShow hands it the
// database before anything is listed.
TfrmListContrat::TfrmListContrat(QWidget *parent) : ListScreen(parent), m_model(new ContractListModel(this))
{
    setObjectName(QStringLiteral("frmListContrat"));
    setWindowTitle(QStringLiteral("Contrats de location"));
    resize(1010, 600);

    m_btnAdd = newToolButton(this, "btnAdd", QStringLiteral("Nouveau"), QStringLiteral("Nouveau contrat"),
                             QStyle::SP_FileDialogNewFolder);
    m_btnModif =
        newToolButton(this, "btnModif", QStringLiteral("Modifier"),
                      QStringLiteral("Modifier les informations"), QStyle::SP_FileDialogDetailedView);
    m_btnDelete = newToolButton(this, "btnDelete", QStringLiteral("Supprimer"),
                                QStringLiteral("Supprimer l'enregistrement"), QStyle::SP_TrashIcon);
    m_btnFind = newToolButton(this, "btnFind", QStringLiteral("Chercher"),
                              QStringLiteral("Chercher un numéro"), QStyle::SP_FileDialogContentsView);
    m_btnFact = newToolButton(this, "btnFact", QStringLiteral("Facture"),
                              QStringLiteral("Facture du contrat"), QStyle::SP_FileDialogListView);
    m_btnPrint = newToolButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer"),
                               QStyle::SP_FileIcon);
    m_btnMenu =
        newToolButton(this, "btnMenu", QStringLiteral("&Menu"), QStringLiteral("Afficher un menu contextuel"),
                      QStyle::SP_TitleBarUnshadeButton);
    m_btnClose = newToolButton(this, "btnClose", QStringLiteral("Fermer"), QStringLiteral("Fermer"),
                               QStyle::SP_DialogCloseButton);

    auto *bar = new QHBoxLayout;
    for (QToolButton *b : {m_btnAdd, m_btnModif, m_btnDelete, m_btnFind, m_btnFact, m_btnPrint})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_btnMenu);
    bar->addWidget(m_btnClose);

    // The period probe, as designed: 11/02/2020 08:00 at both ends until changed.
    const QDate designedDate(2020, 2, 11);
    const QTime designedTime(8, 0);
    auto datePicker = [this, designedDate](const char *name) {
        return newDatePicker(this, name, designedDate);
    };
    auto timePicker = [this, designedTime](const char *name) {
        auto *picker = new QTimeEdit(designedTime, this);
        picker->setObjectName(QLatin1String(name));
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
        return picker;
    };
    m_edDateD = datePicker("edDateD");
    m_edHreD = timePicker("edHreD");
    m_edDateF = datePicker("edDateF");
    m_edHreF = timePicker("edHreF");
    m_Button1 = new QPushButton(QStringLiteral("Button1"), this);
    m_Button1->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so the probe button never becomes the dialog's default button and Enter
    // does not run the probe.
    m_Button1->setAutoDefault(false);
    m_Edit1 = new QLineEdit(this);
    m_Edit1->setObjectName(QStringLiteral("Edit1"));
    // Output only: showCurrentStart writes the current row's start date and time here.
    m_Edit1->setReadOnly(true);
    m_Edit2 = new QLineEdit(this);
    m_Edit2->setObjectName(QStringLiteral("Edit2"));

    auto *probeBar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_edDateD, m_edHreD, m_edDateF, m_edHreF, m_Button1,
                                                       m_Edit1, m_Edit2})
        probeBar->addWidget(w);
    probeBar->addStretch();

    m_grdCtr = new QTableView(this);
    m_grdCtr->setObjectName(QStringLiteral("grdCtr"));
    m_grdCtr->setModel(m_model);
    m_grdCtr->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdCtr->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdCtr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdCtr->setWordWrap(false);
    m_grdCtr->setTabKeyNavigation(false);
    m_grdCtr->verticalHeader()->setVisible(false);
    // Rows have a fixed height of the font's line height plus 6 pixels, e.g. 19 pixels for a
    // 13-pixel font.
    m_grdCtr->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grdCtr->verticalHeader()->setDefaultSectionSize(m_grdCtr->fontMetrics().height() + 6);
    m_grdCtr->horizontalHeader()->setSectionsClickable(true);
    m_grdCtr->horizontalHeader()->setHighlightSections(false);
    m_grdCtr->horizontalHeader()->setStretchLastSection(true);
    // One width in pixels per model column. The array is sized by ColumnCount, so a column added
    // to the model without an entry here is set 0 wide.
    const int widths[ContractListModel::ColumnCount] = {75, 80, 190, 140, 80, 95, 80, 95, 100};
    for (int c = 0; c < ContractListModel::ColumnCount; ++c)
        m_grdCtr->setColumnWidth(c, widths[c]);
    // Double-clicks are taken on the viewport in eventFilter, so they reach grdCtrDblClick even
    // over the empty area below the rows or on an empty grid.
    m_grdCtr->viewport()->installEventFilter(this);

    m_stBar = newStatusBar();
    m_stPanel1 = new QLabel(this);
    m_stPanel1->setObjectName(QStringLiteral("stPanel1"));
    m_stBar->addWidget(m_stPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(probeBar);
    layout->addWidget(m_grdCtr, 1);
    layout->addWidget(m_stBar);

    // Each print entry is given a function returning currentKey() rather than a number fixed now,
    // while the grid is still empty.
    const auto printEntry = [this](const QString &caption, const char *name, ContractDocument document) {
        return newContractPrintAction(this, this, document, caption, QLatin1String(name),
                                      [this] { return currentKey(); });
    };
    QAction *prnReserv =
        printEntry(QStringLiteral("Réservation"), "mnPrnReserv", ContractDocument::Reservation);
    QAction *prnContrat =
        printEntry(QStringLiteral("Contrat de location"), "mnPrnContrat", ContractDocument::Front);
    QAction *prnVerso =
        printEntry(QStringLiteral("Contrat de location - verso"), "mnPrnVerso", ContractDocument::Back);
    QAction *prnFiche =
        printEntry(QStringLiteral("Fiche de descriptive"), "mnPrnFiche", ContractDocument::TechSheet);

    // The same four QAction objects serve this pop-up and the Menu's "Imprimer ..." submenu, so
    // their state and triggers are shared by both menus.
    m_pmPrint = new QMenu(this);
    m_pmPrint->setObjectName(QStringLiteral("pmPrint"));
    m_pmPrint->setToolTipsVisible(true);
    m_pmPrint->addActions({prnReserv, prnContrat, prnVerso, prnFiche});

    m_pmMenu = new QMenu(this);
    m_pmMenu->setObjectName(QStringLiteral("pmMenu"));
    m_pmMenu->setToolTipsVisible(true);
    m_mnNew = newMenuEntry(m_pmMenu, "mnNew", QStringLiteral("Nouveau "));
    m_mnDelete = newMenuEntry(m_pmMenu, "mnDelete", QStringLiteral("Supprimer l'enregistrement"));
    m_mnModif = newMenuEntry(m_pmMenu, "mnModif", QStringLiteral("Modifier les informations"));
    m_pmMenu->addSeparator();
    m_mnFact = newMenuEntry(m_pmMenu, "mnFact", QStringLiteral("Facture"));
    m_pmMenu->addSeparator();
    m_mnFind = newMenuEntry(m_pmMenu, "mnFind", QStringLiteral("Chercher"));
    m_pmMenu->addSeparator();
    m_pmMenuPrint = m_pmMenu->addMenu(QStringLiteral("Imprimer ..."));
    m_pmMenuPrint->setObjectName(QStringLiteral("pmMenuPrint"));
    m_pmMenuPrint->setToolTipsVisible(true);
    m_pmMenuPrint->addAction(prnReserv);
    m_pmMenuPrint->addSeparator();
    m_pmMenuPrint->addActions({prnContrat, prnVerso, prnFiche});
    m_pmMenu->addSeparator();
    m_mnClose = newMenuEntry(m_pmMenu, "mnClose", QStringLiteral("Fermer"));

    connect(m_btnAdd, &QToolButton::clicked, this, &TfrmListContrat::btnAddClick);
    connect(m_btnModif, &QToolButton::clicked, this, &TfrmListContrat::btnModifClick);
    connect(m_btnDelete, &QToolButton::clicked, this, &TfrmListContrat::btnDeleteClick);
    connect(m_btnFind, &QToolButton::clicked, this, &TfrmListContrat::btnFindClick);
    connect(m_btnFact, &QToolButton::clicked, this, &TfrmListContrat::btnFactClick);
    connect(m_btnPrint, &QToolButton::clicked, this, &TfrmListContrat::btnPrintClick);
    connect(m_btnMenu, &QToolButton::clicked, this, &TfrmListContrat::btnMenuClick);
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmListContrat::btnCloseClick);
    listKeys(
        m_grdCtr, [this] { btnAddClick(); }, [this] { grdCtrDblClick(); }, [this] { btnDeleteClick(); });
    connect(m_Button1, &QPushButton::clicked, this, &TfrmListContrat::Button1Click);
    connect(m_mnNew, &QAction::triggered, this, &TfrmListContrat::btnAddClick);
    connect(m_mnDelete, &QAction::triggered, this, &TfrmListContrat::btnDeleteClick);
    connect(m_mnModif, &QAction::triggered, this, &TfrmListContrat::btnModifClick);
    connect(m_mnFind, &QAction::triggered, this, &TfrmListContrat::btnFindClick);
    connect(m_mnFact, &QAction::triggered, this, &TfrmListContrat::btnFactClick);
    connect(m_mnClose, &QAction::triggered, this, &TfrmListContrat::btnCloseClick);
    connect(m_grdCtr->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmListContrat::grdCtrTitleClick);
    // Edit1 follows both a change of current row and a reset of the model, since a reload replaces
    // the rows under the selection.
    connect(m_grdCtr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmListContrat::showCurrentStart);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmListContrat::showCurrentStart);
    // The model may announce its count after the listing opens; the buttons and status line are
    // refreshed again then.
    connect(m_model, &ContractListModel::countChanged, this, &TfrmListContrat::showCount);
}

void TfrmListContrat::FormShow()
{
    m_model->setDatabase(RentDb::database());
    RunQuery();
    m_grdCtr->setFocus();
}

// listAll makes the plain listing the one in force, so later reloads after add, modify or delete
// keep it until a sort or a probe replaces it.
void TfrmListContrat::RunQuery()
{
    m_model->listAll();
    ReloadList(QString());
}

// Repaints are held off while the model reopens and the row is chosen. A key found in the listing
// is centred; an empty or unlisted key falls back to row 0 without centring, which goToRow ignores
// on an empty listing. A failed open's error is shown only after the wait cursor is restored.
void TfrmListContrat::ReloadList(const QString &key)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grdCtr->setUpdatesEnabled(false);
    QString error;
    const bool opened = m_model->open(&error);
    const int row = key.isEmpty() ? -1 : m_model->rowOfKey(key);
    goToRow(row < 0 ? 0 : row, row >= 0);
    m_grdCtr->setUpdatesEnabled(true);
    showCount();
    QApplication::restoreOverrideCursor();
    if (!opened)
        ShowError(error);
}

// Rows out of range, including any row of an empty listing, are ignored. The row becomes current
// and the only one selected; centre puts it mid-view, otherwise the view scrolls only as far as
// needed.
void TfrmListContrat::goToRow(int row, bool centre)
{
    if (row < 0 || row >= m_model->recordCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_grdCtr->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    m_grdCtr->scrollTo(index,
                       centre ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

// -1 when the grid has no current index.
int TfrmListContrat::currentRow() const
{
    const QModelIndex index = m_grdCtr->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QString TfrmListContrat::currentKey() const
{
    return m_model->keyAt(currentRow());
}

// The target is computed from the current row, e.g. row 4 with step -1 gives row 3, whose number
// is returned. With no current row, or past either end (row 0 with step -1), the list stays put
// and an empty string is returned.
QString TfrmListContrat::navigate(int step)
{
    const int row = currentRow() + step;
    if (currentRow() < 0 || row < 0 || row >= m_model->recordCount())
        return {};
    goToRow(row);
    return m_model->keyAt(row);
}

// The buttons are refreshed first, so an empty listing disables the row actions as the count drops
// to 0.
void TfrmListContrat::showCount()
{
    updateButtons();
    m_stPanel1->setText(QString::number(m_model->recordCount()) + QStringLiteral(" Client(s)"));
}

// Only actions that need a row follow the count; Nouveau, Chercher, Imprimer, Menu and Fermer stay
// enabled on an empty list.
void TfrmListContrat::updateButtons()
{
    const bool rows = m_model->recordCount() > 0;
    for (QToolButton *b : {m_btnDelete, m_btnModif, m_btnFact})
        b->setEnabled(rows);
    for (QAction *a : {m_mnDelete, m_mnModif, m_mnFact})
        a->setEnabled(rows);
}

// The start comes from the current row's DATED_CTR and HRED_CTR and is joined as "dd/MM/yyyy
// HH:mm". An invalid date leaves just "HH:mm" with no leading space, an invalid time just the
// date, and both an empty field.
void TfrmListContrat::showCurrentStart()
{
    const int row = currentRow();
    const QDate date = SqlValues::toDate(m_model->value(row, QStringLiteral("DATED_CTR")));
    const QTime time = SqlValues::toTime(m_model->value(row, QStringLiteral("HRED_CTR")));
    QString text;
    if (date.isValid())
        text = date.toString(QStringLiteral("dd/MM/yyyy"));
    if (time.isValid())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + time.toString(QStringLiteral("HH:mm"));
    m_Edit1->setText(text);
}

// The contract screen starts with an empty RecordKey; whatever number it leaves there becomes the
// current row afterwards, and an empty one falls back to the first row.
void TfrmListContrat::btnAddClick()
{
    TfrmContrat screen(this);
    screen.RecordKey.clear();
    ExecModal(&screen);
    ReloadList(screen.RecordKey);
}

// Nothing opens on an empty list. The navigator lets the contract screen step through this list's
// rows while it is open.
void TfrmListContrat::btnModifClick()
{
    if (m_model->recordCount() == 0)
        return;
    TfrmContrat screen(this);
    screen.RecordKey = currentKey();
    screen.Navigate = [this](int step) { return navigate(step); };
    ExecModal(&screen);
    // The screen's navigator may have moved the row: the list stays where it was left.
    ReloadList(currentKey());
}

// The number is taken before confirmation. A failed delete shows its error and reloads on the same
// number; a successful one returns to the first row.
void TfrmListContrat::btnDeleteClick()
{
    if (m_model->recordCount() == 0 || currentRow() < 0)
        return;
    const QString number = currentKey();
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    QString error;
    if (!DeleteRentalRecord(RentDb::database(), number, &error)) {
        ShowError(error);
        ReloadList(number);
        return;
    }
    ReloadList(QString());
}

// A cancelled or blank entry does nothing. The trimmed text goes through PadLeft with "0" and
// width 4, and only a number in the listing in force is found. A miss shows the padded number and
// leaves the current row; a hit is centred.
void TfrmListContrat::btnFindClick()
{
    QString text;
    if (!prompt().input(QStringLiteral("Rechercher une Réservation"),
                        QStringLiteral("Tapez le No de la réservation : "), &text))
        return;
    text = text.trimmed();
    if (text.isEmpty())
        return;
    const QString number = PadLeft(text, QStringLiteral("0"), 4);
    const int row = m_model->rowOfKey(number);
    if (row < 0) {
        ShowError(number + QStringLiteral(" : Ce No de réservation est introuvable ! "));
        return;
    }
    goToRow(row, true);
}

// The invoice lines are generated from the stored record first; if that fails, its error is shown
// and no invoice screen opens. Otherwise that screen gets the number and the header filled by the
// generation. The list is not reloaded afterwards.
void TfrmListContrat::btnFactClick()
{
    if (m_model->recordCount() == 0 || currentRow() < 0)
        return;
    const QString number = currentKey();
    InvoiceHeader header;
    QString error;
    if (!GenerateInvoiceForStoredRecord(RentDb::database(), number, &header, &error)) {
        ShowError(error);
        return;
    }
    TfrmFact screen(this);
    screen.RecordKey = number;
    screen.setHeader(header);
    ExecModal(&screen);
}

// The pop-up opens at the button's bottom-left corner, just below it.
void TfrmListContrat::btnPrintClick()
{
    m_pmPrint->popup(m_btnPrint->mapToGlobal(QPoint(0, m_btnPrint->height())));
}

void TfrmListContrat::btnMenuClick()
{
    m_pmMenu->popup(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height())));
}

void TfrmListContrat::btnCloseClick()
{
    reject();
}

// Both period dates must be valid. The first picker with a problem is reported through
// ShowFieldError, and the probe does not run. The probe takes the current row's number and CAR
// with the four pickers; its listing then becomes the one in force from the first row.
void TfrmListContrat::Button1Click()
{
    for (DateEdit *field : {m_edDateD, m_edDateF})
        if (!field->problem().isEmpty())
            return ShowFieldError(field->problem(), field);
    const int row = currentRow();
    ContractList::Probe probe;
    probe.number = m_model->keyAt(row);
    probe.car = SqlValues::toText(m_model->value(row, QStringLiteral("CAR")));
    probe.dateD = m_edDateD->date();
    probe.timeD = m_edHreD->time();
    probe.dateF = m_edDateF->date();
    probe.timeF = m_edHreF->time();
    m_model->probe(probe);
    ReloadList(QString());
}

// A column the model cannot sort on (sortBy false) leaves the listing and current row untouched;
// otherwise the sorted listing reloads from the first row.
void TfrmListContrat::grdCtrTitleClick(int column)
{
    if (!m_model->sortBy(ContractListModel::sortField(column)))
        return;
    ReloadList(QString());
}

void TfrmListContrat::grdCtrDblClick()
{
    // On an empty grid there is no row to modify: a new contract, as with "Nouveau".
    if (m_model->recordCount() == 0)
        btnAddClick();
    else
        btnModifClick();
}

// Only a left double-click on the viewport is taken, and it is consumed so the view does not also
// handle it. Every other event passes on to ListScreen.
bool TfrmListContrat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grdCtr->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        grdCtrDblClick();
        return true;
    }
    return ListScreen::eventFilter(watched, event);
}

// The ListScreen hook is passed on to the model's release().
void TfrmListContrat::releaseList()
{
    m_model->release();
}
