#pragma once

#include "reservationcalendar.h"
#include "widgets/widgetfirstshow.h"

#include <QDate>
#include <QVector>

class MasterGrid;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class RentalChangeListener;
class ReserveCalendarGrid;

// "Consultation des Réservations": six consecutive months of one car, each day coloured
// reserved, under contract or free; a new reservation from a free day. A rental saved or
// deleted at another counter is read again and shown, the car and day chosen kept.
class TfrmViewReserve : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmViewReserve(QWidget *parent = nullptr);

    // The day last chosen by a click; today before any click.
    QDate SelectedDay;

    void FillCalendars(int year, int month);
    void RedrawCalendars();
    bool HasReservation(const QString &car, const QDate &day);
    bool HasContract(const QString &car, const QDate &day);
    // The current car's state on a day (free while no car is current).
    ReservationCalendar::DayState dayState(const QDate &day);
    QString currentCar() const;

public slots:
    void FormShow() override;
    void cmbMonthChange();
    void spinYearDownClick();
    void spinYearUpClick();
    void qCarAfterScroll();
    void calendarClick(int calendar, int row, int column);
    void calendarDblClick();
    void PopMnRsrvPopup();
    void mnAddClick();
    // A rental saved elsewhere: the periods are read again shortly, once for a burst of saves.
    void otherCounterSaved();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void done(int result) override;

private:
    bool selectedDayIsFree();
    // The periods of the car, read once and kept until a reservation is made here.
    const ReservationCalendar::CarPeriods &periodsOf(const QString &car);
    void setYear(int year);
    void reloadPeriods();

    ReservationCalendar::CarPeriods m_periods;
    MasterGrid *m_grdCar;
    QVector<ReserveCalendarGrid *> m_calendars;
    QVector<QLabel *> m_labels;
    QComboBox *m_cmbMonth;
    QLineEdit *m_edYear;
    QToolButton *m_spinYearUp, *m_spinYearDown;
    QMenu *m_popMnRsrv;
    QAction *m_mnAdd, *m_mnClose;
    RentalChangeListener *m_changes = nullptr;
    QTimer *m_reloadLater;
};
