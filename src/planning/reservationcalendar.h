#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

class QSqlDatabase;

// The monthly reservation view's logic: six Saturday-first calendars from a month, and the
// state of a car on a day from an index of the car's periods.
namespace ReservationCalendar
{

constexpr int MinYear = 2000;
constexpr int MaxYear = 2100;
constexpr int Weeks = 6;

// Column of a date in a week running Saturday (0) to Friday (6).
int columnOf(const QDate &date);

struct Calendar {
    int year = 0;
    int month = 0;
    QString label;          // "Novembre  2017"
    int day[Weeks][7] = {}; // 0 where the cell holds no day
    // Date of the cell (row 0 to 5, column 0 to 6), invalid where the cell holds no day.
    QDate dateAt(int row, int column) const;
};

Calendar calendar(int year, int month);
// The month and the five that follow, across the year's end.
QVector<Calendar> sixMonths(int year, int month);
// Week-day titles of the columns: "Sam", "Dim", ... "Ven".
QStringList columnTitles();

enum class DayState { Free, Reservation, Contract };

// Every car's rental periods, by state; a period covers every day from its start date to its
// end date, both included, whatever the hours. States other than "R" and "C" are left out.
class CarPeriods
{
public:
    // The car is known from then on, even with no period.
    void addCar(const QString &car);
    void add(const QString &car, const QDate &start, const QDate &end, const QString &state);
    // Orders what was added since the last call; needed before the questions.
    void finish();
    bool hasReservation(const QString &car, const QDate &day) const;
    bool hasContract(const QString &car, const QDate &day) const;
    // A reservation wins over a contract on the same day.
    DayState state(const QString &car, const QDate &day) const;
    bool contains(const QString &car) const { return m_cars.contains(car); }
    void clear() { m_cars.clear(); }

private:
    struct Periods {
        QVector<qint64> starts; // julian days, ascending
        QVector<qint64> ends;   // same order
        QVector<qint64> reach;  // reach[i]: the latest end among the first i+1 periods
        void finish();
        bool covers(qint64 day) const;
    };
    struct CarEntry {
        Periods reservations, contracts;
        bool ordered = true;
    };
    QHash<QString, CarEntry> m_cars;
};

// What hovering a day of the car shows: for each reservation or contract covering it, its kind,
// number, client and period ("Réservation N° 0001 - ZERROUK du 05/03/2017 08:00 au 07/03/2017
// 18:00"), one a line; empty when the day is free. An engine error gives its message.
QString dayTooltip(const QSqlDatabase &db, const QString &car, const QDate &day);

// Adds the car's periods (every record of that car) read with one statement; an entry for
// the car exists afterwards, even without records. False with the engine's message.
bool loadCarPeriods(const QSqlDatabase &db, const QString &car, CarPeriods *periods, QString *error);

} // namespace ReservationCalendar
