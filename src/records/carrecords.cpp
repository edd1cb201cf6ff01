#include "carrecords.h"

#include "codes.h"
#include "core/characterlimit.h"
#include "core/prompt.h"
#include "core/sqlvalues.h"
#include "query.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/sqllistmodel.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{

const QString Fcars = QStringLiteral("FCARS");

Record codeKey(const QString &code)
{
    Record key;
    key.setText(QStringLiteral("Code"), code);
    return key;
}

} // namespace

CarRecord ReadCarRecord(const QSqlDatabase &db, const QString &code)
{
    CarRecord car;
    // A blank or whitespace-only code returns the default record without querying the database.
    if (code.trimmed().isEmpty())
        return car;
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM FROM FCARS WHERE CODE = :CODE"));
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        ShowError(q.lastError().text());
        return car;
    }
    if (!q.next())
        return car;
    // Each text column passes through leftCharacters with the limits 3, 30, 15, 20 and 30.
    car.CODE = leftCharacters(SqlValues::toText(q.value(0)), 3);
    car.DESIG = leftCharacters(SqlValues::toText(q.value(1)), 30);
    car.IMMAT = leftCharacters(SqlValues::toText(q.value(2)), 15);
    car.MARQUE = leftCharacters(SqlValues::toText(q.value(3)), 20);
    car.NOSERIE = leftCharacters(SqlValues::toText(q.value(4)), 30);
    car.TARIF = SqlValues::toMoney(q.value(5));
    car.KM = qint16(q.value(6).toInt());
    return car;
}

CarRecord &CurrentCar()
{
    // There is one record for the whole program, built on the first call, and every caller reads
    // and changes that same object.
    static CarRecord car;
    return car;
}

void LoadCurrentCar(const QSqlDatabase &db, const QString &code)
{
    // The whole record is replaced, so a blank or unknown code leaves the defaults rather than the
    // previous car.
    CurrentCar() = ReadCarRecord(db, code);
}

namespace Records
{

bool LoadCar(const QSqlDatabase &db, const QString &code, CarData *car, bool *found, QString *error)
{
    Record r;
    // loadRecord fills car->loaded as well; when no row matches, *found is false and the other
    // fields of car are left as they were.
    if (!loadRecord(db, Fcars, codeKey(code), &r, found, error, &car->loaded))
        return false;
    if (!*found)
        return true;
    car->code = r.text(QStringLiteral("Code"));
    car->designation = r.text(QStringLiteral("Desig"));
    car->plate = r.text(QStringLiteral("Immat"));
    car->make = r.text(QStringLiteral("Marque"));
    car->serial = r.text(QStringLiteral("NoSerie"));
    car->rate = r.money(QStringLiteral("Tarif"));
    car->kmPerDay = r.integer(QStringLiteral("Km"));
    // The NULL test is kept apart from kmPerDay, so a screen can tell an absent allowance from a
    // stored one.
    car->kmPerDayStored = !r.value(QStringLiteral("Km")).isNull();
    car->policy = r.text(QStringLiteral("No_Police"));
    car->policyStart = r.date(QStringLiteral("Date_D"));
    car->policyEnd = r.date(QStringLiteral("Date_F"));
    return true;
}

namespace
{

Record carRow(const CarData &car)
{
    // The same row serves both updates and inserts; it carries Code, which SaveNewCar removes
    // before inserting.
    Record r;
    r.setText(QStringLiteral("Code"), car.code);
    r.setText(QStringLiteral("Desig"), car.designation);
    r.setText(QStringLiteral("Immat"), car.plate);
    r.setText(QStringLiteral("Marque"), car.make);
    r.setText(QStringLiteral("NoSerie"), car.serial);
    r.setMoney(QStringLiteral("Tarif"), car.rate);
    r.setInteger(QStringLiteral("Km"), car.kmPerDay);
    r.setText(QStringLiteral("No_Police"), car.policy);
    // An empty policy date leaves the stored one as it is (a new car has none).
    if (car.policyStart.isValid())
        r.setDate(QStringLiteral("Date_D"), car.policyStart);
    if (car.policyEnd.isValid())
        r.setDate(QStringLiteral("Date_F"), car.policyEnd);
    return r;
}

} // namespace

bool SaveCar(const QSqlDatabase &db, CarData *car, QString *error)
{
    return saveRecord(db, Fcars, {QStringLiteral("Code")}, carRow(*car), &car->loaded, error);
}

bool SaveNewCar(const QSqlDatabase &db, const CarData &car, QString *code, QString *error)
{
    Record r = carRow(car);
    // With Code gone from the row, insertNewRecord writes the column itself from the generator,
    // which asks NextCode for a three-character code.
    r.remove(QStringLiteral("Code"));
    return insertNewRecord(db, Fcars, QStringLiteral("Code"), r,
                           NextCodeSource(db, Fcars, QStringLiteral("CODE"), 3), code, error);
}

bool CarHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    // Any FCTR row that names the car sets *has.
    return exists(db, QStringLiteral("SELECT CAR FROM FCTR WHERE CAR=:CAR"), {{"CAR", code}}, has, error);
}

bool DeleteCar(const QSqlDatabase &db, const QString &code, QString *error)
{
    ScopedTransaction transaction(db, error);
    // When the transaction cannot start, its own error text replaces *error and nothing is
    // deleted.
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // The car first: an upkeep row another counter is saving waits, then finds the car gone.
    Record upkeep;
    upkeep.setText(QStringLiteral("CarId"), code);
    // The && chain stops at the first failure, so an error skips the upkeep delete and the commit.
    return deleteRecords(db, Fcars, codeKey(code), error) &&
           deleteRecords(db, QStringLiteral("FENTRETIEN"), upkeep, error) && transaction.commit(error);
}

QVector<FleetCar> ReadFleet(const QSqlDatabase &db, QString *error)
{
    QVector<FleetCar> cars;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT CODE, DESIG, IMMAT FROM FCARS ORDER BY DESIG, CODE"))) {
        *error = q.lastError().text();
        return cars;
    }
    while (q.next())
        cars.append({q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString()});
    return cars;
}

namespace
{

bool readRentableCars(const QSqlDatabase &db, const QString &code, QVector<RentableCar> *cars, QString *error)
{
    // The list is cleared first, so a failed read leaves it empty.
    cars->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The all-cars overload passes an empty code here, and the one-car overload passes a trimmed
    // one.
    if (!runForCode(q, QStringLiteral("SELECT CODE, DESIG, IMMAT, MARQUE, TARIF, KM FROM FCARS"), code,
                    error))
        return false;
    while (q.next()) {
        RentableCar c;
        c.code = SqlValues::toText(q.value(0)).trimmed();
        c.designation = SqlValues::toText(q.value(1));
        c.plate = SqlValues::toText(q.value(2));
        c.make = SqlValues::toText(q.value(3));
        c.rate = SqlValues::toMoney(q.value(4));
        // A NULL allowance reads as 0 here, unlike LoadCar, which records the NULL in
        // kmPerDayStored.
        c.kmPerDay = q.value(5).toInt();
        cars->append(c);
    }
    return true;
}

} // namespace

bool ReadRentableCars(const QSqlDatabase &db, QVector<RentableCar> *cars, QString *error)
{
    return readRentableCars(db, QString(), cars, error);
}

bool ReadRentableCars(const QSqlDatabase &db, const QString &code, QVector<RentableCar> *cars, QString *error)
{
    return readRentableCars(db, code.trimmed(), cars, error);
}

void SetCarListSource(MasterListModel *model)
{
    model->setSource(QStringLiteral("SELECT CODE, DESIG, IMMAT, TARIF FROM FCARS"), QStringLiteral("CODE"),
                     QStringLiteral("DESIG"), QStringLiteral("DESIG"));
}

} // namespace Records
