/*
 * Checks, loads and saves reservations, which are rental records read through the contract loader
 * and written back in state "R". checkReservation validates what the screen typed before the
 * caller asks its questions. loadReservation maps a stored contract onto the screen's fields.
 * saveReservation checks availability again inside a transaction, creates the client when there is
 * no code, and writes the record with only reservation values set, stamped with the terms from
 * currentReservationTerms.
 */
#include "reservationentry.h"

#include "contractentry.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/numbertext.h"
#include "core/sharedvalues.h"
#include "records/clientrecords.h"
#include "rentalrules.h"
#include "store/transaction.h"

namespace Rentals
{

namespace
{

const QString ReservedMessage = QStringLiteral("Le véhicule est réservé pour cette période !");

// An amount passes only when NumberText reads it and it is not negative; zero passes.
bool readAmount(const QString &text, Money *amount)
{
    return NumberText::readAmount(text, amount) && !amount->isNegative();
}

} // namespace

std::optional<FieldError> checkReservation(const QSqlDatabase &db, const ReservationInput &in,
                                           ReservationAmounts *amounts)
{
    if (in.clientName.trimmed().isEmpty())
        return FieldError{QStringLiteral("Le nom du Client est manquant !"), QStringLiteral("edClient")};
    if (in.car.isEmpty())
        return FieldError{QStringLiteral("Le véhicule à réserver est manquant !"), QStringLiteral("edCarId")};
    // The period and availability check runs only once client and car are present, so its message
    // comes before any amount error.
    if (auto problem = CheckPeriodAndAvailability(db, in.ownNumber, in.car, in.period, ReservedMessage))
        return problem;

    // Amounts are read into a local copy: *amounts changes only when every check passed.
    ReservationAmounts read;
    if (!readAmount(in.advance, &read.advance))
        return FieldError{QStringLiteral("Le montant de l'avance est incorrect !"),
                          QStringLiteral("edAvance")};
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

QString contractAsReservationQuestion()
{
    return QStringLiteral(
        "Ce dossier est un contrat : l'enregistrer comme réservation efface ses kilométrages, "
        "son règlement et ses montants. Continuer ?");
}

bool loadReservation(const QSqlDatabase &db, const QString &number, Reservation *reservation, bool *found,
                     QString *error)
{
    Contract stored;
    if (!loadContract(db, number, &stored, found, error))
        return false;
    // A record that is not found counts as success with *reservation untouched; the caller tells
    // the two apart from *found.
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
    // The flag lets the screen ask contractAsReservationQuestion before saving over a contract.
    r.isContract = stored.state == QLatin1String("C");
    r.loaded = stored.loaded;
    *reservation = r;
    return true;
}

ReservationTerms currentReservationTerms()
{
    ReservationTerms terms;
    terms.tva = CompanyParameters().Tva;
    terms.pricePerExtraKm = CompanyParameters().PxKmSup;
    terms.today = Clock::today();
    terms.workYear = Shared::workYear();
    return terms;
}

bool saveReservation(const QSqlDatabase &db, const Reservation &reservation, const ReservationTerms &terms,
                     Reservation *saved, QString *error)
{
    // Cleared first: after the availability check, a non-empty error with no clash means the
    // engine failed, and the save stops.
    error->clear();
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }

    Reservation result = reservation;
    // Availability is checked again inside the transaction, after the screen's own check, before
    // anything is written.
    if (auto clash = recheckAvailability(db, result.number, result.car, result.dateD, result.dateF,
                                         result.timeD, result.timeF, ReservedMessage, error)) {
        *error = *clash;
        return false;
    }
    if (!error->isEmpty())
        return false;
    if (result.clientCode.isEmpty() &&
        !Records::InsertNewNamedClient(db, result.clientName, &result.clientCode, error))
        return false;

    // A reservation is a rental record with the contract-only values reset.
    Contract record;
    // Only the fields set below are filled; every other field of the written record keeps the
    // Contract's default value.
    record.number = result.number;
    record.date = terms.today;
    record.client = result.clientCode;
    record.car = result.car;
    record.dateD = result.dateD;
    record.dateF = result.dateF;
    record.timeD = result.timeD;
    record.timeF = result.timeF;
    record.amounts.TarifKmSup = terms.pricePerExtraKm;
    record.amounts.Tarif = result.rate;
    record.amounts.Avance = result.advance;
    record.amounts.Tva = terms.tva;
    record.loaded = result.loaded;
    // The write may assign a new number and updates result's loaded row. *saved takes result only
    // after the commit succeeded.
    if (!Records::writeRentalRecord(db, record, QStringLiteral("R"), terms.workYear, false, &result.number,
                                    error, &result.loaded) ||
        !transaction.commit(error))
        return false;
    *saved = result;
    return true;
}

} // namespace Rentals
