#pragma once

#include "availability.h"
#include "core/fielderror.h"
#include "core/money.h"
#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <optional>

// The rules of the reservation screen; its rows are read and written through records/.
namespace Rentals
{

// A reservation as the screen shows it.
struct Reservation {
    QString number;     // NUMCTR; empty for a new one
    QString clientCode; // empty: a client is created from clientName when saved
    QString clientName;
    QString car;
    QDate dateD, dateF;
    QTime timeD, timeF;
    Money rate;
    Money advance;
    // Stored in state "C": saving it here turns it back into a reservation.
    bool isContract = false;
    // The row as loaded: what a save compares against.
    Records::LoadedRow loaded;
};

// What the save checks read from the screen, as typed.
struct ReservationInput {
    QString ownNumber;
    QString clientName;
    QString car;
    RentalPeriod period;
    QString advance;
    QString rate;
};

struct ReservationAmounts {
    Money advance;
    Money rate;
};

// The checks of "Valider" before its questions, in the screen's order: client name, car,
// period, availability against the car's reservations then its contracts, advance, rate.
// A database error of the availability check comes back as the engine's message with no
// field. The caller shows the wait cursor around it.
std::optional<FieldError> checkReservation(const QSqlDatabase &db, const ReservationInput &in,
                                           ReservationAmounts *amounts = nullptr);

// The question asked before saving a reservation without an advance.
QString noAdvanceQuestion();

// The question asked before a contract is saved as a reservation, which wipes its readings,
// payment, amounts and notes.
QString contractAsReservationQuestion();

// The reservation numbered so, by its number alone (whatever its year and state); *found
// false when there is none.
bool loadReservation(const QSqlDatabase &db, const QString &number, Reservation *reservation, bool *found,
                     QString *error);

// Company values a reservation takes when it is saved.
struct ReservationTerms {
    Money tva;
    Money pricePerExtraKm;
    QDate today;
    int workYear = 0;
};
// The terms of a reservation saved now: this run's parameters, today and work year.
ReservationTerms currentReservationTerms();

// Saves the reservation in one transaction: a client made of the bare name when it has no
// code, and the rental row found by its number alone (a new number from the rental sequence
// when it has none; an earlier year's row keeps its year). The row becomes a reservation and
// its contract-only columns are reset. On success *saved holds the numbers it was stored
// under. False on failure, nothing written: *error holds the engine's message, or is empty
// when a code generator has already shown its own.
bool saveReservation(const QSqlDatabase &db, const Reservation &reservation, const ReservationTerms &terms,
                     Reservation *saved, QString *error);

} // namespace Rentals
