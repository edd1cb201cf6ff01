#pragma once

#include "availability.h"
#include "core/fielderror.h"
#include "core/money.h"
#include "pricing.h"
#include "records/rentalrecord.h"

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <optional>

// The rules of the contract screen; its row is read and written through records/rentalrecord.
namespace Rentals
{

// The amounts the contract screen works with, read by ValidateAmounts or loaded.
using ContractAmounts = Records::RentalAmounts;

// One rental record as the contract screen shows and saves it.
using Contract = Records::RentalRecord;

// The numeric fields' texts, as typed.
struct AmountTexts {
    QString kmDep, kmAr, kmSup, pxKmSup, tarif, tva, remise, avance, caution, domage;
};

// Reads the ten numeric fields in order into *amounts, each value stored as soon as it is
// read; the first that is not one number (NumberText) or out of its range stops with its
// message and field. Kilometres and the price of an extra kilometre count in whole units (cut
// towards zero); readings and the excess kilometres must fit their columns.
std::optional<FieldError> ValidateAmounts(const AmountTexts &texts, ContractAmounts *amounts);

// What "Valider" checks before the amounts.
struct ContractInput {
    QString ownNumber; // the number on screen
    QString client;
    QString driver1;
    QString car;
    RentalPeriod period;
};

// Client, first driver, car, period, then the car's availability against its reservations
// and its contracts. A database error comes back as the engine's message with no field.
std::optional<FieldError> checkContract(const QSqlDatabase &db, const ContractInput &in);

// The record of that number, by its number alone, whatever its year and state.
bool loadContract(const QSqlDatabase &db, const QString &number, Contract *contract, bool *found,
                  QString *error);

// Saves the record in state "C" in one transaction, found by its number alone (a new number
// from the rental sequence when it has none; an earlier year's record keeps its year). On
// success *number holds the number saved under. On failure nothing is written and *error
// holds the engine's message, or is empty when the code generator has shown its own.
bool saveContract(const QSqlDatabase &db, const Contract &contract, int workYear, QString *number,
                  QString *error, Records::LoadedRow *written = nullptr);

// The price of the contract from its amounts, period, payment mode and car allowance.
PriceStatement contractPrice(const Contract &contract, qint64 kmAllowance);

// The car label of the contract: designation and plate joined by " - ", at most 48 characters.
QString carLabel(const QString &designation, const QString &plate);

// The duration line of the payment voucher: "3 jours  et 00 heure".
QString voucherDurationText(const QString &days, const QString &hours);

// The texts of the statement's labels, by label name: "lNbDays", "lTarif", "lHT", "lKmSup",
// "lTotKmSup", "lDommage", "lHtBrut", "lRem", "lHTNet", "lTVA", "lTmb", "lTTC", "lAvance",
// "lCaution", "lAPayer". Discount, advance and deposit show as negative amounts.
QMap<QString, QString> statementTexts(const PriceStatement &statement);

} // namespace Rentals
