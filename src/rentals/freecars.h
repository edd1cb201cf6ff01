#pragma once

#include "availability.h"
#include "core/money.h"
#include "rentalrules.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <optional>

// The cars that can be rented over a whole period: none of their reservations or contracts
// clashes with it (the availability rule of the entry screens, both states).
namespace Rentals
{

struct FreeCar {
    QString code;
    QString designation;
    QString plate;
    QString make;
    Money rate;
    int kmPerDay = 0;
    // The period at the car's daily rate: billed days times the rate, before tax.
    Money price;
};

struct FreeCarList {
    RentalSpan span;
    int billedDays = 0;
    QVector<FreeCar> cars; // by designation in French order, then code
};

// A period the list can be asked for: its fields readable, the return not before the departure.
std::optional<FieldError> checkFreeCarPeriod(const RentalPeriod &period);

// Whether the filter (any part of the designation or of the make, accents and case ignored)
// keeps the car; an empty filter keeps every car.
bool freeCarMatches(const QString &filter, const QString &designation, const QString &make);

// The free cars of the period that the filter keeps. The bookings of the whole fleet over the
// period are read in one statement. False with the engine's message.
bool FreeCars(const QSqlDatabase &db, const RentalPeriod &period, const QString &filter, FreeCarList *list,
              QString *error);

} // namespace Rentals
