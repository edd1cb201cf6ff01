/*
 * Shows six consecutive months of calendars for the car selected in the car list, colouring each
 * day as reservation, contract or free. Each car's periods are loaded from the rental database the
 * first time a cell of that car is painted or queried, and are kept in m_periods. That cache is
 * cleared when another counter saves (after a short wait that gathers a burst of notices), after
 * the reservation screen is opened, and when the dialog closes. A click sets SelectedDay. A
 * double-click or the pop-up's "Nouvelle réservation" opens the reservation screen for that day,
 * but only when the day is free. The month combo and the year arrows refill all six grids from the
 * chosen starting month.
 */
#include "tfrmviewreserve.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "records/carrecords.h"
#include "store/rentalchanges.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"
#include "widgets/widgetformplacement.h"
#include "widgets/widgetlistgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace ReservationCalendar;

namespace
{

// How long a notice from another counter waits for the others of its burst.
constexpr int ReloadDelayMs = 200;

} // namespace

// One month of the view: a title row and six weeks, Saturday first.
class ReserveCalendarGrid : public QWidget
{
public:
    // Cells are separated by a 2-pixel gap on the left, which holds two 1-pixel lines, and by a
    // 1-pixel gap below.
    static constexpr int CellWidth = 28;
    static constexpr int CellHeight = 19;

    ReserveCalendarGrid(TfrmViewReserve *screen, int tag) : QWidget(screen), m_screen(screen), m_tag(tag)
    {
        setObjectName(QStringLiteral("grdMonth%1").arg(tag));
        // The fixed size fits a title row plus six week rows: 7*(28+2)+2 = 212 pixels wide and
        // 7*(19+1)+1 = 141 pixels high.
        setFixedSize(7 * (CellWidth + 2) + 2, 7 * (CellHeight + 1) + 1);
        m_titles = columnTitles();
    }
    // Set by FillCalendars. Cells for which dateAt gives an invalid date stay blank and cannot be
    // coloured or selected.
    Calendar month;

    QRect cellRect(int row, int column) const
    {
        // For example, row 2 and column 3 give x = 3*30+2 = 92, y = 2*20 = 40, with a size of
        // 28x19.
        return QRect(column * (CellWidth + 2) + 2, row * (CellHeight + 1), CellWidth, CellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        // With no car selected, days are left uncoloured and no periods are read.
        const bool hasCar = !m_screen->currentCar().isEmpty();
        for (int row = 0; row <= Weeks; ++row) {
            for (int column = 0; column < 7; ++column) {
                const QRect cell = cellRect(row, column);
                QString text;
                if (row == 0) {
                    p.fillRect(cell, palette().button());
                    text = m_titles.at(column);
                } else {
                    const QDate day = month.dateAt(row - 1, column);
                    if (day.isValid())
                        text = QString::number(day.day());
                    if (hasCar && day.isValid()) {
                        // The first cell painted for a car can load that car's periods from the
                        // database through periodsOf.
                        const DayState state = m_screen->dayState(day);
                        p.fillRect(cell, state == DayState::Reservation ? Shared::ReservationColor
                                         : state == DayState::Contract  ? Shared::ContractColor
                                                                        : QColor(228, 254, 224));
                    }
                    // The selected day gets a dotted frame in whichever of the six grids shows it.
                    if (day.isValid() && day == m_screen->SelectedDay) {
                        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                        p.drawRect(cell.adjusted(0, 0, -1, -1));
                    }
                }
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
                // These are the two lines in the gap left of each cell: grey first, then the
                // highlight colour.
                p.fillRect(QRect(cell.left() - 2, cell.top(), 1, cell.height()), QColor(192, 192, 192));
                p.fillRect(QRect(cell.left() - 1, cell.top(), 1, cell.height()), palette().highlight());
            }
        }
    }
    // Hovering a coloured day names the rentals that cover it.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        auto *help = static_cast<QHelpEvent *>(event);
        // This is the inverse of cellRect, as in click. Position (95,45) gives row 45/20 = 2 and
        // column 93/30 = 3. Columns are clamped to 0..6, and the title row or rows beyond the
        // weeks give no day.
        const int row = help->pos().y() / (CellHeight + 1);
        const int column = qBound(0, (help->pos().x() - 2) / (CellWidth + 2), 6);
        const QDate day = row >= 1 && row <= Weeks ? month.dateAt(row - 1, column) : QDate();
        const QString car = m_screen->currentCar();
        // The database is queried on every hover, but only for a day that is not free.
        const QString text = day.isValid() && !car.isEmpty() && m_screen->dayState(day) != DayState::Free
                                 ? dayTooltip(RentDb::database(), car, day)
                                 : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, cellRect(row, column));
        // The event is consumed even when no tip is shown.
        return true;
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        click(event->position().toPoint());
    }
    // A right click chooses its day, so that the pop-up judges and books the day it was asked
    // on; the screen shows the pop-up.
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Only a mouse right click moves the selection; a keyboard request keeps the day already
        // selected. Ignoring the event passes it to the screen, whose contextMenuEvent shows the
        // pop-up.
        if (event->reason() == QContextMenuEvent::Mouse)
            click(event->pos());
        event->ignore();
    }
    // The double-click's cell is the chosen day, as after its first click.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        click(event->position().toPoint());
        // The click runs first, so calendarDblClick judges the double-clicked day.
        m_screen->calendarDblClick();
    }

private:
    void click(const QPoint &pos)
    {
        const int row = pos.y() / (CellHeight + 1);
        const int column = qBound(0, (pos.x() - 2) / (CellWidth + 2), 6);
        // The row is shifted past the title row. The tag is the grid's 1-based position, which
        // calendarClick uses to find it.
        m_screen->calendarClick(m_tag, row - 1, column);
    }

    TfrmViewReserve *m_screen;
    int m_tag;
    QStringList m_titles;
};

TfrmViewReserve::TfrmViewReserve(QWidget *parent) : FirstShowDialog(parent)
{
    setObjectName(QStringLiteral("frmViewReserve"));
    setWindowTitle(QStringLiteral("Consultation des Réservations"));
    SelectedDay = Clock::today();

    m_grdCar = new MasterGrid(this);
    m_grdCar->setObjectName(QStringLiteral("grdCar"));
    MasterListModel *model = m_grdCar->listModel();
    // currentCar and mnAddClick also read CODE and TARIF from the current row through the grid.
    model->setColumns(
        {{QStringLiteral("DESIG"), QStringLiteral("Véhicules"), 170},
         {QStringLiteral("IMMAT"), QStringLiteral("Immat."), 100, Qt::AlignCenter, Qt::AlignCenter}});
    Records::SetCarListSource(model);
    m_grdCar->setFixedWidth(300);
    // Moving to another car repaints the grids, which loads that car's periods if they are not yet
    // known.
    connect(m_grdCar, &MasterGrid::rowChanged, this, &TfrmViewReserve::qCarAfterScroll);

    auto *months = new QGridLayout;
    for (int i = 1; i <= 6; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lMonth%1").arg(i));
        label->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
        auto *grid = new ReserveCalendarGrid(this, i);
        m_labels.append(label);
        m_calendars.append(grid);
        // Two rows of three months, each label above its grid. For i = 4: row (3/3)*2 = 2, column
        // 0, so the label goes in row 2 and the grid in row 3.
        const int row = ((i - 1) / 3) * 2;
        const int column = (i - 1) % 3;
        months->addWidget(label, row, column);
        months->addWidget(grid, row + 1, column);
    }
    // Row 4 is the row after the last grid row, so extra height collects below the calendars.
    months->setRowStretch(4, 1);

    m_cmbMonth = new QComboBox(this);
    m_cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    for (int m = 1; m <= 12; ++m)
        m_cmbMonth->addItem(Shared::monthName(m));
    m_edYear = new QLineEdit(this);
    m_edYear->setObjectName(QStringLiteral("edYear"));
    // The year changes only through the arrow buttons, which pass through setYear's bounds.
    m_edYear->setReadOnly(true);
    m_edYear->setFixedWidth(60);
    m_spinYearUp = new QToolButton(this);
    m_spinYearUp->setObjectName(QStringLiteral("spinYearUp"));
    m_spinYearUp->setArrowType(Qt::UpArrow);
    m_spinYearDown = new QToolButton(this);
    m_spinYearDown->setObjectName(QStringLiteral("spinYearDown"));
    m_spinYearDown->setArrowType(Qt::DownArrow);
    connect(m_spinYearUp, &QToolButton::clicked, this, &TfrmViewReserve::spinYearUpClick);
    connect(m_spinYearDown, &QToolButton::clicked, this, &TfrmViewReserve::spinYearDownClick);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Mois : "), this));
    period->addWidget(m_cmbMonth);
    period->addSpacing(20);
    period->addWidget(new QLabel(QStringLiteral("Année : "), this));
    period->addWidget(m_edYear);
    period->addWidget(m_spinYearDown);
    period->addWidget(m_spinYearUp);
    period->addStretch();

    auto *right = new QVBoxLayout;
    right->addLayout(months, 1);
    right->addLayout(period);
    auto *main = new QHBoxLayout(this);
    main->addWidget(m_grdCar);
    main->addLayout(right, 1);

    m_popMnRsrv = new QMenu(this);
    m_popMnRsrv->setObjectName(QStringLiteral("PopMnRsrv"));
    m_mnAdd = m_popMnRsrv->addAction(QStringLiteral("Nouvelle réservation"));
    m_mnAdd->setObjectName(QStringLiteral("mnAdd"));
    connect(m_mnAdd, &QAction::triggered, this, &TfrmViewReserve::mnAddClick);
    m_mnClose = m_popMnRsrv->addAction(QStringLiteral("Fermer"));
    m_mnClose->setObjectName(QStringLiteral("mnClose"));
    connect(m_mnClose, &QAction::triggered, this, &QDialog::reject);
    // Each time the pop-up opens, the add entry is enabled or disabled for the current car and
    // day.
    connect(m_popMnRsrv, &QMenu::aboutToShow, this, &TfrmViewReserve::PopMnRsrvPopup);

    // FormCreate: today's month from the work year.
    {
        // The signal is blocked so that setting the month does not fill the calendars before the
        // year field has text. setYear then fills them once.
        const QSignalBlocker block(m_cmbMonth);
        m_cmbMonth->setCurrentIndex(Clock::today().month() - 1);
    }
    connect(m_cmbMonth, &QComboBox::currentIndexChanged, this, &TfrmViewReserve::cmbMonthChange);
    setYear(Shared::workYear());

    m_reloadLater = new QTimer(this);
    // Single-shot timer: a burst of notices produces one reload.
    m_reloadLater->setSingleShot(true);
    m_reloadLater->setInterval(ReloadDelayMs);
    connect(m_reloadLater, &QTimer::timeout, this, &TfrmViewReserve::reloadPeriods);
}

void TfrmViewReserve::FormShow()
{
    LoadFormPlacement(this);
    // The database is set on the model before the grid is opened, then the grids are repainted for
    // the first car.
    m_grdCar->listModel()->setDatabase(RentDb::database());
    m_grdCar->open();
    RedrawCalendars();
    // Only one listener is created, even if FormShow runs again.
    if (!m_changes) {
        m_changes = new RentalChangeListener(RentDb::database(), this);
        connect(m_changes, &RentalChangeListener::rentalSaved, this, &TfrmViewReserve::otherCounterSaved);
    }
}

void TfrmViewReserve::otherCounterSaved()
{
    // Only the first notice of a burst starts the timer. Later ones do not restart it, so the
    // reload happens 200 ms after the first notice.
    if (!m_reloadLater->isActive())
        m_reloadLater->start();
}

void TfrmViewReserve::reloadPeriods()
{
    // While the screen is hidden, nothing is cleared or drawn.
    if (!isVisible())
        return;
    m_periods.clear();
    RedrawCalendars();
}

void TfrmViewReserve::done(int result)
{
    // The timer is stopped first so that no reload fires on a closing screen. The grid is released
    // and the cache is emptied.
    m_reloadLater->stop();
    SaveFormPlacement(this);
    m_grdCar->release();
    m_periods.clear();
    FirstShowDialog::done(result);
}

void TfrmViewReserve::FillCalendars(int year, int month)
{
    // Calendars are indexed by position, so sixMonths must return no more than the six grids built
    // in the constructor.
    const QVector<Calendar> months = sixMonths(year, month);
    for (int i = 0; i < months.size(); ++i) {
        m_calendars.at(i)->month = months.at(i);
        m_labels.at(i)->setText(months.at(i).label);
    }
}

void TfrmViewReserve::RedrawCalendars()
{
    // This only schedules repaints; every colour is read again in paintEvent.
    for (ReserveCalendarGrid *grid : m_calendars)
        grid->update();
}

void TfrmViewReserve::setYear(int year)
{
    // The year is clamped, so MaxYear+1 stays MaxYear. Every year change also refills the months.
    m_edYear->setText(QString::number(qBound(MinYear, year, MaxYear)));
    cmbMonthChange();
}

void TfrmViewReserve::cmbMonthChange()
{
    // With no month selected (index -1), the grids keep their months and are only repainted.
    if (m_cmbMonth->currentIndex() >= 0)
        FillCalendars(m_edYear->text().toInt(), m_cmbMonth->currentIndex() + 1);
    RedrawCalendars();
}

void TfrmViewReserve::spinYearDownClick()
{
    setYear(m_edYear->text().toInt() - 1);
}

void TfrmViewReserve::spinYearUpClick()
{
    setYear(m_edYear->text().toInt() + 1);
}

void TfrmViewReserve::qCarAfterScroll()
{
    RedrawCalendars();
}

QString TfrmViewReserve::currentCar() const
{
    // With no rows this returns empty, which everywhere means no car: no colours, no tips, and no
    // reservation can be added.
    return m_grdCar->hasRows() ? m_grdCar->currentText(QStringLiteral("CODE")).trimmed() : QString();
}

const CarPeriods &TfrmViewReserve::periodsOf(const QString &car)
{
    // The cache is keyed by car, so each car is read from the database at most once until the
    // cache is cleared.
    if (!m_periods.contains(car)) {
        QString error;
        if (!loadCarPeriods(RentDb::database(), car, &m_periods, &error)) {
            // Known from now on, so the error is shown once and not at every cell.
            m_periods.addCar(car);
            ShowError(error);
        }
    }
    // The whole cache is returned; callers pass the car again to query it.
    return m_periods;
}

bool TfrmViewReserve::HasReservation(const QString &car, const QDate &day)
{
    return periodsOf(car).hasReservation(car, day);
}

bool TfrmViewReserve::HasContract(const QString &car, const QDate &day)
{
    return periodsOf(car).hasContract(car, day);
}

DayState TfrmViewReserve::dayState(const QDate &day)
{
    const QString car = currentCar();
    if (car.isEmpty())
        return DayState::Free;
    // With a car selected, the day's state comes from the cached periods, loading them on first
    // use.
    return periodsOf(car).state(car, day);
}

void TfrmViewReserve::calendarClick(int calendar, int row, int column)
{
    const QDate day = m_calendars.at(calendar - 1)->month.dateAt(row, column);
    // A cell outside the month selects today instead.
    SelectedDay = day.isValid() ? day : Clock::today();
    RedrawCalendars();
}

bool TfrmViewReserve::selectedDayIsFree()
{
    // A day is free only when a car is selected and that car has neither a reservation nor a
    // contract on it.
    return !currentCar().isEmpty() && dayState(SelectedDay) == DayState::Free;
}

void TfrmViewReserve::calendarDblClick()
{
    if (selectedDayIsFree())
        mnAddClick();
}

void TfrmViewReserve::PopMnRsrvPopup()
{
    m_mnAdd->setEnabled(selectedDayIsFree());
}

void TfrmViewReserve::contextMenuEvent(QContextMenuEvent *event)
{
    // The pop-up shows at the click point. A right click on a grid has already chosen its day
    // before the event arrives here.
    m_popMnRsrv->popup(event->globalPos());
}

void TfrmViewReserve::mnAddClick()
{
    // The check is repeated because this is also reached from a double-click and the menu.
    if (!selectedDayIsFree())
        return;
    ScreenArgs args;
    args.car = currentCar();
    args.carDesignation = m_grdCar->currentText(QStringLiteral("DESIG"));
    args.carPlate = m_grdCar->currentText(QStringLiteral("IMMAT"));
    // The car's rate is converted from its SQL value to money for the reservation screen.
    args.carRate = SqlValues::toMoney(m_grdCar->currentValue(QStringLiteral("TARIF")));
    args.day = SelectedDay;
    openScreen(ScreenCommand::ReserveCar, this, args);
    // A saved reservation shows at once: the periods are read again once the screen is closed.
    m_periods.clear();
    RedrawCalendars();
}
