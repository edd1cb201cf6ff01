#pragma once

#include "core/fielderror.h"
#include "records/upkeeprecords.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <optional>

// The upkeep of a car and what falls due over the fleet.
namespace Owner
{

// An insurance is announced this many days before its end; a change this many km before.
inline constexpr int InsuranceNoticeDays = 30;
inline constexpr qint64 ChangeNoticeKm = 500;
// Odometers show seven digits at most.
inline constexpr qint64 MaxReading = 9999999;

// The four readings as typed; an empty text keeps no reading.
struct UpkeepReadings {
    QString engineOil;
    QString gearboxOil;
    QString oilFilter;
    QString fuelFilter;
};

// The readings checked in screen order; the message names the field to focus.
std::optional<FieldError> validateUpkeepReadings(const UpkeepReadings &in, Records::UpkeepData *out);

// What one alert row says.
struct Alert {
    enum Kind { Insurance, EngineOil, GearboxOil, OilFilter, FuelFilter };
    Kind kind = Insurance;
    QString car;
    QString designation;
    QString plate;
    QString subject; // "Assurance", "Vidange moteur", ...
    QString detail;  // when, in words
    QDate date;      // insurance end
    qint64 dueKm = 0;
    qint64 reading = 0;
};

// What falls due today: an insurance ended or ending within InsuranceNoticeDays (its end the
// later of the policy end and the upkeep expiry), a change due within ChangeNoticeKm of the
// car's reading. A car without a return reading yet has no reading to compare: only its
// insurance is looked at. Most urgent first: past ones, the longest past first, then the
// soonest, days and kilometres each weighed against their notice; ties in the cars' order.
QVector<Alert> dueAlerts(const QVector<Records::CarUpkeepState> &cars, const QDate &today);
bool readDueAlerts(const QSqlDatabase &db, const QDate &today, QVector<Alert> *alerts, QString *error);

} // namespace Owner
