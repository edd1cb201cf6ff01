#pragma once

#include "core/money.h"
#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <functional>

// The rental record (FCTR): one row per reservation ("R") or contract ("C"), numbered by one
// sequence over the whole table and every year.
namespace Records
{

// The amounts of a rental record.
struct RentalAmounts {
    qint64 KmDp = 0;
    qint64 KmAr = 0;
    qint64 KmSup = 0;
    Money TarifKmSup;
    Money Tarif;
    Money Tva;
    Money Remise;
    Money Avance;
    Money Caution;
    Money Domage;
};

// One rental record. The contract screen works on it whole; a reservation is the same row
// with the contract-only values reset.
struct RentalRecord {
    QString number;
    QDate date;
    QString client;
    QString driver1, driver2;
    QString car;
    QDate dateD, dateF;
    QTime timeD, timeF;
    RentalAmounts amounts;
    int paymentMode = 0;
    QString reference;
    QString notes;
    // As stored; not written by writeRentalRecord (the state is its argument, the year is the
    // work year of a new row).
    QString year;
    QString state;
    QString paymentModeText; // MP as stored ("0" to "3", or anything older rows hold)
    // The row as loaded (empty for a new record): a save writes only while the row still
    // holds it, whatever else the program loaded or printed meanwhile.
    LoadedRow loaded;
};

// The record of that number, by its number alone, whatever its year and state; *found false
// when there is none. Every reader of the row (screens and documents) goes through it.
bool loadRentalRecord(const QSqlDatabase &db, const QString &number, RentalRecord *record, bool *found,
                      QString *error);

// Writes the rental record in that state, found by its number alone (a new number from the
// rental sequence when it has none; a new row takes workYear as its year, an existing one keeps
// its own). The driver columns only withDrivers. No transaction of its own: the caller's.
// A loaded record is written only while its row holds what record.loaded holds (the stale or
// deleted record's message otherwise); *written (when given) becomes the row as written.
// On a failure of the number generator *error is left empty: it has shown its own box.
bool writeRentalRecord(const QSqlDatabase &db, const RentalRecord &record, const QString &state, int workYear,
                       bool withDrivers, QString *number, QString *error, LoadedRow *written = nullptr);

// Inside the save's transaction, before its availability check: on the agency server, waits
// until no other counter is saving a rental of that car, so that the check sees its record.
// Nothing to wait for on the local files.
bool lockCarBookings(const QSqlDatabase &db, const QString &car, QString *error);

// A rental period as stored, with its number and state.
struct RentalPeriodRow {
    QString number;
    QString car; // filled by visitBookingsBetween only
    QDate dateD, dateF;
    QTime timeD, timeF;
    QString state;
};

// Calls visit for each record of the car in that state whose days meet [dateD, dateF] (both
// included), except the record ownNumber (when not empty), until visit returns false. Only
// number, dates and times are filled. False with the engine's message on failure.
bool visitCarBookings(const QSqlDatabase &db, const QString &car, const QString &state,
                      const QString &ownNumber, const QDate &dateD, const QDate &dateF,
                      const std::function<bool(const RentalPeriodRow &)> &visit, QString *error);

// Calls visit for every record of any car, in state "R" or "C", whose days meet [dateD, dateF]
// (both included): the fleet's bookings of a period in one statement. Number, car (trimmed),
// state, dates and times are filled.
bool visitBookingsBetween(const QSqlDatabase &db, const QDate &dateD, const QDate &dateF,
                          const std::function<void(const RentalPeriodRow &)> &visit, QString *error);

// Calls visit with the days and state of every record of the car (times and number left empty).
bool visitCarPeriods(const QSqlDatabase &db, const QString &car,
                     const std::function<void(const RentalPeriodRow &)> &visit, QString *error);

// A rental as a search shows it: number, state, client and car names, period.
struct RentalSummary {
    QString number;
    QString state;
    QString clientName;
    QString carDesignation;
    QDate dateD, dateF;
    QTime timeD, timeF;
};
// The records whose number is one of these (at most a few), in number order.
bool findRentalsByNumber(const QSqlDatabase &db, const QStringList &numbers, QVector<RentalSummary> *rentals,
                         QString *error);

// The reservations and contracts of the car whose days cover the day (start and end dates
// included), reservations first, then by start.
bool findRentalsCoveringDay(const QSqlDatabase &db, const QString &car, const QDate &day,
                            QVector<RentalSummary> *rentals, QString *error);

// Days from start to end of the longest record (0 for an empty table): what bounds an overlap
// search on one date index to a range. Read once per connection and raised by every
// writeRentalRecord, so a record longer than any before is counted at once.
bool longestRentalDays(const QSqlDatabase &db, int *days, QString *error);
// The same for the shortest record (0 for an empty table; below 0 for a record that ends
// before it starts), lowered by every writeRentalRecord.
bool shortestRentalDays(const QSqlDatabase &db, int *days, QString *error);

} // namespace Records

// Number of a new rental record, reservation or contract alike: one sequence over the
// whole table and every year ("0001", "0002", ...). Empty after the error box when no
// number can be given; the caller then abandons its save.
QString RentalNumber(const QSqlDatabase &db);

// Whether a rental record of that number exists (numbers are unique over every year and state).
bool RentalRecordExists(const QSqlDatabase &db, const QString &number, bool *exists, QString *error);

// Deletes the rental record of that number (FCTR) together with its invoice lines (FFACT),
// both or neither: a later record given the same number must not inherit old lines. The
// record goes first, so that a line another counter is adding waits and then finds it gone.
// False with the engine's message when anything failed; nothing is deleted then.
bool DeleteRentalRecord(const QSqlDatabase &db, const QString &number, QString *error);
