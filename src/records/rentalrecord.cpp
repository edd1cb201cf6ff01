/*
 * Reads and writes the rental records of FCTR and answers which records occupy a car or a span of
 * days. Writes go through the record mapper, widen the kept length bounds and announce the number
 * through RentalChanges. The longest and shortest record length, in days, are kept as properties
 * of the connection's driver; visitCarBookings and visitBookingsBetween use the longest to turn an
 * overlap test into one bounded index range. When the storage reports writers this connection does
 * not see, the bounds are read from the table on each call instead of being kept.
 */
#include "rentalrecord.h"

#include "codes.h"
#include "core/sqlvalues.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/rentalchanges.h"
#include "store/storage.h"
#include "store/transaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// Table name shared by load, save, delete and RentalNumber.
const QString Fctr = QStringLiteral("FCTR");

// The bounds live on the connection's driver: they go with the connection, and a reopened
// connection reads them again.
const char LongestRentalProperty[] = "kalvis_longestRentalDays";
// Both are set together by rentalBound, so widenRentalBounds tests only the first before reading
// the second.
const char ShortestRentalProperty[] = "kalvis_shortestRentalDays";

// Widens the kept bounds by one saved record's length, so they stay at least as wide as the table
// without a new scan.
void widenRentalBounds(const QSqlDatabase &db, const QDate &dateD, const QDate &dateF)
{
    QObject *driver = db.driver();
    // With no bounds kept yet there is nothing to widen: the next rentalBound scans the table and
    // meets this row itself. A record without both dates adds no length.
    if (!driver || !driver->property(LongestRentalProperty).isValid() || !dateD.isValid() || !dateF.isValid())
        return;
    // For example 1 March to 15 April gives 45: a kept longest of 30 becomes 45, while a kept
    // shortest of 0 stays. An end before its start gives a negative length and lowers the
    // shortest.
    const qint64 days = dateD.daysTo(dateF);
    if (days > driver->property(LongestRentalProperty).toLongLong())
        driver->setProperty(LongestRentalProperty, days);
    if (days < driver->property(ShortestRentalProperty).toLongLong())
        driver->setProperty(ShortestRentalProperty, days);
}

// Gives the kept longest or shortest length in days, computing and keeping both on the first call
// of a connection.
bool rentalBound(const QSqlDatabase &db, const char *property, int *days, QString *error)
{
    if (Storage::of(db).hasUnseenWriters()) {
        // Others save rentals this connection never sees, so nothing is kept: the index on
        // the rental length gives both ends at once, every time.
        const QString length =
            Storage::of(db).daysBetween(QStringLiteral("DATED_CTR"), QStringLiteral("DATEF_CTR"));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The length expression comes from Storage so it suits the engine. On an empty table both
        // aggregates are NULL, which reads as 0.
        if (!q.exec(QStringLiteral("SELECT MAX(%1), MIN(%1) FROM FCTR").arg(length)) || !q.next()) {
            *error = q.lastError().text();
            return false;
        }
        *days = q.value(property == LongestRentalProperty ? 0 : 1).toInt();
        return true;
    }
    QObject *driver = db.driver();
    QVariant known = driver ? driver->property(property) : QVariant();
    if (!known.isValid()) {
        // One row per start day, its earliest and latest ends, from the index of both dates in
        // one pass: a few thousand rows whatever the history, so the dates are parsed that
        // many times only.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT DATED_CTR, MIN(DATEF_CTR), MAX(DATEF_CTR) FROM FCTR "
                                   "WHERE DATED_CTR IS NOT NULL GROUP BY DATED_CTR"))) {
            *error = q.lastError().text();
            return false;
        }
        // Both stay 0 when no row has three readable dates.
        qint64 longest = 0;
        qint64 shortest = 0;
        bool any = false;
        while (q.next()) {
            const QDate dateD = SqlValues::toDate(q.value(0));
            const QDate first = SqlValues::toDate(q.value(1));
            const QDate last = SqlValues::toDate(q.value(2));
            // A row whose dates do not parse is skipped rather than failing the whole bound.
            if (!dateD.isValid() || !first.isValid() || !last.isValid())
                continue;
            // From one start day's row: start 1 March with ends from 3 to 10 March gives a
            // candidate longest of 9 and shortest of 2; the first usable row seeds both, later
            // rows only widen them.
            longest = any ? qMax(longest, dateD.daysTo(last)) : dateD.daysTo(last);
            shortest = any ? qMin(shortest, dateD.daysTo(first)) : dateD.daysTo(first);
            any = true;
        }
        // A fetch error ends the loop like the last row, so it is told apart only here.
        if (q.lastError().isValid()) {
            *error = q.lastError().text();
            return false;
        }
        // Without a driver nothing is kept and every call scans again.
        if (driver) {
            driver->setProperty(LongestRentalProperty, longest);
            driver->setProperty(ShortestRentalProperty, shortest);
        }
        known = property == LongestRentalProperty ? longest : shortest;
    }
    *days = known.toInt();
    return true;
}

} // namespace

namespace Records
{

// Reads the FCTR row keyed by number through the record mapper; when no row matches it returns
// true with found false and leaves record as it was.
bool loadRentalRecord(const QSqlDatabase &db, const QString &number, RentalRecord *record, bool *found,
                      QString *error)
{
    Record key;
    key.setText(QStringLiteral("NumCTR"), number);
    Record row;
    LoadedRow loaded;
    if (!loadRecord(db, Fctr, key, &row, found, error, &loaded))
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
    // The stored text is kept alongside its number; text that is not a number reads as 0.
    c.paymentMode = c.paymentModeText.trimmed().toInt();
    c.reference = row.text(QStringLiteral("RefMP"));
    c.notes = row.text(QStringLiteral("NB"));
    // The loaded row version travels with the record; writeRentalRecord treats a non-empty one as
    // proof that the row exists and hands it to saveRecord.
    c.loaded = loaded;
    *record = c;
    return true;
}

bool writeRentalRecord(const QSqlDatabase &db, const RentalRecord &record, const QString &state, int workYear,
                       bool withDrivers, QString *number, QString *error, LoadedRow *written)
{
    QString key = record.number.trimmed();
    // A loaded row exists (or the save is refused); only an unloaded number is looked for.
    bool exists = !record.loaded.isEmpty();
    if (!key.isEmpty() && !exists && !RentalRecordExists(db, key, &exists, error))
        return false;
    const RentalAmounts &a = record.amounts;
    Record row;
    if (!key.isEmpty())
        row.setText(QStringLiteral("NumCTR"), key);
    // The year goes only into a row being created, padded to four digits: 5 becomes 0005.
    if (!exists)
        row.setText(QStringLiteral("Annee"), QString::number(workYear).rightJustified(4, QLatin1Char('0')));
    row.setDate(QStringLiteral("DateCtr"), record.date);
    row.setText(QStringLiteral("Etat"), state);
    row.setText(QStringLiteral("Client"), record.client);
    // Without withDrivers the two driver columns are left out of the row.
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
    // The number is written, not the loaded text, so a mode text that did not parse is saved as 0.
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
    if (key.isEmpty()) {
        // Each candidate is the next number RentalNumber proposes; an empty one makes the source
        // report failure.
        const CodeSource next = [&db](QString *candidate, QString *) {
            *candidate = RentalNumber(db);
            return !candidate->isEmpty();
        };
        if (!insertWithNewCode(db, Fctr, QStringLiteral("NumCTR"), row, next, number, error, written))
            return false;
        // Bounds are widened only after the row is in, then the new number is announced.
        widenRentalBounds(db, record.dateD, record.dateF);
        return RentalChanges::announce(db, *number, error);
    }
    // A copy of the loaded version goes to saveRecord, which may update it; the caller receives it
    // through written when asked.
    LoadedRow version = record.loaded;
    if (!saveRecord(db, Fctr, {QStringLiteral("NumCTR")}, row, &version, error))
        return false;
    if (written)
        *written = version;
    widenRentalBounds(db, record.dateD, record.dateF);
    *number = key;
    return RentalChanges::announce(db, key, error);
}

// Takes a lock keyed by the trimmed car code that Storage holds until commit.
bool lockCarBookings(const QSqlDatabase &db, const QString &car, QString *error)
{
    // Two counters saving a rental of one car take turns, and the second checks against what
    // the first stored.
    return Storage::of(db).lockUntilCommit(db, Storage::LockClass::CarBookings, car.trimmed(), error);
}

// Passes each record of car in state whose days meet dateD..dateF, except ownNumber, until visit
// returns false; the walk then stops and still returns true.
bool visitCarBookings(const QSqlDatabase &db, const QString &car, const QString &state,
                      const QString &ownNumber, const QDate &dateD, const QDate &dateF,
                      const std::function<bool(const RentalPeriodRow &)> &visit, QString *error)
{
    const QString own = ownNumber.trimmed();
    if (!UnitOfWork::keepConnection(db, error))
        return false;
    // No record is longer than the longest: its end lies at most that far after the period,
    // which bounds the walk on the car's end dates instead of reading its whole later history.
    int longest = 0;
    if (!longestRentalDays(db, &longest, error))
        return false;
    QString sql = QStringLiteral(
        "SELECT NUMCTR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
        "WHERE CAR = :VEH AND ETAT = :ETAT AND DATEF_CTR >= :DATE_D AND DATEF_CTR <= :LAST_END "
        "AND DATED_CTR <= :DATE_F");
    // Leaving out its own number keeps a record being edited from meeting itself.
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
    // A record starting by dateF ends at most longest days later, so ends past dateF + longest
    // cannot meet the period: with 10..12 May and a longest of 30, ends run from 10 May to 11
    // June.
    q.bindValue(QStringLiteral(":LAST_END"), SqlValues::fromDate(dateF.addDays(longest)));
    if (!own.isEmpty())
        q.bindValue(QStringLiteral(":NUMCT"), own);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    RentalPeriodRow row;
    // Only the state, number, dates and times are filled; the car is the one asked for.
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

// Passes each reserved (R) or rented (C) record of any car whose days meet dateD..dateF.
bool visitBookingsBetween(const QSqlDatabase &db, const QDate &dateD, const QDate &dateF,
                          const std::function<void(const RentalPeriodRow &)> &visit, QString *error)
{
    // A record meeting the period starts at most the longest record's length before it: one
    // bounded range of the start-date index, wherever the period lies in the history (COALESCE
    // keeps the engine off the end-date index, whose range would run to the end of the history).
    int longest = 0;
    if (!longestRentalDays(db, &longest, error))
        return false;
    const QString where = QStringLiteral(
        "DATED_CTR >= :EARLIEST AND DATED_CTR <= :DATE_F AND COALESCE(DATEF_CTR, DATEF_CTR) >= :DATE_D");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared =
        q.prepare(QStringLiteral(
                      "SELECT NUMCTR, CAR, ETAT, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR WHERE ") +
                  where + QStringLiteral(" AND ETAT IN (:RESERVED, :RENTED)"));
    // The earliest start that can still reach dateD: with 10 May and a longest of 30, starts from
    // 10 April to dateF are read, then filtered on their ends.
    q.bindValue(QStringLiteral(":EARLIEST"), SqlValues::fromDate(dateD.addDays(-longest)));
    q.bindValue(QStringLiteral(":DATE_D"), SqlValues::fromDate(dateD));
    q.bindValue(QStringLiteral(":DATE_F"), SqlValues::fromDate(dateF));
    q.bindValue(QStringLiteral(":RESERVED"), QStringLiteral("R"));
    q.bindValue(QStringLiteral(":RENTED"), QStringLiteral("C"));
    if (!prepared || !q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    RentalPeriodRow row;
    while (q.next()) {
        row.number = SqlValues::toText(q.value(0));
        // Car codes are trimmed; the other texts are passed as read.
        row.car = SqlValues::toText(q.value(1)).trimmed();
        row.state = SqlValues::toText(q.value(2));
        row.dateD = SqlValues::toDate(q.value(3));
        row.timeD = SqlValues::toTime(q.value(4));
        row.dateF = SqlValues::toDate(q.value(5));
        row.timeF = SqlValues::toTime(q.value(6));
        visit(row);
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// Passes every record of the car, whatever its state or date, with only its two dates and its
// state filled.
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

namespace
{

// A row of NUMCTR, ETAT, client name, car designation, DATED_CTR, DATEF_CTR, HRED_CTR, HREF_CTR.
RentalSummary rentalSummary(const QSqlQuery &q)
{
    // Column order must match the select lists of findRentalsByNumber and findRentalsCoveringDay;
    // the left joins give a null name or designation when no client or car row matches.
    return {SqlValues::toText(q.value(0)), SqlValues::toText(q.value(1)), SqlValues::toText(q.value(2)),
            SqlValues::toText(q.value(3)), SqlValues::toDate(q.value(4)), SqlValues::toDate(q.value(5)),
            SqlValues::toTime(q.value(6)), SqlValues::toTime(q.value(7))};
}

} // namespace

bool findRentalsByNumber(const QSqlDatabase &db, const QStringList &numbers, QVector<RentalSummary> *rentals,
                         QString *error)
{
    rentals->clear();
    // An empty IN list is not valid SQL, so no statement is run.
    if (numbers.isEmpty())
        return true;
    QStringList marks;
    // One named placeholder per number: three numbers give :N0, :N1, :N2.
    for (int i = 0; i < numbers.size(); ++i)
        marks << QStringLiteral(":N%1").arg(i);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared = q.prepare(
        QStringLiteral(
            "SELECT A.NUMCTR, A.ETAT, B.NOM, C.DESIG, A.DATED_CTR, A.DATEF_CTR, A.HRED_CTR, A.HREF_CTR FROM "
            "FCTR A "
            "LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR WHERE A.NUMCTR IN (") +
        marks.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY A.NUMCTR"));
    for (int i = 0; i < numbers.size(); ++i)
        q.bindValue(marks.at(i), numbers.at(i));
    if (!prepared || !q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // Numbers with no row are simply absent; results come in NUMCTR order, not in the order asked.
    while (q.next())
        rentals->append(rentalSummary(q));
    return true;
}

bool findRentalsCoveringDay(const QSqlDatabase &db, const QString &car, const QDate &day,
                            QVector<RentalSummary> *rentals, QString *error)
{
    rentals->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Both ends are inclusive, so a record ending on day still covers it; ETAT DESC lists
    // reservations (R) before rentals (C), each by start date.
    const bool prepared =
        q.prepare(QStringLiteral("SELECT A.NUMCTR, A.ETAT, B.NOM, C.DESIG, A.DATED_CTR, A.DATEF_CTR, "
                                 "A.HRED_CTR, A.HREF_CTR FROM FCTR A "
                                 "LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR "
                                 "WHERE A.CAR = :CAR AND A.DATED_CTR <= :DAY AND A.DATEF_CTR >= :DAY AND "
                                 "A.ETAT IN (:RESERVED, :RENTED) "
                                 "ORDER BY A.ETAT DESC, A.DATED_CTR"));
    q.bindValue(QStringLiteral(":CAR"), car);
    q.bindValue(QStringLiteral(":DAY"), SqlValues::fromDate(day));
    q.bindValue(QStringLiteral(":RESERVED"), QStringLiteral("R"));
    q.bindValue(QStringLiteral(":RENTED"), QStringLiteral("C"));
    if (!prepared || !q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        rentals->append(rentalSummary(q));
    return true;
}

// Kept per connection after the first call, unless the storage has unseen writers.
bool longestRentalDays(const QSqlDatabase &db, int *days, QString *error)
{
    return rentalBound(db, LongestRentalProperty, days, error);
}

bool shortestRentalDays(const QSqlDatabase &db, int *days, QString *error)
{
    return rentalBound(db, ShortestRentalProperty, days, error);
}

} // namespace Records

// Used as the candidate source of writeRentalRecord's insert.
QString RentalNumber(const QSqlDatabase &db)
{
    return NextCode(db, Fctr, QStringLiteral("NUMCTR"), 4);
}

bool RentalRecordExists(const QSqlDatabase &db, const QString &number, bool *exists, QString *error)
{
    QSqlQuery q(db);
    // A prepare error surfaces as the exec's error below.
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
    // The record, its FFACT lines and the announcement share one transaction; any failure returns
    // before commit.
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    // The kept length bounds are not narrowed, so they remain at least as wide as the remaining
    // records.
    if (!Records::deleteRecords(db, Fctr, key, error) ||
        !Records::deleteRecords(db, QStringLiteral("FFACT"), key, error) ||
        !RentalChanges::announce(db, number, error))
        return false;
    return transaction.commit(error);
}
