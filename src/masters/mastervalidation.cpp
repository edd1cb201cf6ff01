/*
 * Checks the master screens' typed fields one rule at a time and stops at the first failure,
 * giving the message and the object name of the field concerned. Each validator reads the texts it
 * needs into values (dates, money, a count). It writes them to out only when every rule passed, so
 * a refused save leaves out untouched, and out may be null. A blank numeric text is read as zero.
 * An optional date may stay blank, and then it gives an invalid QDate.
 */
#include "mastervalidation.h"

#include "core/numbertext.h"
#include "masterdata.h"

namespace Masters
{

namespace
{

FieldError refuse(const QString &message, const char *field)
{
    return FieldError{message, QLatin1String(field)};
}

bool blank(const QString &text)
{
    // Spaces alone count as blank.
    return text.trimmed().isEmpty();
}

} // namespace

std::optional<FieldError> validateClient(const ClientInput &in, ClientValues *out)
{
    if (blank(in.name))
        return refuse(QStringLiteral("Le nom du Client est manquant !"), "edNom");
    // Wilaya and piece type come in as "something is selected", not as texts.
    if (!in.hasWilaya)
        return refuse(QStringLiteral("La wilaya est manquante !"), "cmbVille");
    if (!in.hasPieceType)
        return refuse(QStringLiteral("La type de piéce d'Identité est manquant !"), "cmbPiece");
    if (blank(in.numPiece))
        return refuse(QStringLiteral("La N° de la piéce d'Identité est manquant !"), "edNumPiece");
    // The issue date is required: a blank text fails the parse and is refused here.
    const QDate datePiece = ParseShortDate(in.datePiece);
    if (!datePiece.isValid())
        return refuse(QStringLiteral("La Date d'établissement de la piéce d'Identité est incorrecte !"),
                      "edDatePiece");
    if (blank(in.authority))
        return refuse(QStringLiteral("L'Autorité d'établieement de la piéce d'Identité est manquant !"),
                      "edAutorite");
    // Only the issue date is handed back; the caller uses the other fields as typed.
    if (out)
        out->datePiece = datePiece;
    return std::nullopt;
}

std::optional<FieldError> validateDriver(const DriverInput &in, DriverValues *out)
{
    if (blank(in.name))
        return refuse(QStringLiteral("Le nom du Client est manquant !"), "edNom");
    // The birth date and the permit date are required, so a blank text fails the parse like any
    // other bad text.
    const QDate birth = ParseShortDate(in.birthDate.trimmed());
    if (!birth.isValid())
        return refuse(QStringLiteral("La date de naissance du chauffeur est incorrecte !"), "edDN");
    if (blank(in.numPermis))
        return refuse(QStringLiteral("Le N° du permis de conduire est manquant !"), "edNumPiece");
    const QDate permis = ParseShortDate(in.datePermis);
    if (!permis.isValid())
        return refuse(QStringLiteral("La date du permis de conduire est incorrecte !"), "edDatePiece");
    if (blank(in.authorityPermis))
        return refuse(QStringLiteral("L'Autorité de délivrance du permis de conduire est manquante !"),
                      "edAutorite");
    const QDate psp = ParseShortDate(in.datePsp.trimmed());
    // The passport date is optional. A blank text passes and leaves psp invalid, and that invalid
    // date is what goes to out.
    if (!blank(in.datePsp) && !psp.isValid())
        return refuse(QStringLiteral("La date du passeport est incorrecte !"), "edDatePsp");
    if (out)
        *out = DriverValues{birth, permis, psp};
    return std::nullopt;
}

std::optional<FieldError> validateCar(const CarInput &in, CarValues *out)
{
    if (blank(in.designation))
        return refuse(QStringLiteral("La désignation du véhicule est manquante !"), "edDesig");
    if (blank(in.plate))
        return refuse(QStringLiteral("L'immatriculation du véhicule est manquante !"), "edImmat");
    Money rate;
    // A blank rate is read as 0.00 instead of being refused as unreadable.
    if (!NumberText::readAmount(blank(in.rate) ? QStringLiteral("0.00") : in.rate, &rate))
        return refuse(QStringLiteral("Le Tarif du véhicule est incorrect !"), "edTarif");
    // A blank allowance reads as 0. The bounds are the signed 16-bit range, so a negative
    // allowance within it passes, and int(km) below cannot lose digits.
    qint64 km = 0;
    // KM is a 16-bit field: a larger allowance would not read back as typed.
    if (!NumberText::readCount(blank(in.kmPerDay) ? QStringLiteral("0") : in.kmPerDay,
                               -NumberText::MaxInt16 - 1, NumberText::MaxInt16, &km))
        return refuse(QStringLiteral("Le kilométrage est incorrect !"), "edKmDay");
    const QDate start = ParseShortDate(in.policyStart);
    // Each policy date is optional and is checked on its own: a blank one passes, but a typed one
    // must parse.
    if (!blank(in.policyStart) && !start.isValid())
        return refuse(QStringLiteral("La date de début de la police d'assurance est invalide !"), "edDateD");
    const QDate end = ParseShortDate(in.policyEnd);
    if (!blank(in.policyEnd) && !end.isValid())
        return refuse(QStringLiteral("La date de fin de la police d'assurance est invalide !"), "edDateF");
    if (out)
        *out = CarValues{rate, int(km), start, end};
    return std::nullopt;
}

std::optional<FieldError> validateExpense(const ExpenseInput &in, ExpenseValues *out)
{
    if (blank(in.label))
        return refuse(QStringLiteral("La nature de la dépense est manquante !"), "edLibelle");
    Money amount;
    // A blank amount becomes 0.00, so it gets the "must be above zero" message below rather than
    // the unreadable-amount one.
    if (!NumberText::readAmount(blank(in.amount) ? QStringLiteral("0.00") : in.amount, &amount))
        return refuse(QStringLiteral("Le Montant de la dépense est incorrect !"), "edMontant");
    // Zero and negative amounts are both refused, because the amount must compare above a
    // default-built Money.
    if (amount <= Money())
        return refuse(QStringLiteral("Le Montant de la dépense doit être supérieur à zéro !"), "edMontant");
    if (out)
        out->amount = amount;
    return std::nullopt;
}

} // namespace Masters
