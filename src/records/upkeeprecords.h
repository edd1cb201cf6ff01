#pragma once

#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <optional>

// The upkeep of the fleet (FENTRETIEN, one row per car) and the readings it is compared with.
// False with the engine's message on failure.
namespace Records
{

struct UpkeepData {
    QString car;
    QDate insuranceEnd; // invalid: none
    // The readings at which the next changes fall due; none when not kept.
    std::optional<qint64> engineOil;
    std::optional<qint64> gearboxOil;
    std::optional<qint64> oilFilter;
    std::optional<qint64> fuelFilter;
    // The row as loaded (empty when the car had none): what a save compares against.
    LoadedRow loaded;
};

bool LoadUpkeep(const QSqlDatabase &db, const QString &car, UpkeepData *upkeep, bool *found, QString *error);
// Writes every field, an empty one as NULL; only while the car exists (deletedCarMessage()
// otherwise) and, when loaded, the row still holds what upkeep->loaded holds.
bool SaveUpkeep(const QSqlDatabase &db, UpkeepData *upkeep, QString *error);
QString deletedCarMessage();

// The car's current reading: the highest return reading of its rental records, 0 when none.
bool ReadCarReading(const QSqlDatabase &db, const QString &car, qint64 *reading, QString *error);

// When the car's insurance ends: the later of its policy end and the upkeep expiry, invalid
// when neither is known.
bool ReadInsuranceEnd(const QSqlDatabase &db, const QString &car, QDate *end, QString *error);
QDate laterInsuranceEnd(const QDate &policyEnd, const QDate &upkeepEnd);

// A car of the fleet with what its upkeep is compared with.
struct CarUpkeepState {
    QString code;
    QString designation;
    QString plate;
    QDate policyEnd;
    UpkeepData upkeep; // empty when the car has no row
    qint64 reading = 0;
};

// Every car, by designation then code.
bool ReadFleetUpkeep(const QSqlDatabase &db, QVector<CarUpkeepState> *cars, QString *error);

} // namespace Records
