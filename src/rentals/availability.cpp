/*
 * Decides whether a car is free for a period by comparing moments built from a date plus a time of
 * day. CarIsBooked walks the car's stored records of one state through Records::visitCarBookings,
 * which preselects by calendar days, and applies the exact PeriodsClash test to each record,
 * stopping at the first clash. CheckPeriodAndAvailability runs the field and order checks, then
 * tests reservations before contracts. recheckAvailability repeats that check in the save's
 * transaction after lockCarBookings, and separates engine errors (no field) from clash messages.
 */
#include "availability.h"

#include "records/rentalrecord.h"
#include "store/transaction.h"

#include <QDateTime>

namespace
{

// A moment as (day, millisecond of the day), compared lexicographically.
struct Moment {
    qint64 day;
    int ms;
    // Example: (day 10, 18:00) <= (day 11, 08:00) because the day is smaller. On equal days the
    // milliseconds decide, and equal moments compare true, so touching bounds count.
    bool operator<=(const Moment &o) const { return day < o.day || (day == o.day && ms <= o.ms); }
};

Moment momentOf(const QDate &date, const QTime &time)
{
    // A missing time counts as 0 ms, the start of its day.
    return {date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : 0};
}

} // namespace

bool PeriodsClash(const QDate &dateD, const QTime &timeD, const QDate &dateF, const QTime &timeF,
                  const QDate &otherD, const QTime &otherTimeD, const QDate &otherF, const QTime &otherTimeF)
{
    // Closed periods overlap when each starts at or before the other's end. A rental ending day 5
    // at 10:00 clashes with one starting day 5 at 10:00, but not with one starting at 10:01.
    return momentOf(otherD, otherTimeD) <= momentOf(dateF, timeF) &&
           momentOf(dateD, timeD) <= momentOf(otherF, otherTimeF);
}

bool CarIsBooked(const QSqlDatabase &db, const QString &state, const QString &ownNumber, const QString &car,
                 const QDate &dateD, const QDate &dateF, const QTime &timeD, const QTime &timeF,
                 QString *error)
{
    if (error)
        error->clear();
    // The read pre-selects by calendar days with the same overlap as the exact test here.
    bool booked = false;
    QString failure;
    const bool read = Records::visitCarBookings(
        db, car, state, ownNumber, dateD, dateF,
        [&](const Records::RentalPeriodRow &row) {
            // Returning false stops the walk at the first clash, so booked stays true; with no
            // clash it holds the last row's false.
            booked = PeriodsClash(dateD, timeD, dateF, timeF, row.dateD, row.timeD, row.dateF, row.timeF);
            return !booked;
        },
        &failure);
    if (!read) {
        if (error)
            *error = UnitOfWork::failureText(db, failure);
        // A failed read counts as booked, so no caller goes on to save.
        return true;
    }
    return booked;
}

std::optional<FieldError> CheckPeriodAndAvailability(const QSqlDatabase &db, const QString &ownNumber,
                                                     const QString &car, const RentalPeriod &period,
                                                     const QString &reservedMessage)
{
    if (period.fieldProblem)
        return period.fieldProblem;
    const QString focus = QStringLiteral("edDateD");
    // QDateTime compares whole moments, so a return on the same day but at an earlier hour is
    // refused, while equal moments pass.
    if (QDateTime(period.dateD, period.timeD) > QDateTime(period.dateF, period.timeF))
        return FieldError{
            QStringLiteral("La Date de retour doit être supérieure ou égale à la date de départ !"), focus};
    const std::pair<QString, QString> bookings[] = {
        {QStringLiteral("R"), reservedMessage},
        {QStringLiteral("C"), QStringLiteral("Le véhicule est loué pour cette période !")}};
    // Reservations are checked before contracts, so a period clashing with both reports
    // reservedMessage.
    for (const auto &[state, message] : bookings) {
        QString error;
        const bool booked = CarIsBooked(db, state, ownNumber, car, period.dateD, period.dateF, period.timeD,
                                        period.timeF, &error);
        // An engine error carries an empty field, which recheckAvailability uses to tell it from a
        // clash.
        if (!error.isEmpty())
            return FieldError{error, QString()};
        if (booked)
            return FieldError{message, focus};
    }
    return std::nullopt;
}

std::optional<QString> recheckAvailability(const QSqlDatabase &db, const QString &ownNumber,
                                           const QString &car, const QDate &dateD, const QDate &dateF,
                                           const QTime &timeD, const QTime &timeF,
                                           const QString &reservedMessage, QString *error)
{
    error->clear();
    // The car is locked before the check, so it sees any rental another counter is saving for that
    // car.
    if (!Records::lockCarBookings(db, car, error))
        return std::nullopt;
    RentalPeriod period;
    period.dateD = dateD;
    period.dateF = dateF;
    period.timeD = timeD;
    period.timeF = timeF;
    const auto problem = CheckPeriodAndAvailability(db, ownNumber, car, period, reservedMessage);
    if (!problem)
        return std::nullopt;
    // An empty field marks an engine error rather than a clash, so it goes to *error and no clash
    // is returned.
    if (problem->field.isEmpty()) {
        *error = problem->message;
        return std::nullopt;
    }
    return problem->message;
}
