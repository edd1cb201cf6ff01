/*
 * Reads and writes each car's upkeep row in FENTRETIEN and gathers what that row is compared with:
 * the highest return reading in FCTR and the later of two insurance ends. LoadUpkeep fills an
 * UpkeepData and keeps the row as loaded. SaveUpkeep writes it back through saveChildRecord, which
 * compares against that loaded row and needs the car to still exist in FCARS. The four readings
 * move between the struct and their columns by one shared index, so ReadingColumns and readingOf
 * must list them in the same order. ReadFleetUpkeep applies the same mapping to every car in one
 * joined query, then runs one prepared look-up per car for its reading.
 */
#include "upkeeprecords.h"

#include "core/sqlvalues.h"
#include "query.h"
#include "store/recordmapper.h"

#include <QSqlError>

namespace Records
{

namespace
{

const QString Fentretien = QStringLiteral("FENTRETIEN");
// Column i holds the reading at slot i of readingOf (0 engine oil through 3 fuel filter);
// reordering one list without the other swaps the values on load and save.
const char *const ReadingColumns[] = {"Km_Vdg_Moteur", "Km_Vdg_Boite", "Km_Flt_Huile", "Km_Flt_Carb"};

// Gives the i-th reading of u. The caller must keep i within 0 to 3, since the local array has no
// bounds check.
std::optional<qint64> *readingOf(UpkeepData *u, int i)
{
    std::optional<qint64> *fields[] = {&u->engineOil, &u->gearboxOil, &u->oilFilter, &u->fuelFilter};
    return fields[i];
}

// A NULL column stays "not kept" rather than becoming 0, so an empty reading survives a load
// followed by a save.
std::optional<qint64> optionalCount(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

bool LoadUpkeep(const QSqlDatabase &db, const QString &car, UpkeepData *upkeep, bool *found, QString *error)
{
    Record key;
    key.setText(QStringLiteral("CarId"), car);
    Record r;
    LoadedRow loaded;
    if (!loadRecord(db, Fentretien, key, &r, found, error, &loaded))
        return false;
    UpkeepData u;
    u.car = car;
    u.loaded = loaded;
    // With no row, the readings stay empty and insuranceEnd stays invalid, while u.loaded still
    // holds the empty row that a later save compares against.
    if (*found) {
        u.insuranceEnd = r.date(QStringLiteral("DateExpAss"));
        for (int i = 0; i < 4; ++i)
            *readingOf(&u, i) = optionalCount(r.value(QLatin1String(ReadingColumns[i])));
    }
    *upkeep = u;
    return true;
}

QString deletedCarMessage()
{
    return QStringLiteral("Ce véhicule a été supprimé à un autre poste.");
}

bool SaveUpkeep(const QSqlDatabase &db, UpkeepData *upkeep, QString *error)
{
    Record r;
    r.setText(QStringLiteral("CarId"), upkeep->car);
    r.setDate(QStringLiteral("DateExpAss"), upkeep->insuranceEnd);
    UpkeepData u = *upkeep;
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> km = *readingOf(&u, i);
        // An empty reading is written as a null QVariant, which is NULL in the column, matching
        // optionalCount on the way back.
        r.setValue(QLatin1String(ReadingColumns[i]), km ? QVariant(*km) : QVariant());
    }
    Record car;
    car.setText(QStringLiteral("Code"), upkeep->car);
    // The parent is the FCARS row of the same code; saveChildRecord is given deletedCarMessage()
    // to report when that car is gone.
    return saveChildRecord(db, Fentretien, {QStringLiteral("CarId")}, r,
                           {QStringLiteral("FCARS"), car, deletedCarMessage()}, &upkeep->loaded, error);
}

bool ReadCarReading(const QSqlDatabase &db, const QString &car, qint64 *reading, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT MAX(KMAR) FROM FCTR WHERE CAR = :CAR"), {{"CAR", car}}, error))
        return false;
    *reading = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}

// An invalid date on one side returns the other, so when both are invalid the result is invalid.
QDate laterInsuranceEnd(const QDate &policyEnd, const QDate &upkeepEnd)
{
    if (!policyEnd.isValid())
        return upkeepEnd;
    if (!upkeepEnd.isValid())
        return policyEnd;
    return qMax(policyEnd, upkeepEnd);
}

bool ReadInsuranceEnd(const QSqlDatabase &db, const QString &car, QDate *end, QString *error)
{
    QSqlQuery q(db);
    // The LEFT JOIN keeps the car when it has no upkeep row, and DATEEXPASS then reads NULL. An
    // unknown car returns no row and gives an invalid date.
    if (!run(q,
             QStringLiteral(
                 "SELECT C.DATE_F, E.DATEEXPASS FROM FCARS C LEFT JOIN FENTRETIEN E ON E.CARID = C.CODE "
                 "WHERE C.CODE = :CAR"),
             {{"CAR", car}}, error))
        return false;
    *end =
        q.next() ? laterInsuranceEnd(SqlValues::toDate(q.value(0)), SqlValues::toDate(q.value(1))) : QDate();
    return true;
}

bool ReadFleetUpkeep(const QSqlDatabase &db, QVector<CarUpkeepState> *cars, QString *error)
{
    cars->clear();
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!run(q,
                 QStringLiteral(
                     "SELECT C.CODE, C.DESIG, C.IMMAT, C.DATE_F, E.CARID, E.DATEEXPASS, E.KM_VDG_MOTEUR, "
                     "E.KM_VDG_BOITE, E.KM_FLT_HUILE, E.KM_FLT_CARB FROM FCARS C LEFT JOIN FENTRETIEN E "
                     "ON E.CARID = C.CODE ORDER BY C.DESIG, C.CODE"),
                 {}, error))
            return false;
        while (q.next()) {
            CarUpkeepState c;
            // The code is trimmed because it becomes upkeep.car and the key bound in the per-car
            // reading look-up below.
            c.code = SqlValues::toText(q.value(0)).trimmed();
            c.designation = SqlValues::toText(q.value(1));
            c.plate = SqlValues::toText(q.value(2));
            c.policyEnd = SqlValues::toDate(q.value(3));
            c.upkeep.car = c.code;
            // E.CARID is NULL only when the join found no upkeep row, which tells an absent row
            // apart from a row whose readings are all empty.
            if (!q.value(4).isNull()) {
                c.upkeep.insuranceEnd = SqlValues::toDate(q.value(5));
                for (int i = 0; i < 4; ++i)
                    *readingOf(&c.upkeep, i) = optionalCount(q.value(6 + i));
            }
            cars->append(c);
        }
    }
    // One look-up per car over the (car, return reading) index.
    QSqlQuery q(db);
    // The statement is prepared once and re-executed for each car in designation order; finish()
    // releases each result before the next bind.
    if (!q.prepare(QStringLiteral("SELECT MAX(KMAR) FROM FCTR WHERE CAR = :CAR"))) {
        *error = q.lastError().text();
        return false;
    }
    for (CarUpkeepState &c : *cars) {
        q.bindValue(QStringLiteral(":CAR"), c.code);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        c.reading = q.next() ? q.value(0).toLongLong() : 0;
        q.finish();
    }
    return true;
}

} // namespace Records
