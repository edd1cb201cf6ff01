/*
 * Validates, saves and prices rental contracts. ValidateAmounts turns the screen's texts into
 * ContractAmounts field by field, stopping at the first bad one with its message and field name.
 * checkContract requires a client, a first driver and a car, then checks the period through
 * CheckPeriodAndAvailability. saveContract opens a transaction, repeats the availability check
 * under the car's lock, writes the record in state "C" and commits. contractPrice and
 * statementTexts turn the stored amounts into the printed statement's values.
 */
#include "contractentry.h"

#include "core/characterlimit.h"
#include "core/numbertext.h"
#include "rentalrules.h"
#include "store/transaction.h"

namespace Rentals
{

namespace
{

const QString UnavailableMessage = QStringLiteral("Le véhicule n'est pas disponible pour cette période !");

// Integer division of the raw value by Money::Scale drops the fraction instead of rounding, so
// 123.45 gives 123.
qint64 wholePart(Money value)
{
    return value.raw() / Money::Scale;
}

} // namespace

std::optional<FieldError> ValidateAmounts(const AmountTexts &t, ContractAmounts *a)
{
    enum Rule { AtLeastZero, AboveZero, Percent };
    const auto check = [](const QString &text, Rule rule, Money *value) {
        if (!NumberText::readAmount(text, value))
            return false;
        switch (rule) {
        case AtLeastZero:
            return !value->isNegative();
        case AboveZero:
            return *value > Money();
        case Percent:
            // Percent accepts 0 through 50 inclusive, so 50.01 is refused.
            return !value->isNegative() && *value <= Money::fromUnits(50);
        }
        return false;
    };
    // A reading or a count is the whole part of the field's number and must fit its column.
    const auto whole = [&check](const QString &text, qint64 max, qint64 *value) {
        Money m;
        // The fraction is dropped before the column limit is checked: text "100.9" stores 100.
        if (!check(text, AtLeastZero, &m) || wholePart(m) > max)
            return false;
        *value = wholePart(m);
        return true;
    };
    const auto fail = [](const char *message, const char *field) {
        return FieldError{QString::fromUtf8(message), QLatin1String(field)};
    };

    // Checks run in screen order and stop at the first failure; fields before it are already
    // written into *a, and later ones keep their previous values.
    if (!whole(t.kmDep, NumberText::MaxInt32, &a->KmDp))
        return fail("Le kilométrage de départ est incorrect !", "edKmDep");
    if (!whole(t.kmAr, NumberText::MaxInt32, &a->KmAr))
        return fail("Le kilométrage d'arrivée est incorrect !", "edKmAr");
    if (!whole(t.kmSup, NumberText::MaxInt16, &a->KmSup))
        return fail("Le kilométrage supplémentaire est incorrect !", "edKmSup");
    Money v;
    if (!check(t.pxKmSup, AtLeastZero, &v))
        return fail("Le tarif du kilométre supplémentaire est incorrect !", "edPxKmSup");
    // The extra-kilometre rate is kept whole, so 12.75 is stored as 12.
    a->TarifKmSup = Money::fromUnits(wholePart(v));
    // Only the daily rate must be above zero; every other amount may be zero.
    if (!check(t.tarif, AboveZero, &a->Tarif))
        return fail("Le tarif journalier est incorrect !", "edTarif");
    if (!check(t.tva, Percent, &a->Tva))
        return fail("La TVA est incorrect !", "edTva");
    if (!check(t.remise, AtLeastZero, &a->Remise))
        return fail("Le montant de la remise est incorrect !", "edRemise");
    if (!check(t.avance, AtLeastZero, &a->Avance))
        return fail("Le montant de l'avance est incorrect !", "edAvance");
    if (!check(t.caution, AtLeastZero, &a->Caution))
        return fail("Le montant de la caution est incorrect !", "edCaution");
    if (!check(t.domage, AtLeastZero, &a->Domage))
        return fail("Le montant des dommages est incorrect !", "edDomage");
    return std::nullopt;
}

std::optional<FieldError> checkContract(const QSqlDatabase &db, const ContractInput &in)
{
    if (in.client.isEmpty())
        return FieldError{QStringLiteral("Le nom du Client est manquant !"), QStringLiteral("edClient")};
    if (in.driver1.isEmpty())
        return FieldError{QStringLiteral("Veuillez choisir un chauffeur SVP !"), QStringLiteral("edChauf1")};
    if (in.car.isEmpty())
        return FieldError{QStringLiteral("Le véhicule à louer est manquant !"), QStringLiteral("edCarId")};
    // ownNumber excludes the contract being edited from its own clash test, and an empty number
    // excludes nothing.
    return CheckPeriodAndAvailability(db, in.ownNumber, in.car, in.period, UnavailableMessage);
}

bool loadContract(const QSqlDatabase &db, const QString &number, Contract *contract, bool *found,
                  QString *error)
{
    return Records::loadRentalRecord(db, number, contract, found, error);
}

bool saveContract(const QSqlDatabase &db, const Contract &contract, int workYear, QString *number,
                  QString *error, Records::LoadedRow *written)
{
    error->clear();
    // Every return below that comes before commit leaves the transaction uncommitted.
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // The contract's own number is excluded, so saving an edited contract does not clash with its
    // stored self.
    if (auto clash = recheckAvailability(db, contract.number, contract.car, contract.dateD, contract.dateF,
                                         contract.timeD, contract.timeF, UnavailableMessage, error)) {
        *error = *clash;
        return false;
    }
    // No clash but a message means the check could not run, so nothing is written.
    if (!error->isEmpty())
        return false;
    QString key;
    Records::LoadedRow version;
    // Always state "C" with the driver columns; key receives the number, which is a new one from
    // the sequence when the contract has none.
    if (!Records::writeRentalRecord(db, contract, QStringLiteral("C"), workYear, true, &key, error,
                                    &version) ||
        !transaction.commit(error))
        return false;
    *number = key;
    if (written)
        *written = version;
    return true;
}

// Copies the dates, times, readings and amounts into PriceInputs, adds the caller's kilometre
// allowance, and lets ComputePrice do all the arithmetic.
PriceStatement contractPrice(const Contract &contract, qint64 kmAllowance)
{
    const ContractAmounts &a = contract.amounts;
    PriceInputs in;
    in.departureDate = contract.dateD;
    in.departureTime = contract.timeD;
    in.returnDate = contract.dateF;
    in.returnTime = contract.timeF;
    in.kmAllowance = kmAllowance;
    in.KmDp = a.KmDp;
    in.KmAr = a.KmAr;
    in.TarifKmSup = a.TarifKmSup;
    in.Tarif = a.Tarif;
    in.Tva = a.Tva;
    in.Remise = a.Remise;
    in.Avance = a.Avance;
    in.Caution = a.Caution;
    in.Domage = a.Domage;
    in.paymentMode = contract.paymentMode;
    return ComputePrice(in);
}

QString carLabel(const QString &designation, const QString &plate)
{
    // The combined label keeps only its first 48 characters, so a long designation can cut the
    // plate short.
    return leftCharacters(designation + QStringLiteral(" - ") + plate, 48);
}

QString voucherDurationText(const QString &days, const QString &hours)
{
    const int dayCount = days.trimmed().toInt();
    const int hourCount = hours.trimmed().toInt();
    // The plural is chosen from the trimmed integer: "2" gives " jours  et ", while "1" or "0"
    // give the singular. The texts themselves are inserted as given.
    return days + (dayCount > 1 ? QStringLiteral(" jours  et ") : QStringLiteral(" jour  et ")) + hours +
           (hourCount > 1 ? QStringLiteral(" heures") : QStringLiteral(" heure"));
}

QMap<QString, QString> statementTexts(const PriceStatement &s)
{
    // Deductions are shown negated. TTC is HTNet + TVA + stamp, and the amount to pay subtracts
    // advance and deposit: HTNet 1000, TVA 190, Timbre 10, Avance 200, Caution 0 give TTC 1200 and
    // 1000 to pay.
    return {
        {QStringLiteral("lNbDays"), QString::number(s.NbDays)},
        {QStringLiteral("lTarif"), s.Tarif.toText()},
        {QStringLiteral("lHT"), s.MontantHT.toText()},
        {QStringLiteral("lKmSup"), QString::number(s.KmSup)},
        {QStringLiteral("lTotKmSup"), s.TotKmSup.toText()},
        {QStringLiteral("lDommage"), s.Domage.toText()},
        {QStringLiteral("lHtBrut"), s.HtBrut.toText()},
        {QStringLiteral("lRem"), (-s.Remise).toText()},
        {QStringLiteral("lHTNet"), s.HTNet.toText()},
        {QStringLiteral("lTVA"), s.MontantTva.toText()},
        {QStringLiteral("lTmb"), s.Timbre.toText()},
        {QStringLiteral("lTTC"), (s.HTNet + s.MontantTva + s.Timbre).toText()},
        {QStringLiteral("lAvance"), (-s.Avance).toText()},
        {QStringLiteral("lCaution"), (-s.Caution).toText()},
        {QStringLiteral("lAPayer"), (s.HTNet + s.MontantTva + s.Timbre - s.Avance - s.Caution).toText()},
    };
}

} // namespace Rentals
