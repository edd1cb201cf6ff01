#pragma once

#include "core/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Reading and writing of the master tables (FCLD, FDRIVER, FCARS, FDEP, FREF), by column name
// through the table descriptor. Every function
// that touches the database returns false with the engine's message in *error on failure;
// the screens show it and abandon their action.
namespace Masters {

// A date typed in the short format ("dd/MM/yyyy", day and month also on one digit); an
// invalid QDate for anything else, an empty text included.
QDate ParseShortDate(const QString &text);

struct ClientData {
    QString code;
    QString name;
    QString address;
    QString wilaya;       // FREF code of list "WILAYA"
    QString phone;
    QString idPiece;      // "0" P.C, "1" C.N.I, "2" PASSEPORT, or empty
    QString numPiece;
    QDate datePiece;
    QString authority;
    bool blackList = false;
};

// *found false when no row has the code.
bool LoadClient(const QSqlDatabase &db, const QString &code, ClientData *client, bool *found, QString *error);
// Updates the row of client.code, or inserts it; the fields of FCLD not in ClientData are left alone.
bool SaveClient(const QSqlDatabase &db, const ClientData &client, QString *error);
// Reservations and contracts alike.
bool ClientHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error);
// Deletes the client and its drivers together, so that a later client given the same code
// does not inherit them.
bool DeleteClient(const QSqlDatabase &db, const QString &code, QString *error);

struct DriverData {
    QString client;
    QString code;
    QString name;
    QDate birthDate;
    QString birthPlace;
    QString address;
    QString phone;
    QString nationality;
    QString numPermis;
    QDate datePermis;
    QString authorityPermis;
    QString numPsp;
    QDate datePsp;        // invalid: none (clears the stored one)
    QString authorityPsp;
};

bool LoadDriver(const QSqlDatabase &db, const QString &client, const QString &code, DriverData *driver, bool *found,
                QString *error);
bool SaveDriver(const QSqlDatabase &db, const DriverData &driver, QString *error);
bool CountDrivers(const QSqlDatabase &db, const QString &client, int *count, QString *error);
// The highest driver code of the client plus one, on two characters ("02" for the first
// driver). Past "99" the lowest free code from "01" is taken; an empty text (and *error
// set) when all are taken.
QString NextDriverCode(const QSqlDatabase &db, const QString &client, QString *error);
// True when a rental record of that client names the driver as first or second driver.
// FCTR without DRIVER_1/DRIVER_2 (contract screen never opened) blocks nothing.
bool DriverIsUsed(const QSqlDatabase &db, const QString &client, const QString &code, bool *used, QString *error);
bool DeleteDriver(const QSqlDatabase &db, const QString &client, const QString &code, QString *error);

struct CarData {
    QString code;
    QString designation;
    QString plate;
    QString make;
    QString serial;
    Money rate;
    int kmPerDay = 300;
    QString policy;
    QDate policyStart;    // invalid: keep the stored date
    QDate policyEnd;      // invalid: keep the stored date
};

bool LoadCar(const QSqlDatabase &db, const QString &code, CarData *car, bool *found, QString *error);
bool SaveCar(const QSqlDatabase &db, const CarData &car, QString *error);
bool CarHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error);
bool DeleteCar(const QSqlDatabase &db, const QString &code, QString *error);

struct ExpenseData {
    QString code;
    QDate date;
    QString label;
    Money amount;
};

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *expense, bool *found, QString *error);
bool SaveExpense(const QSqlDatabase &db, const ExpenseData &expense, QString *error);
bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error);

// Reference lists (FREF or a table of the same layout).
// The first code of the list not taken, from "1" padded with "0" to the width, lowest
// first. Shows the error box and returns an empty text when a code cannot be incremented
// or when a full turn of the code space finds no free code.
QString FirstFreeCode(const QSqlDatabase &db, const QString &table, const QString &listId, int width);
bool SaveRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                  const QString &label, QString *error);
// True when a row of another table points at the entry (a client in that wilaya).
bool RefEntryIsUsed(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code, bool *used,
                    QString *error);
// The refusal shown when an entry in use is to be deleted.
QString RefEntryInUseMessage(const QString &listId);
// Refuses (with RefEntryInUseMessage) an entry in use.
bool DeleteRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    QString *error);

} // namespace Masters
