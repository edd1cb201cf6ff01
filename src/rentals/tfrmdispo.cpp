/*
 * Lists the cars that are free over a period typed in four date and time fields, narrowed by a
 * designation or make filter, and opens a new reservation or contract for the chosen row. Any
 * change to the period or the filter calls refresh, which checks the period, reads the free cars,
 * writes the duration and billed days in m_lDuree and rebuilds the table from m_list. m_list and
 * m_period are shared by refresh, currentCar and openForCar; table row r is always m_list.cars[r].
 * eventFilter maps Enter, Ctrl+Enter, F6 and the arrow keys onto those actions.
 */
#include "tfrmdispo.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "store/rentdb.h"
#include "widgetrentalperiod.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetformplacement.h"
#include "widgets/widgettimeedit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The table's column order. ColumnCount comes last, so it equals the number of columns.
enum Column { ColDesig, ColImmat, ColMarque, ColTarif, ColKm, ColMontant, ColumnCount };

// The flags leave out ItemIsEditable, so a cell can be selected but not changed.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

TfrmDispo::TfrmDispo(QWidget *parent) : FirstShowDialog(parent)
{
    setObjectName(QStringLiteral("frmDispo"));
    setWindowTitle(QStringLiteral("Véhicules disponibles"));
    resize(820, 520);

    // connectChanged, further down, ties all four period fields to refresh.
    const RentalPeriodFields periodFields(this, RentalPeriodFields::Entry::MayBeEmpty);
    m_edDateD = periodFields.dateD;
    m_edHreD = periodFields.timeD;
    m_edDateF = periodFields.dateF;
    m_edHreF = periodFields.timeF;
    m_edFiltre = newLineEdit(this, "edFiltre", 30);
    m_edFiltre->setPlaceholderText(QStringLiteral("Désignation ou marque"));
    m_lDuree = new QLabel(this);
    m_lDuree->setObjectName(QStringLiteral("lDuree"));

    auto *period = new QGridLayout;
    period->addWidget(new QLabel(QStringLiteral("Départ le : "), this), 0, 0);
    period->addWidget(m_edDateD, 0, 1);
    period->addWidget(new QLabel(QStringLiteral(" à "), this), 0, 2);
    period->addWidget(m_edHreD, 0, 3);
    period->addWidget(new QLabel(QStringLiteral("Retour le : "), this), 1, 0);
    period->addWidget(m_edDateF, 1, 1);
    period->addWidget(new QLabel(QStringLiteral(" à "), this), 1, 2);
    period->addWidget(m_edHreF, 1, 3);
    period->addWidget(new QLabel(QStringLiteral("Véhicule : "), this), 0, 4);
    period->addWidget(m_edFiltre, 0, 5);
    period->addWidget(m_lDuree, 1, 4, 1, 2);
    period->setColumnStretch(5, 1);

    m_grdDispo = new QTableWidget(0, ColumnCount, this);
    m_grdDispo->setObjectName(QStringLiteral("grdDispo"));
    m_grdDispo->setHorizontalHeaderLabels({QStringLiteral("Véhicule"), QStringLiteral("Immat."),
                                           QStringLiteral("Marque"), QStringLiteral("Tarif / jour"),
                                           QStringLiteral("Km / jour"), QStringLiteral("Montant H.T")});
    m_grdDispo->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdDispo->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdDispo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDispo->setAlternatingRowColors(true);
    m_grdDispo->verticalHeader()->hide();
    m_grdDispo->horizontalHeader()->setSectionResizeMode(ColDesig, QHeaderView::Stretch);
    // Every column except the designation gets a fixed width: 80 for the km column and 110 for the
    // others. The designation stretches into the rest.
    for (int c : {ColImmat, ColMarque, ColTarif, ColKm, ColMontant})
        m_grdDispo->setColumnWidth(c, c == ColKm ? 80 : 110);

    m_btnReserve = newButton(this, "btnReserve", QStringLiteral("Réserver (Entrée)"),
                             QStringLiteral("Nouvelle réservation du véhicule pour cette période"));
    m_btnContrat = newButton(this, "btnContrat", QStringLiteral("Contrat (Ctrl+Entrée)"),
                             QStringLiteral("Nouveau contrat du véhicule pour cette période"));
    m_btnClose = newButton(this, "btnClose", QStringLiteral("Fermer"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnReserve);
    buttons->addWidget(m_btnContrat);
    buttons->addWidget(m_btnClose);

    auto *main = new QVBoxLayout(this);
    main->addLayout(period);
    main->addWidget(m_grdDispo, 1);
    main->addLayout(buttons);

    periodFields.connectChanged(this, &TfrmDispo::refresh);
    connect(m_edFiltre, &QLineEdit::textChanged, this, &TfrmDispo::refresh);
    connect(m_btnReserve, &QPushButton::clicked, this, &TfrmDispo::btnReserveClick);
    connect(m_btnContrat, &QPushButton::clicked, this, &TfrmDispo::btnContratClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a row reserves, just as Enter does.
    connect(m_grdDispo, &QTableWidget::cellDoubleClicked, this, &TfrmDispo::btnReserveClick);
    // Key presses in both the list and the filter pass through eventFilter.
    m_grdDispo->installEventFilter(this);
    m_edFiltre->installEventFilter(this);
    // Enter in the period moves on, as in the entry screens; from the list it reserves.
    for (QLineEdit *field : std::initializer_list<QLineEdit *>{m_edDateD, m_edHreD, m_edDateF, m_edHreF})
        connect(field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    // Today from 8:00 to tomorrow 8:00, as a new reservation starts.
    const QDate today = Clock::today();
    // The blockers keep the four default values from each firing refresh before the dialog is
    // shown. FormShow does the first refresh, and the blockers lift when the constructor ends.
    const QSignalBlocker b1(m_edDateD), b2(m_edDateF), b3(m_edHreD), b4(m_edHreF);
    m_edDateD->setDate(today);
    m_edHreD->setTime(QTime(8, 0));
    m_edDateF->setDate(today.addDays(1));
    m_edHreF->setTime(QTime(8, 0));
}

void TfrmDispo::FormShow()
{
    // Restores the saved placement, lists the cars for the default period, then puts the cursor on
    // the start date.
    LoadFormPlacement(this);
    refresh();
    m_edDateD->setFocus();
}

void TfrmDispo::refresh()
{
    // Clearing the table and m_list first means a bad period or a failed read leaves no rows, so
    // currentCar returns empty and openForCar does nothing.
    m_grdDispo->setRowCount(0);
    m_list = Rentals::FreeCarList();
    m_period = readRentalPeriod({m_edDateD, m_edHreD, m_edDateF, m_edHreF}, m_edDateD, m_edHreD, m_edDateF,
                                m_edHreF);
    // When checkFreeCarPeriod reports a problem, its message takes the place of the duration, in
    // red.
    if (const auto problem = Rentals::checkFreeCarPeriod(m_period)) {
        // Shown in place while the clerk is still typing; nothing is listed.
        m_lDuree->setStyleSheet(QStringLiteral("color: #b00000;"));
        m_lDuree->setText(problem->message);
        return;
    }
    // Drops the red left by an earlier bad period.
    m_lDuree->setStyleSheet(QString());
    QString error;
    // The cursor is restored before any early return or error box; otherwise a failed read would
    // leave it stuck on wait.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = Rentals::FreeCars(RentDb::database(), m_period, m_edFiltre->text(), &m_list, &error);
    QApplication::restoreOverrideCursor();
    if (!read) {
        ShowError(error);
        return;
    }
    // Days and hours of the span, then billed days and the number of cars, all taken from the list
    // just read with the filter applied.
    m_lDuree->setText(
        QStringLiteral("%1 jour(s) %2 heure(s) : %3 jour(s) facturé(s), %4 véhicule(s) libre(s)")
            .arg(m_list.span.days)
            .arg(m_list.span.hoursText())
            .arg(m_list.billedDays)
            .arg(m_list.cars.size()));
    // Rows are filled in m_list order, which keeps the index match that currentCar and openForCar
    // depend on.
    m_grdDispo->setRowCount(m_list.cars.size());
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < m_list.cars.size(); ++r) {
        const Rentals::FreeCar &c = m_list.cars.at(r);
        m_grdDispo->setItem(r, ColDesig, cell(c.designation));
        m_grdDispo->setItem(r, ColImmat, cell(c.plate));
        m_grdDispo->setItem(r, ColMarque, cell(c.make));
        m_grdDispo->setItem(r, ColTarif, cell(c.rate.toText(), right));
        m_grdDispo->setItem(r, ColKm, cell(QString::number(c.kmPerDay), right));
        m_grdDispo->setItem(r, ColMontant, cell(c.price.toText(), right));
    }
    // Making the first row current lets Enter act at once after a refresh. An empty list leaves no
    // current row.
    if (!m_list.cars.isEmpty())
        m_grdDispo->setCurrentCell(0, ColDesig);
}

QString TfrmDispo::currentCar() const
{
    const int row = m_grdDispo->currentRow();
    // A row of -1 (none current) or one past the list gives an empty code.
    return row >= 0 && row < m_list.cars.size() ? m_list.cars.at(row).code : QString();
}

void TfrmDispo::openForCar(bool contract)
{
    // With no usable current row, no screen opens.
    const int row = m_grdDispo->currentRow();
    if (row < 0 || row >= m_list.cars.size())
        return;
    const Rentals::FreeCar &c = m_list.cars.at(row);
    // The period comes from m_period, as last read by refresh; every change to a field runs
    // refresh, so it matches what is on screen.
    ScreenArgs args;
    args.car = c.code;
    args.carDesignation = c.designation;
    args.carPlate = c.plate;
    args.carRate = c.rate;
    args.day = m_period.dateD;
    args.timeD = m_period.timeD;
    args.dateF = m_period.dateF;
    args.timeF = m_period.timeF;
    // The contract path opens ContractCar and the reservation path ReserveCar, both with the same
    // arguments. After the screen returns, the list is read again.
    openScreen(contract ? ScreenCommand::ContractCar : ScreenCommand::ReserveCar, this, args);
    // What was saved there is no longer free.
    refresh();
}

void TfrmDispo::btnReserveClick()
{
    openForCar(false);
}

void TfrmDispo::btnContratClick()
{
    openForCar(true);
}

bool TfrmDispo::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here. Every other event goes to the base class.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter is tested before plain Enter because it also sets enter; in the other order
        // it would reserve. F6 opens a contract whatever the modifiers.
        if ((enter && (key->modifiers() & Qt::ControlModifier)) || key->key() == Qt::Key_F6) {
            btnContratClick();
            return true;
        }
        // Return and keypad Enter both count, from either the filter or the list.
        if (enter) {
            btnReserveClick();
            return true;
        }
        // From the filter, the arrows move in the list.
        if (watched == m_edFiltre && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // The arrow key is forwarded to the table, so the current row moves while focus stays
            // in the filter. Returning true keeps the filter from handling the key too.
            QApplication::sendEvent(m_grdDispo, event);
            return true;
        }
    }
    // Every other key, and every key in the period fields, takes the base class path.
    return FirstShowDialog::eventFilter(watched, event);
}
