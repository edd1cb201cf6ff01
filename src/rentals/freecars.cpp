/*
 * Finds the cars that are free over a period and prices each one. FreeCars reads the rentable
 * cars, then the bookings between the period's dates, and marks a car busy when PeriodsClash finds
 * that one of its bookings clashes with the period. Each car that is not busy and that the filter
 * keeps is priced at its own rate, and the list is sorted by designation.
 */
#include "freecars.h"

#include "pricing.h"
#include "records/carrecords.h"
#include "records/rentalrecord.h"
#include "store/collation.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace Rentals
{

// Unreadable fields are reported first; a return equal to the departure, date and time alike, is
// accepted.
std::optional<FieldError> checkFreeCarPeriod(const RentalPeriod &period)
{
    if (period.fieldProblem)
        return period.fieldProblem;
    if (QDateTime(period.dateD, period.timeD) > QDateTime(period.dateF, period.timeF))
        return FieldError{
            QStringLiteral("La Date de retour doit être supérieure ou égale à la date de départ !"),
            QStringLiteral("edDateF")};
    return std::nullopt;
}

bool freeCarMatches(const QString &filter, const QString &designation, const QString &make)
{
    // The filter is trimmed first, so a filter of blanks keeps every car; both sides go through
    // the same French key, so "peugeot" matches "Peugeot".
    const QString key = Collation::frenchKey(filter.trimmed());
    return key.isEmpty() || Collation::frenchKey(designation).contains(key) ||
           Collation::frenchKey(make).contains(key);
}

bool FreeCars(const QSqlDatabase &db, const RentalPeriod &period, const QString &filter, FreeCarList *list,
              QString *error)
{
    *list = FreeCarList();
    QVector<Records::RentableCar> cars;
    if (!Records::ReadRentableCars(db, &cars, error))
        return false;
    QSet<QString> busy;
    // The read is bounded by dates alone; the times are weighed by PeriodsClash for each booking.
    if (!Records::visitBookingsBetween(
            db, period.dateD, period.dateF,
            [&](const Records::RentalPeriodRow &row) {
                if (PeriodsClash(period.dateD, period.timeD, period.dateF, period.timeF, row.dateD, row.timeD,
                                 row.dateF, row.timeF))
                    busy.insert(row.car);
            },
            error))
        return false;

    // Span and billed days depend only on the period, so they are computed once; the price inputs
    // are reused for each car, with only the rate and the allowance changed.
    list->span = RentalDuration(period.dateD, period.timeD, period.dateF, period.timeF);
    list->billedDays = ChargedDays(list->span);
    PriceInputs in;
    in.departureDate = period.dateD;
    in.departureTime = period.timeD;
    in.returnDate = period.dateF;
    in.returnTime = period.timeF;
    in.paymentMode = 1;
    for (const Records::RentableCar &c : std::as_const(cars)) {
        if (busy.contains(c.code) || !freeCarMatches(filter, c.designation, c.make))
            continue;
        in.Tarif = c.rate;
        in.kmAllowance = c.kmPerDay;
        list->cars.append(
            {c.code, c.designation, c.plate, c.make, c.rate, c.kmPerDay, ComputePrice(in).MontantHT});
    }
    // Cars with equal designations are ordered by code, so the order is the same on each call.
    std::sort(list->cars.begin(), list->cars.end(), [](const FreeCar &a, const FreeCar &b) {
        const int order = Collation::frenchCompare(a.designation, b.designation);
        return order != 0 ? order < 0 : a.code < b.code;
    });
    return true;
}

} // namespace Rentals
