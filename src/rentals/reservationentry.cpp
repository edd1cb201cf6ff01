#include "reservationentry.h"

#include "contractentry.h"
#include "core/recordhelpers.h"
#include "rentalrules.h"
#include "store/recordmapper.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Rentals {

namespace {

const QString Fctr = QStringLiteral("FCTR");

bool readAmount(const QString &text, Money *amount)
{
    return ReadAmount(text, amount) && !amount->isNegative();
}

bool insertQuickClient(const QSqlDatabase &db, const QString &code, const QString &name, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (:CODE, :NOM)"));
    q.bindValue(QStringLiteral(":CODE"), code);
    q.bindValue(QStringLiteral(":NOM"), name);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

std::optional<FieldError> checkReservation(const QSqlDatabase &db, const ReservationInput &in,
                                           ReservationAmounts *amounts)
{
    if (in.clientName.trimmed().isEmpty())
        return FieldError{QStringLiteral("Le nom du Client est manquant !"), QStringLiteral("edClient")};
    if (in.car.isEmpty())
        return FieldError{QStringLiteral("Le véhicule à réserver est manquant !"), QStringLiteral("edCarId")};
    if (auto problem = CheckPeriodAndAvailability(db, in.ownNumber, in.car, in.period,
                                                  QStringLiteral("Le véhicule est réservé pour cette période !")))
        return problem;

    ReservationAmounts read;
    if (!readAmount(in.advance, &read.advance))
        return FieldError{QStringLiteral("Le montant de l'avance est incorrect !"), QStringLiteral("edAvance")};
    if (!readAmount(in.rate, &read.rate))
        return FieldError{QStringLiteral("Le tarif journalier est incorrect !"), QStringLiteral("edTarif")};
    if (amounts)
        *amounts = read;
    return std::nullopt;
}

QString noAdvanceQuestion()
{
    return QStringLiteral("Le Client n'a pas versé l'avance !\nValider la réservation ?");
}

bool loadReservation(const QSqlDatabase &db, const QString &number, Reservation *reservation, bool *found,
                     QString *error)
{
    Contract stored;
    if (!loadContract(db, number, &stored, found, error))
        return false;
    if (!*found)
        return true;
    Reservation r;
    r.number = stored.number;
    r.clientCode = stored.client;
    r.car = stored.car;
    r.dateD = stored.dateD;
    r.timeD = stored.timeD;
    r.dateF = stored.dateF;
    r.timeF = stored.timeF;
    r.rate = stored.amounts.Tarif;
    r.advance = stored.amounts.Avance;
    *reservation = r;
    return true;
}

bool saveReservation(const QSqlDatabase &db, const Reservation &reservation, const ReservationTerms &terms,
                     Reservation *saved, QString *error)
{
    error->clear();
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }

    Reservation result = reservation;
    result.number = reservation.number.trimmed();
    if (result.number.isEmpty()) {
        result.number = RentalNumber(db);
        if (result.number.isEmpty())
            return false;
    }
    bool exists = false;
    if (!RentalRecordExists(db, result.number, &exists, error))
        return false;

    if (result.clientCode.isEmpty()) {
        result.clientCode = NextCode(db, QStringLiteral("FCLD"), QStringLiteral("CODE"), 4);
        if (result.clientCode.isEmpty())
            return false;
        if (!insertQuickClient(db, result.clientCode, result.clientName, error))
            return false;
    }

    Record row;
    row.setText(QStringLiteral("NumCTR"), result.number);
    if (!exists)
        row.setText(QStringLiteral("Annee"), QString::number(terms.workYear).rightJustified(4, QLatin1Char('0')));
    row.setDate(QStringLiteral("DateCtr"), terms.today);
    row.setText(QStringLiteral("Etat"), QStringLiteral("R"));
    row.setText(QStringLiteral("Client"), result.clientCode);
    row.setText(QStringLiteral("Car"), result.car);
    row.setDate(QStringLiteral("DateD_Ctr"), result.dateD);
    row.setDate(QStringLiteral("DateF_Ctr"), result.dateF);
    row.setTime(QStringLiteral("HreD_Ctr"), result.timeD);
    row.setTime(QStringLiteral("HreF_Ctr"), result.timeF);
    row.setInteger(QStringLiteral("KmDp"), 0);
    row.setInteger(QStringLiteral("KmAr"), 0);
    row.setInteger(QStringLiteral("KmSup"), 0);
    row.setMoney(QStringLiteral("TarifKmSup"), terms.pricePerExtraKm);
    row.setText(QStringLiteral("MP"), QStringLiteral("0"));
    row.setText(QStringLiteral("RefMP"), QString());
    row.setMoney(QStringLiteral("Tarif"), result.rate);
    row.setMoney(QStringLiteral("Avance"), result.advance);
    row.setMoney(QStringLiteral("Tva"), terms.tva);
    row.setMoney(QStringLiteral("Remise"), Money());
    row.setMoney(QStringLiteral("Caution"), Money());
    row.setMoney(QStringLiteral("Domage"), Money());
    row.setText(QStringLiteral("NB"), QString());
    if (!Records::saveRecord(db, Fctr, {QStringLiteral("NumCTR")}, row, error))
        return false;
    if (!transaction.commit(error))
        return false;
    *saved = result;
    return true;
}

bool clientIsBlackListed(const QSqlDatabase &db, const QString &code, bool *listed, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT BLACKLIST FROM FCLD WHERE CODE = :CODE"));
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    *listed = q.next() && q.value(0).toInt() != 0;
    return true;
}

} // namespace Rentals
