#include "rentalrecord.h"

#include "codes.h"
#include "core/sqlvalues.h"
#include "store/engine.h"
#include "store/recordmapper.h"
#include "store/rentalchanges.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{

const QString Fctr = QStringLiteral("FCTR");
constexpr qint32 CarLockClass = 0x4b4c5643; // "KLVC"

} // namespace

namespace Records
{

bool loadRentalRecord(const QSqlDatabase &db, const QString &number, RentalRecord *record, bool *found,
                      QString *error)
{
    Record key;
    key.setText(QStringLiteral("NumCTR"), number);
    Record row;
    if (!loadRecord(db, Fctr, key, &row, found, error))
        return false;
    if (!*found)
        return true;
    RentalRecord c;
    c.number = row.text(QStringLiteral("NumCTR"));
    c.year = row.text(QStringLiteral("Annee"));
    c.state = row.text(QStringLiteral("Etat"));
    c.date = row.date(QStringLiteral("DateCtr"));
    c.client = row.text(QStringLiteral("Client"));
    c.car = row.text(QStringLiteral("Car"));
    c.driver1 = row.text(QStringLiteral("DRIVER_1"));
    c.driver2 = row.text(QStringLiteral("DRIVER_2"));
    c.dateD = row.date(QStringLiteral("DateD_Ctr"));
    c.timeD = row.time(QStringLiteral("HreD_Ctr"));
    c.dateF = row.date(QStringLiteral("DateF_Ctr"));
    c.timeF = row.time(QStringLiteral("HreF_Ctr"));
    RentalAmounts &a = c.amounts;
    a.Tarif = row.money(QStringLiteral("Tarif"));
    a.Avance = row.money(QStringLiteral("Avance"));
    a.Tva = row.money(QStringLiteral("Tva"));
    a.Remise = row.money(QStringLiteral("Remise"));
    a.Caution = row.money(QStringLiteral("Caution"));
    a.Domage = row.money(QStringLiteral("Domage"));
    a.KmDp = row.integer(QStringLiteral("KmDp"));
    a.KmAr = row.integer(QStringLiteral("KmAr"));
    a.KmSup = row.integer(QStringLiteral("KmSup"));
    a.TarifKmSup = row.money(QStringLiteral("TarifKmSup"));
    c.paymentModeText = row.text(QStringLiteral("MP"));
    c.paymentMode = c.paymentModeText.trimmed().toInt();
    c.reference = row.text(QStringLiteral("RefMP"));
    c.notes = row.text(QStringLiteral("NB"));
    *record = c;
    return true;
}

bool writeRentalRecord(const QSqlDatabase &db, const RentalRecord &record, const QString &state, int workYear,
                       bool withDrivers, QString *number, QString *error)
{
    QString key = record.number.trimmed();
    bool exists = false;
    if (!key.isEmpty() && !RentalRecordExists(db, key, &exists, error))
        return false;
    const RentalAmounts &a = record.amounts;
    Record row;
    if (!key.isEmpty())
        row.setText(QStringLiteral("NumCTR"), key);
    if (!exists)
        row.setText(QStringLiteral("Annee"), QString::number(workYear).rightJustified(4, QLatin1Char('0')));
    row.setDate(QStringLiteral("DateCtr"), record.date);
    row.setText(QStringLiteral("Etat"), state);
    row.setText(QStringLiteral("Client"), record.client);
    if (withDrivers) {
        row.setText(QStringLiteral("DRIVER_1"), record.driver1);
        row.setText(QStringLiteral("DRIVER_2"), record.driver2);
    }
    row.setText(QStringLiteral("Car"), record.car);
    row.setDate(QStringLiteral("DateD_Ctr"), record.dateD);
    row.setDate(QStringLiteral("DateF_Ctr"), record.dateF);
    row.setTime(QStringLiteral("HreD_Ctr"), record.timeD);
    row.setTime(QStringLiteral("HreF_Ctr"), record.timeF);
    row.setInteger(QStringLiteral("KmDp"), int(a.KmDp));
    row.setInteger(QStringLiteral("KmAr"), int(a.KmAr));
    row.setInteger(QStringLiteral("KmSup"), int(a.KmSup));
    row.setMoney(QStringLiteral("TarifKmSup"), a.TarifKmSup);
    row.setText(QStringLiteral("MP"), QString::number(record.paymentMode));
    row.setText(QStringLiteral("RefMP"), record.reference.trimmed());
    row.setMoney(QStringLiteral("Tarif"), a.Tarif);
    row.setMoney(QStringLiteral("Avance"), a.Avance);
    row.setMoney(QStringLiteral("Tva"), a.Tva);
    row.setMoney(QStringLiteral("Remise"), a.Remise);
    row.setMoney(QStringLiteral("Caution"), a.Caution);
    row.setMoney(QStringLiteral("Domage"), a.Domage);
    row.setText(QStringLiteral("NB"), record.notes.trimmed());
    // A new number is taken inside the save: another counter may take the same one meanwhile.
    if (key.isEmpty())
        return insertWithNewCode(db, Fctr, QStringLiteral("NumCTR"), row, [&db] { return RentalNumber(db); }, number,
                                 error)
            && RentalChanges::announce(db, *number, error);
    if (!saveRecord(db, Fctr, {QStringLiteral("NumCTR")}, row, error))
        return false;
    *number = key;
    return RentalChanges::announce(db, key, error);
}

bool lockCarBookings(const QSqlDatabase &db, const QString &car, QString *error)
{
    if (!Engine::isServer(db))
        return true;
    // One transaction-long lock per car (a fixed hash of its code): two counters saving a
    // rental of one car take turns, and the second checks against what the first stored.
    quint32 hash = 2166136261u;
    for (const char c : car.trimmed().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:CLASS, :CAR)"));
    q.bindValue(QStringLiteral(":CLASS"), CarLockClass);
    q.bindValue(QStringLiteral(":CAR"), qint32(hash));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool visitCarBookings(const QSqlDatabase &db, const QString &car, const QString &state,
                      const QString &ownNumber, const QDate &dateD, const QDate &dateF,
                      const std::function<bool(const RentalPeriodRow &)> &visit, QString *error)
{
    const QString own = ownNumber.trimmed();
    QString sql =
        QStringLiteral("SELECT NUMCTR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
                       "WHERE CAR = :VEH AND ETAT = :ETAT AND DATED_CTR <= :DATE_F AND DATEF_CTR >= :DATE_D");
    if (!own.isEmpty())
        sql += QStringLiteral(" AND NUMCTR <> :NUMCT");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    q.bindValue(QStringLiteral(":VEH"), car);
    q.bindValue(QStringLiteral(":ETAT"), state);
    q.bindValue(QStringLiteral(":DATE_F"), SqlValues::fromDate(dateF));
    q.bindValue(QStringLiteral(":DATE_D"), SqlValues::fromDate(dateD));
    if (!own.isEmpty())
        q.bindValue(QStringLiteral(":NUMCT"), own);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    RentalPeriodRow row;
    row.state = state;
    while (q.next()) {
        row.number = SqlValues::toText(q.value(0));
        row.dateD = SqlValues::toDate(q.value(1));
        row.timeD = SqlValues::toTime(q.value(2));
        row.dateF = SqlValues::toDate(q.value(3));
        row.timeF = SqlValues::toTime(q.value(4));
        if (!visit(row))
            return true;
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool visitCarPeriods(const QSqlDatabase &db, const QString &car,
                     const std::function<void(const RentalPeriodRow &)> &visit, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared =
        q.prepare(QStringLiteral("SELECT DATED_CTR, DATEF_CTR, ETAT FROM FCTR WHERE CAR = :CAR"));
    q.bindValue(QStringLiteral(":CAR"), car);
    if (!prepared || !q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    RentalPeriodRow row;
    while (q.next()) {
        row.dateD = SqlValues::toDate(q.value(0));
        row.dateF = SqlValues::toDate(q.value(1));
        row.state = SqlValues::toText(q.value(2));
        visit(row);
    }
    return true;
}

bool readRentalDateSpan(const QSqlDatabase &db, QDate *firstStart, QDate *lastEnd, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MIN(DATED_CTR) FROM FCTR")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *firstStart = SqlValues::toDate(q.value(0));
    q.finish();
    if (!q.exec(QStringLiteral("SELECT MAX(DATEF_CTR) FROM FCTR")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *lastEnd = SqlValues::toDate(q.value(0));
    return true;
}

} // namespace Records

QString RentalNumber(const QSqlDatabase &db)
{
    return NextCode(db, Fctr, QStringLiteral("NUMCTR"), 4);
}

bool RentalRecordExists(const QSqlDatabase &db, const QString &number, bool *exists, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM FCTR WHERE NUMCTR = :NUMCTR"));
    q.bindValue(QStringLiteral(":NUMCTR"), number);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    *exists = q.next();
    return true;
}

bool DeleteRentalRecord(const QSqlDatabase &db, const QString &number, QString *error)
{
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    if (!Records::deleteRecords(db, QStringLiteral("FFACT"), key, error) ||
        !Records::deleteRecords(db, Fctr, key, error) || !RentalChanges::announce(db, number, error))
        return false;
    return transaction.commit(error);
}
