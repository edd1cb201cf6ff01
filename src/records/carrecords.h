#pragma once

#include "core/money.h"
#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class MasterListModel;

// The car as the rental screens and their documents show it: "????" for an unknown car.
struct CarRecord {
    QString CODE;
    QString DESIG = QStringLiteral("????");
    QString IMMAT = QStringLiteral("????");
    QString MARQUE;
    QString NOSERIE;
    Money TARIF;
    qint16 KM = 0;
};

// The car of that code (the default record when the code is empty or unknown). A database
// error is shown in the error box and gives the default record too.
CarRecord ReadCarRecord(const QSqlDatabase &db, const QString &code);

// The shared car of the reservation and contract screens.
CarRecord &CurrentCar();
// Resets CurrentCar, then fills it from FCARS when the code is known.
void LoadCurrentCar(const QSqlDatabase &db, const QString &code);

// Every function that touches the database returns false with the engine's message in
// *error on failure.
namespace Records
{

struct CarData {
    QString code;
    QString designation;
    QString plate;
    QString make;
    QString serial;
    Money rate;
    int kmPerDay = 300;
    bool kmPerDayStored = false; // false when the row has no allowance (NULL)
    QString policy;
    QDate policyStart; // invalid: keep the stored date
    QDate policyEnd;   // invalid: keep the stored date
    // The row as loaded: what a save compares against.
    LoadedRow loaded;
};

bool LoadCar(const QSqlDatabase &db, const QString &code, CarData *car, bool *found, QString *error);
// Written only while the row holds what car->loaded holds (when loaded); car->loaded becomes
// the row as written.
bool SaveCar(const QSqlDatabase &db, CarData *car, QString *error);
// A new car under the next free code taken inside its save (car.code ignored); *code is the
// code stored. Empty *error after the code generator's own box.
bool SaveNewCar(const QSqlDatabase &db, const CarData &car, QString *code, QString *error);
bool CarHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error);
// The car and its upkeep row together.
bool DeleteCar(const QSqlDatabase &db, const QString &code, QString *error);

// A line of the fleet: code (trimmed), designation, plate.
struct FleetCar {
    QString code;
    QString designation;
    QString plate;
};
// Every car, by designation then code.
QVector<FleetCar> ReadFleet(const QSqlDatabase &db, QString *error);

// A car as offered for rent: code (trimmed), designation, plate, make, daily rate and allowance
// (0 when none is stored). Every car, in no particular order.
struct RentableCar {
    QString code;
    QString designation;
    QString plate;
    QString make;
    Money rate;
    int kmPerDay = 0;
};
bool ReadRentableCars(const QSqlDatabase &db, QVector<RentableCar> *cars, QString *error);
// The same for one car: none when it is gone.
bool ReadRentableCars(const QSqlDatabase &db, const QString &code, QVector<RentableCar> *cars,
                      QString *error);

// The car lists' rows: code, designation, plate and daily rate, searched and ordered by
// designation.
void SetCarListSource(MasterListModel *model);

} // namespace Records
