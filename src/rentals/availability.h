#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include "core/fielderror.h"

#include <optional>

// True when the car already has a rental record of that state (exactly "R" or "C") whose
// period overlaps the requested one, bounds included: a stored rental touching the
// request, lying inside it or holding it all clashes. The record numbered ownNumber is
// never its own clash; an empty ownNumber excludes nothing. Moments are dates plus
// times of day.
// On an engine error the result is true (nothing may be saved) and *error holds the
// engine's message for the caller's save to show; *error is cleared otherwise.
bool CarIsBooked(const QSqlDatabase &db, const QString &state, const QString &ownNumber, const QString &car,
                 const QDate &dateD, const QDate &dateF, const QTime &timeD, const QTime &timeF,
                 QString *error = nullptr);

// Whether two periods (dates plus times of day) overlap, bounds included: the clash of the
// rule above.
bool PeriodsClash(const QDate &dateD, const QTime &timeD, const QDate &dateF, const QTime &timeF,
                  const QDate &otherD, const QTime &otherTimeD, const QDate &otherF, const QTime &otherTimeF);

// The period check the entry screens share before they save: the first date or time field
// that cannot be read, a return before the departure (equal moments pass), then the car's
// reservations (refused with reservedMessage) and its contracts ("Le véhicule est loué pour
// cette période !"). Focus on the start date; an engine error comes back as its message with
// no field.
struct RentalPeriod {
    std::optional<FieldError> fieldProblem;
    QDate dateD, dateF;
    QTime timeD, timeF;
};
std::optional<FieldError> CheckPeriodAndAvailability(const QSqlDatabase &db, const QString &ownNumber,
                                                     const QString &car, const RentalPeriod &period,
                                                     const QString &reservedMessage);

// The same check again inside the save's transaction, with the car locked against another
// counter's save of it (Records::lockCarBookings): the clash message, or nothing. An engine
// error comes back in *error (cleared otherwise).
std::optional<QString> recheckAvailability(const QSqlDatabase &db, const QString &ownNumber,
                                           const QString &car, const QDate &dateD, const QDate &dateF,
                                           const QTime &timeD, const QTime &timeF,
                                           const QString &reservedMessage, QString *error);
