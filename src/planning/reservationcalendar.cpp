/*
 * Builds the Saturday-first month grids of the reservation view and answers, for a car and a day,
 * whether a reservation or a contract covers it. calendar lays a month's day numbers into a
 * six-by-seven grid from the first day's column, and sixMonths chains six of them across the
 * year's end. CarPeriods collects each car's periods as Julian-day pairs, split by state. finish
 * sorts them and builds a running latest end, so covers answers with one binary search.
 * loadCarPeriods fills the index from one visit of the car's records and calls finish itself,
 * while dayTooltip reads the covering records straight from the database.
 */
#include "reservationcalendar.h"

#include "core/recordhelpers.h"
#include "core/sharedvalues.h"
#include "records/rentalrecord.h"

#include <algorithm>
#include <numeric>

namespace ReservationCalendar
{

// Example: a month starting on a Wednesday (3) gives (3 + 1) % 7 = 4.
int columnOf(const QDate &date)
{
    // Qt counts Monday 1 .. Sunday 7: Saturday goes to 0, Sunday to 1, Friday to 6.
    return (date.dayOfWeek() + 1) % 7;
}

QDate Calendar::dateAt(int row, int column) const
{
    // Guards both the array bounds and the zero cells before the leading days and after the last
    // day.
    if (row < 0 || row >= Weeks || column < 0 || column > 6 || day[row][column] == 0)
        return {};
    return QDate(year, month, day[row][column]);
}

Calendar calendar(int year, int month)
{
    Calendar c;
    c.year = year;
    c.month = month;
    c.label = Shared::monthName(month) + QStringLiteral("  ") + QString::number(year);
    const QDate first(year, month, 1);
    int row = 0;
    // Example: March 2026 starts on a Sunday, column 1, so days 1 to 6 fill row 0 up to Friday and
    // day 7 opens row 1 on Saturday. Six rows always suffice: a start column of at most 6 plus 31
    // days needs at most 37 of the 42 cells.
    int column = columnOf(first);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        c.day[row][column] = d;
        if (++column > 6) {
            column = 0;
            ++row;
        }
    }
    return c;
}

QVector<Calendar> sixMonths(int year, int month)
{
    QVector<Calendar> months;
    for (int i = 0; i < 6; ++i) {
        months.append(calendar(year, month));
        // Example: from November 2026 the six are November, December, then January to April 2027.
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return months;
}

QStringList columnTitles()
{
    QStringList titles;
    for (int c = 0; c < 7; ++c)
        titles << Shared::dayAbbrev(WeekdayIndex(c + 1));
    return titles;
}

void CarPeriods::Periods::finish()
{
    // The indexes are sorted by start and both arrays are rebuilt through them, so each end stays
    // paired with its start. The order among equal starts does not matter, because covers counts
    // all of them together.
    QVector<int> order(starts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int a, int b) { return starts.at(a) < starts.at(b); });
    QVector<qint64> s, e;
    s.reserve(order.size());
    e.reserve(order.size());
    for (int i : order) {
        s.append(starts.at(i));
        e.append(ends.at(i));
    }
    starts = s;
    ends = e;
    reach.resize(ends.size());
    // Running maximum of the ends. Example: periods 1–10, 3–5 and 8–9 give reach 10, 10, 10. For
    // day 7, two starts are on or before it and reach[1] = 10 ≥ 7, so day 7 is covered by the
    // first period even though the second ended earlier.
    qint64 latest = std::numeric_limits<qint64>::min();
    for (int i = 0; i < ends.size(); ++i)
        reach[i] = latest = std::max(latest, ends.at(i));
}

bool CarPeriods::Periods::covers(qint64 day) const
{
    // The periods starting on or before the day; one of them reaches it when the latest end
    // among them does.
    const auto after = std::upper_bound(starts.cbegin(), starts.cend(), day);
    const int count = int(after - starts.cbegin());
    // When no period starts on or before the day, count is 0 and the day is free.
    return count > 0 && reach.at(count - 1) >= day;
}

void CarPeriods::addCar(const QString &car)
{
    // operator[] inserts a default entry, whose ordered is true, so finish skips it.
    m_cars[car];
}

void CarPeriods::add(const QString &car, const QDate &start, const QDate &end, const QString &state)
{
    // A period with an invalid date is dropped, and the car gets no entry from this call.
    if (!start.isValid() || !end.isValid())
        return;
    // The entry is created before the state is checked, so a record with another state still makes
    // the car known.
    CarEntry &entry = m_cars[car];
    Periods *periods = state == QLatin1String("R")   ? &entry.reservations
                       : state == QLatin1String("C") ? &entry.contracts
                                                     : nullptr;
    if (!periods)
        return;
    periods->starts.append(start.toJulianDay());
    periods->ends.append(end.toJulianDay());
    // Marks the entry for the next finish; until then covers would search unsorted arrays.
    entry.ordered = false;
}

void CarPeriods::finish()
{
    // Only entries changed since the last finish are sorted again.
    for (CarEntry &entry : m_cars) {
        if (entry.ordered)
            continue;
        entry.reservations.finish();
        entry.contracts.finish();
        entry.ordered = true;
    }
}

bool CarPeriods::hasReservation(const QString &car, const QDate &day) const
{
    const auto it = m_cars.constFind(car);
    return it != m_cars.constEnd() && it->reservations.covers(day.toJulianDay());
}

bool CarPeriods::hasContract(const QString &car, const QDate &day) const
{
    const auto it = m_cars.constFind(car);
    return it != m_cars.constEnd() && it->contracts.covers(day.toJulianDay());
}

DayState CarPeriods::state(const QString &car, const QDate &day) const
{
    if (hasReservation(car, day))
        return DayState::Reservation;
    if (hasContract(car, day))
        return DayState::Contract;
    return DayState::Free;
}

QString dayTooltip(const QSqlDatabase &db, const QString &car, const QDate &day)
{
    QVector<Records::RentalSummary> rentals;
    QString error;
    // A read failure shows its message in place of the tooltip.
    if (!Records::findRentalsCoveringDay(db, car, day, &rentals, &error))
        return error;
    const auto moment = [](const QDate &d, const QTime &t) {
        // The time is appended only when it is valid, so a record without an hour shows the date
        // alone.
        return d.toString(QStringLiteral("dd/MM/yyyy")) +
               (t.isValid() ? t.toString(QStringLiteral(" HH:mm")) : QString());
    };
    QStringList lines;
    for (const Records::RentalSummary &r : std::as_const(rentals))
        lines << (r.state == QLatin1String("C") ? QStringLiteral("Contrat N° ")
                                                : QStringLiteral("Réservation N° ")) +
                     r.number + QStringLiteral(" - ") + r.clientName + QStringLiteral(" du ") +
                     moment(r.dateD, r.timeD) + QStringLiteral(" au ") + moment(r.dateF, r.timeF);
    return lines.join(QLatin1Char('\n'));
}

bool loadCarPeriods(const QSqlDatabase &db, const QString &car, CarPeriods *periods, QString *error)
{
    // The car is known to the periods once its records could be read, even when it has none.
    bool added = false;
    // The first row registers the car before its first period is added.
    const bool read = Records::visitCarPeriods(
        db, car,
        [&](const Records::RentalPeriodRow &row) {
            if (!added) {
                periods->addCar(car);
                added = true;
            }
            periods->add(car, row.dateD, row.dateF, row.state);
        },
        error);
    if (!read)
        return false;
    if (!added)
        periods->addCar(car);
    // Sorts the new periods, along with any other car left unordered, so the questions can be
    // asked at once.
    periods->finish();
    return true;
}

} // namespace ReservationCalendar
