/*
 * Builds and edits the lines of a contract's invoice. Codes up to LastGeneratedCode belong to the
 * generated lines, which GenerateInvoiceLines rewrites from the rental amounts;
 * GenerateInvoiceForStoredRecord first takes those amounts from the stored record. Codes above it
 * belong to lines the clerk adds, and NextInvoiceLineCode hands them out from a fixed sequence.
 * ValidateInvoiceLine reads a line's typed fields and recomputes its total whenever quantity or
 * unit price is set.
 */
#include "invoicelines.h"

#include "core/numbertext.h"
#include "core/recordhelpers.h"
#include "pricing.h"
#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/rentalrecord.h"
#include "rentalrules.h"

#include <QSet>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace
{

// The code of the last generated line; user codes are those that compare above it in text order.
const QString LastGeneratedCode = QStringLiteral("03");

QString noNumberMessage()
{
    return QStringLiteral("Le contrat n'a pas de numéro : enregistrez-le d'abord !");
}

// "04" to "99", then "A0" to "Z9": ascending in text order, each the IncrementCode of the one before.
const QStringList &userCodes()
{
    // Each loop stops when IncrementCode comes back to its stop code, giving "04" to "99" (96
    // codes) followed by the letter codes, in text order.
    static const QStringList codes = [] {
        QStringList list;
        QString code = QStringLiteral("04");
        do {
            list << code;
            IncrementCode(&code);
        } while (code != QLatin1String("00"));
        code = QStringLiteral("A0");
        do {
            list << code;
            IncrementCode(&code);
        } while (code != QLatin1String("A0"));
        return list;
    }();
    return codes;
}

// Text that is not a number and a negative amount get different messages; zero is accepted.
std::optional<FieldError> readAmount(const QString &text, const char *field, Money *value)
{
    if (!NumberText::readAmount(text, value))
        return FieldError{QStringLiteral("Le champ doit être numérique !"), QLatin1String(field)};
    if (value->isNegative())
        return FieldError{QStringLiteral("Le champ est inférieure à zéro !"), QLatin1String(field)};
    return std::nullopt;
}

} // namespace

bool GenerateInvoiceLines(const QSqlDatabase &db, const QString &number, int nbDays, Money tarif, Money tva,
                          int kmSup, Money tarifKmSup, Money domage, QString *error)
{
    const QString num = number.trimmed();
    if (num.isEmpty()) {
        *error = noNumberMessage();
        return false;
    }
    // The last generated line always takes "03". With all three lines the codes are 01, 02, 03;
    // rental and damages give 01 and 03; the rental alone gives 03. Example: 3 days at 100.00
    // gives quantity 3 and a total of 300.00.
    const bool kmLine = kmSup > 0;
    const bool damagesLine = domage > Money();

    // A damages line has neither quantity nor unit price.
    const auto line = [](const QString &code, const QString &designation, Money quantity, Money unitPrice,
                         Money total, bool priced) {
        InvoiceLine l;
        l.code = code;
        l.designation = designation;
        l.quantity = quantity;
        l.unitPrice = unitPrice;
        l.total = total;
        l.hasQuantity = l.hasUnitPrice = priced;
        return l;
    };
    QVector<InvoiceLine> lines;
    lines.append(
        line(kmLine || damagesLine ? QStringLiteral("01") : LastGeneratedCode,
             QStringLiteral("LOCATION DE VOITURE ") + QString::number(nbDays) + QStringLiteral(" JOUR(S)"),
             Money::fromUnits(nbDays), tarif, tarif * nbDays, true));
    if (kmLine)
        lines.append(line(damagesLine ? QStringLiteral("02") : LastGeneratedCode,
                          QStringLiteral("KILOMETRES SUPPLEMENTAIRES "), Money::fromUnits(kmSup), tarifKmSup,
                          tarifKmSup * kmSup, true));
    if (damagesLine)
        lines.append(line(LastGeneratedCode, QStringLiteral("DOMMAGES"), Money(), Money(), domage, false));
    return Records::replaceInvoiceLinesUpTo(db, num, LastGeneratedCode, lines, tva, error);
}

// A missing client or car does not stop the invoice: the client name is left empty and the
// allowance is 0. *header is written only after the lines are saved.
bool GenerateInvoiceForStoredRecord(const QSqlDatabase &db, const QString &number, InvoiceHeader *header,
                                    QString *error)
{
    InvoiceHeader h;
    int nbDays = 0;
    qint64 kmSup = 0;
    Money tarif, tva, tarifKmSup, domage;
    {
        // The shared current car of the contract screen is left as it is.
        Records::RentalRecord record;
        bool found = false;
        if (!Records::loadRentalRecord(db, number, &record, &found, error))
            return false;
        if (!found) {
            *error = QStringLiteral("Le contrat n° ") + number + QStringLiteral(" est introuvable !");
            return false;
        }
        Records::ClientData client;
        bool clientFound = false;
        if (!Records::LoadClient(db, record.client, &client, &clientFound, error))
            return false;
        Records::CarData car;
        bool carFound = false;
        if (!Records::LoadCar(db, record.car, &car, &carFound, error))
            return false;
        h.number = record.number;
        h.date = record.date.isValid() ? record.date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        nbDays = ChargedDays(RentalDuration(record.dateD, record.timeD, record.dateF, record.timeF));
        tarif = record.amounts.Tarif;
        tva = record.amounts.Tva;
        tarifKmSup = record.amounts.TarifKmSup;
        domage = record.amounts.Domage;
        h.payment = PaymentModeText(record.paymentModeText);
        h.reference = record.reference;
        const qint16 allowance = carFound ? qint16(car.kmPerDay) : qint16(0);
        kmSup = ExcessKilometres(record.amounts.KmDp, record.amounts.KmAr, allowance, nbDays);
        h.client = clientFound ? client.name : QString();
    }
    // On failure the header stays as it was and *error holds the message.
    if (!GenerateInvoiceLines(db, h.number, nbDays, tarif, tva, int(kmSup), tarifKmSup, domage, error))
        return false;
    *header = h;
    return true;
}

// Text comparison: "04" and "A0" both sort after "03".
bool IsUserInvoiceLine(const QString &code)
{
    return code > LastGeneratedCode;
}

QString InvoiceFullMessage()
{
    return QStringLiteral("Cette facture a atteint le nombre maximum de lignes !");
}

// Example: stored codes 01, 02, 03, 04, 06 give a highest code of "06", so the search starts at
// "07". With only the generated lines, the highest code is "03" and the search starts at "04".
// Once "Z9" is used, the search starts past the end and falls back to the first free code from
// "04" on.
bool NextInvoiceLineCode(const QSqlDatabase &db, const QString &number, QString *code, QString *error)
{
    const QString num = number.trimmed();
    if (num.isEmpty()) {
        *error = noNumberMessage();
        return false;
    }
    QStringList stored;
    if (!Records::readInvoiceLineCodes(db, num, &stored, error))
        return false;
    QSet<QString> used;
    QString highest;
    for (const QString &c : std::as_const(stored)) {
        used.insert(c);
        if (c > highest)
            highest = c;
    }
    const QStringList &codes = userCodes();
    int start = 0;
    while (start < codes.size() && codes.at(start) <= highest)
        ++start;
    // Above the highest every code is free; past the last one, the first gap left by a deletion.
    for (int i = start; i < codes.size(); ++i)
        if (!used.contains(codes.at(i))) {
            *code = codes.at(i);
            return true;
        }
    // The wrap search covers the codes at or below the highest one, where deletions may have left
    // gaps.
    for (int i = 0; i < start; ++i)
        if (!used.contains(codes.at(i))) {
            *code = codes.at(i);
            return true;
        }
    *error = InvoiceFullMessage();
    return false;
}

// The number is trimmed once, so the saved line and the code search use the same number.
bool SaveNewUserInvoiceLine(const QSqlDatabase &db, const InvoiceLine &line, QString *code, QString *error)
{
    InvoiceLine row = line;
    row.number = line.number.trimmed();
    return SaveNewInvoiceLine(
        db, row,
        [&db, &row](QString *next, QString *message) {
            return NextInvoiceLineCode(db, row.number, next, message);
        },
        code, error);
}

// Taken through double and cut to two decimals by TruncDecimals; for example, 2 at 12.50 gives
// 25.00.
Money InvoiceLineTotal(Money quantity, Money unitPrice)
{
    return Money::fromDouble(TruncDecimals(2, quantity.toDouble() * unitPrice.toDouble()));
}

// Fields are checked in screen order and the first error stops the check. out may be null when
// only the check is wanted, and it is written only on success.
std::optional<FieldError> ValidateInvoiceLine(const InvoiceLineInput &in, InvoiceLineValues *out)
{
    InvoiceLineValues v;
    v.designation = in.designation.trimmed();
    if (v.designation.isEmpty())
        return FieldError{QStringLiteral("Le champ est manquant !"), QStringLiteral("edDesig")};
    if (auto e = readAmount(in.quantity, "edQte", &v.quantity))
        return e;
    if (auto e = readAmount(in.unitPrice, "edTarif", &v.unitPrice))
        return e;
    if (auto e = readAmount(in.tva, "edTva", &v.tva))
        return e;
    if (auto e = readAmount(in.total, "edTot", &v.total))
        return e;
    // The typed total is kept only when both quantity and unit price are zero; otherwise it is
    // replaced by their product.
    if (!v.quantity.isZero() || !v.unitPrice.isZero()) {
        // A total no amount field could hold would be printed as another number.
        if (std::fabs(v.quantity.toDouble() * v.unitPrice.toDouble()) > NumberText::MaxAmount.toDouble())
            return FieldError{QStringLiteral("Le total de la ligne est trop grand !"),
                              QStringLiteral("edQte")};
        v.total = InvoiceLineTotal(v.quantity, v.unitPrice);
        v.totalComputed = true;
    }
    if (out)
        *out = v;
    return std::nullopt;
}
