/*
 * Shows one invoice's header and lines and lets the clerk add, change or delete lines, delete the
 * invoice and print it. setHeader fills the read-only header fields. FormShow sets the grid's
 * columns and binds its model to the lines of RecordKey, so RecordKey must be set before the
 * screen is shown. Each edit goes through a modal TfrmAddLineFact or a delete call; ReloadList
 * then reopens the grid, finds a line by code, and updates the button states and the count. Change
 * and line delete are enabled only for lines that IsUserInvoiceLine accepts, invoice delete for
 * any current line.
 */
#include "tfrmfact.h"

#include "core/prompt.h"
#include "records/invoicelinerecords.h"
#include "reports/reportjobs.h"
#include "reports/tfrmpreview.h"
#include "store/rentdb.h"
#include "tfrmaddlinefact.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Column names read from the current grid row: the line's code and its contract number.
const QString CodeField = QStringLiteral("CODE");
const QString NumberField = QStringLiteral("NUMCTR");

} // namespace

// A null value in the edit role gives an empty cell, whatever the display role holds. Otherwise
// the display text is used as it is.
QString InvoiceCellDelegate::cellText(const QModelIndex &index) const
{
    if (index.data(Qt::EditRole).isNull())
        return QString();
    return index.data(Qt::DisplayRole).toString();
}

void InvoiceCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Replaces the text the base class set, so every cell this delegate paints goes through
    // cellText.
    option->text = cellText(index);
}

TfrmFact::TfrmFact(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("frmFact"));
    setWindowTitle(QStringLiteral("Facture"));

    m_btnAddLine = newToolButton(this, "btnAddLine", QStringLiteral("Ajouter"),
                                 QStringLiteral("Ajouter une ligne"), QStyle::SP_FileDialogNewFolder);
    m_btnDelLine = newToolButton(this, "btnDelLine", QStringLiteral("Supprimer"),
                                 QStringLiteral("Supprimer la ligne sélectionnée"), QStyle::SP_TrashIcon);
    m_btnModif =
        newToolButton(this, "btnModif", QStringLiteral("Modifier"),
                      QStringLiteral("Modifier les informations"), QStyle::SP_FileDialogDetailedView);
    m_btnDelFact = newToolButton(this, "btnDelFact", QStringLiteral("Suppr. facture"),
                                 QStringLiteral("Supprimer la facture"), QStyle::SP_DialogDiscardButton);
    m_btnPrint = newToolButton(this, "btnPrint", QStringLiteral("Imprimer"),
                               QStringLiteral("Imprimer la facture"), QStyle::SP_FileIcon);
    m_btnClose = newToolButton(this, "btnClose", QStringLiteral("Fermer"), QStringLiteral("Fermer"),
                               QStyle::SP_DialogCloseButton);

    auto *bar = new QHBoxLayout;
    for (QToolButton *b : {m_btnAddLine, m_btnDelLine, m_btnModif, m_btnDelFact, m_btnPrint})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_btnClose);

    m_edNumFCT = newReadOnlyEdit(this, "edNumFCT");
    m_edDateFct = newReadOnlyEdit(this, "edDateFct");
    m_edClient = newReadOnlyEdit(this, "edClient");
    m_edMP = newReadOnlyEdit(this, "edMP");
    m_edRefFCT = newReadOnlyEdit(this, "edRefFCT");
    const QFontMetrics fm = fontMetrics();
    // Widths come from font metrics plus 16. The number is sized to six digits, the date to the
    // sample "00/00/0000", and the client to three quarters of 40 'E's.
    m_edNumFCT->setFixedWidth(fm.horizontalAdvance(QStringLiteral("000000")) + 16);
    m_edDateFct->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
    m_edClient->setMinimumWidth(fm.horizontalAdvance(QString(40, QLatin1Char('E'))) * 3 / 4);
    m_edMP->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Virement")) + 16);
    m_edRefFCT->setMinimumWidth(fm.horizontalAdvance(QString(20, QLatin1Char('0'))) + 16);

    auto *header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("N° : "), this), 0, 0);
    header->addWidget(m_edNumFCT, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Date : "), this), 0, 2);
    header->addWidget(m_edDateFct, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("Client : "), this), 0, 4);
    header->addWidget(m_edClient, 0, 5);
    header->addWidget(new QLabel(QStringLiteral("Règl.: "), this), 1, 0);
    header->addWidget(m_edMP, 1, 1, 1, 3, Qt::AlignLeft);
    header->addWidget(new QLabel(QStringLiteral("Rèf.:  "), this), 1, 4);
    header->addWidget(m_edRefFCT, 1, 5);
    header->setColumnStretch(5, 1);

    m_grid = new MasterGrid(this);
    m_grid->setObjectName(QStringLiteral("grdClient"));
    // The delegate is parented to the grid, so it goes when the grid goes.
    m_grid->setItemDelegate(new InvoiceCellDelegate(m_grid));
    // Lines stay in code order, the order of the printed invoice.
    m_grid->horizontalHeader()->setSectionsClickable(false);

    m_stBar = newStatusBar();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_stBar);

    m_popup = new QMenu(this);
    m_mnAddLine = newMenuEntry(m_popup, "mnAddLine", QStringLiteral("Insérer une ligne"));
    m_mnDelLine = newMenuEntry(m_popup, "mnDelLine", QStringLiteral("Supprimer la ligne"));
    m_mnModif = newMenuEntry(m_popup, "mnModif", QStringLiteral("Modifier les informations"));
    m_popup->addSeparator();
    m_mnDelFact = newMenuEntry(m_popup, "mnDelFact", QStringLiteral("Supprimer le facture"));
    m_popup->addSeparator();
    m_mnClose = newMenuEntry(m_popup, "mnClose", QStringLiteral("Fermer"));

    connect(m_btnAddLine, &QToolButton::clicked, this, &TfrmFact::btnAddLineClick);
    connect(m_btnDelLine, &QToolButton::clicked, this, &TfrmFact::btnDelLineClick);
    connect(m_btnModif, &QToolButton::clicked, this, &TfrmFact::btnModifClick);
    connect(m_btnDelFact, &QToolButton::clicked, this, &TfrmFact::btnDelFactClick);
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmFact::btnCloseClick);
    connect(m_btnPrint, &QToolButton::clicked, this, &TfrmFact::btnPrintClick);
    connect(m_mnAddLine, &QAction::triggered, this, &TfrmFact::btnAddLineClick);
    connect(m_mnDelLine, &QAction::triggered, this, &TfrmFact::btnDelLineClick);
    connect(m_mnModif, &QAction::triggered, this, &TfrmFact::btnModifClick);
    connect(m_mnDelFact, &QAction::triggered, this, &TfrmFact::btnDelFactClick);
    connect(m_mnClose, &QAction::triggered, this, &TfrmFact::btnCloseClick);
    connect(m_grid, &MasterGrid::rowDoubleClicked, this, &TfrmFact::grdClientDblClick);
    connect(m_grid, &MasterGrid::rowChanged, this, &TfrmFact::grdClientRowChange);
    // Right click opens m_popup. listKeys gets three actions: add a line, the same change as a
    // double-click, and delete a line.
    popUpOnRightClick(m_grid, m_popup);
    listKeys(
        m_grid, [this] { btnAddLineClick(); }, [this] { grdClientDblClick(); },
        [this] { btnDelLineClick(); });

    resize(720, 440);
}

void TfrmFact::setHeader(const InvoiceHeader &header)
{
    m_edNumFCT->setText(header.number);
    m_edDateFct->setText(header.date);
    m_edClient->setText(header.client);
    m_edMP->setText(header.payment);
    m_edRefFCT->setText(header.reference);
}

void TfrmFact::FormShow()
{
    MasterListModel *model = m_grid->listModel();
    model->setDatabase(RentDb::database());
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Amount columns fit "9 999 999.99" plus 16. The TVA column gets two thirds of that, and the
    // designation 34 'E's.
    const int amountWidth = fontMetrics().horizontalAdvance(QStringLiteral("9 999 999.99")) + 16;
    model->setColumns(
        {{QStringLiteral("DESIG"), QStringLiteral("Désignation"),
          fontMetrics().horizontalAdvance(QString(34, QLatin1Char('E')))},
         {QStringLiteral("QTE"), QStringLiteral("Quantité"), amountWidth, right, right, ListColumn::Amount},
         {QStringLiteral("TARIF"), QStringLiteral("Tarif"), amountWidth, right, right, ListColumn::Amount},
         {QStringLiteral("TVA"), QStringLiteral("TVA "), amountWidth * 2 / 3, right, right,
          ListColumn::Amount},
         {QStringLiteral("TOT"), QStringLiteral("Total H.T "), amountWidth, right, right,
          ListColumn::Amount}});
    // The model reads only the lines of RecordKey.
    Records::SetInvoiceLinesSource(model, RecordKey);
    // An empty code means there is no particular line to return to.
    ReloadList(QString());
    m_grid->setFocus();
}

void TfrmFact::ReloadList(const QString &code)
{
    // With updates off during open and locate, the grid repaints once, at the requested row. The
    // button states and the count then follow the new current row.
    m_grid->setUpdatesEnabled(false);
    m_grid->open();
    m_grid->locateKey(code);
    m_grid->setUpdatesEnabled(true);
    grdClientRowChange();
    writeStatus();
}

void TfrmFact::writeStatus()
{
    // The count is the model's recordCount, followed by the text " Client(s)".
    m_stBar->showMessage(QString::number(m_grid->listModel()->recordCount()) + QStringLiteral(" Client(s)"));
}

void TfrmFact::grdClientRowChange()
{
    // line needs both rows and a current row, and userLine adds the IsUserInvoiceLine test on its
    // code. With no rows, all six controls are disabled. On a line that fails the test, only the
    // button and menu entry for invoice delete stay enabled.
    const bool line = m_grid->hasRows() && m_grid->currentRow() >= 0;
    const bool userLine = line && IsUserInvoiceLine(m_grid->currentText(CodeField));
    m_btnModif->setEnabled(userLine);
    m_btnDelLine->setEnabled(userLine);
    m_mnModif->setEnabled(userLine);
    m_mnDelLine->setEnabled(userLine);
    m_btnDelFact->setEnabled(line);
    m_mnDelFact->setEnabled(line);
}

void TfrmFact::btnAddLineClick()
{
    // A full invoice is refused before the clerk types a line that could not be saved.
    QString code, error;
    // If NextInvoiceLineCode fails, its error is shown and no dialog opens. The code it yields is
    // not passed on.
    if (!NextInvoiceLineCode(RentDb::database(), RecordKey, &code, &error)) {
        ShowError(error);
        return;
    }
    // Taken before the dialog, so the list comes back to the row the clerk was on, not to the new
    // line.
    const QString current = m_grid->currentText(CodeField);
    TfrmAddLineFact screen(this);
    // Only ContractNumber is set here; modifyLine also gives RecordKey.
    screen.ContractNumber = RecordKey;
    ExecModal(&screen);
    ReloadList(current);
}

void TfrmFact::btnModifClick()
{
    // The button's enabled state, set by grdClientRowChange, decides whether this path may change
    // the current line.
    if (!m_btnModif->isEnabled())
        return;
    modifyLine();
}

void TfrmFact::grdClientDblClick()
{
    modifyLine();
}

void TfrmFact::modifyLine()
{
    if (m_grid->currentRow() < 0)
        return;
    const QString code = m_grid->currentText(CodeField);
    TfrmAddLineFact screen(this);
    // The dialog gets the row's own contract number and the line code as its key, and afterwards
    // the list returns to that code.
    screen.ContractNumber = m_grid->currentText(NumberField);
    screen.RecordKey = code;
    ExecModal(&screen);
    ReloadList(code);
}

void TfrmFact::btnDelLineClick()
{
    // The enabled check also guards the key and menu paths, which reach this slot whatever the
    // button shows.
    if (!m_btnDelLine->isEnabled() || m_grid->currentRow() < 0)
        return;
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cette ligne ?")))
        return;
    QString error;
    // The line is identified by the current row's contract number and code.
    const bool ok = DeleteInvoiceLine(RentDb::database(), m_grid->currentText(NumberField),
                                      m_grid->currentText(CodeField), &error);
    QCoreApplication::processEvents();
    // The list is reloaded whether or not the delete worked, and only then is the error shown.
    ReloadList(QString());
    if (!ok)
        ShowError(error);
}

void TfrmFact::btnDelFactClick()
{
    if (!m_btnDelFact->isEnabled() || m_grid->currentRow() < 0)
        return;
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    QString error;
    // The invoice is found by the current row's NUMCTR, not by RecordKey.
    const bool ok = DeleteInvoice(RentDb::database(), m_grid->currentText(NumberField), &error);
    QCoreApplication::processEvents();
    ReloadList(QString());
    if (!ok)
        ShowError(error);
}

void TfrmFact::btnPrintClick()
{
    // The values are copied before preview: the key, plus the date, payment and reference as the
    // header fields show them. The key is also passed to previewReport.
    const QString key = RecordKey;
    const QString date = m_edDateFct->text(), payment = m_edMP->text(), reference = m_edRefFCT->text();
    previewReport(
        this,
        [&](Reports::Document *doc, QString *error) {
            QString warning;
            const bool built = Reports::buildInvoice(RentDb::database(), key, date, payment, reference, doc,
                                                     error, &warning);
            // A warning is only shown as a message; whether the invoice was built decides the
            // result.
            if (!warning.isEmpty())
                prompt().message(warning);
            return built;
        },
        key);
}

void TfrmFact::btnCloseClick()
{
    // Closing rejects the dialog.
    reject();
}

void TfrmFact::releaseList()
{
    // Calls release on the grid.
    m_grid->release();
}
