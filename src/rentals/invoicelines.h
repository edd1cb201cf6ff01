#pragma once

#include "core/fielderror.h"
#include "core/money.h"
#include "records/invoicelinerecords.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The rules of a contract's invoice lines (stored through records/invoicelinerecords). Codes "01" to "03"
// are the generated lines; codes above "03" are the user's own lines, numbered within the
// contract and never touched by a generation.

// Replaces the contract's generated lines: the rental, the excess kilometres when kmSup is
// above 0 and the damages when domage is above 0 (with neither quantity nor unit price),
// the last of them always coded "03". The number is trimmed; an empty one is refused.
// One transaction: on failure nothing has changed and *error holds the message.
bool GenerateInvoiceLines(const QSqlDatabase &db, const QString &number, int nbDays, Money tarif, Money tva,
                          int kmSup, Money tarifKmSup, Money domage, QString *error);

// The header texts of the invoice-lines screen.
struct InvoiceHeader {
    QString number;
    QString date; // "dd/MM/yyyy"
    QString client;
    QString payment;
    QString reference;
};

// "Facture" of the contract list: generates the lines of the stored rental record from its
// own values (billed days of its period, excess kilometres over its car's allowance) and
// fills the header from the record. False with the message when the record is missing or
// the engine fails; nothing is written then.
bool GenerateInvoiceForStoredRecord(const QSqlDatabase &db, const QString &number, InvoiceHeader *header,
                                    QString *error);

// True for a user line: a code above "03" in text order.
bool IsUserInvoiceLine(const QString &code);

// Code of a new user line of the contract: the one after the contract's highest code, from
// "04" to "99", then "A0" to "Z9" (counted as IncrementCode counts); past "Z9", the first
// code of that sequence the contract does not use. False with the message to show when the
// contract has used every code, has no number, or the engine fails.
bool NextInvoiceLineCode(const QSqlDatabase &db, const QString &number, QString *code, QString *error);

// Saves a new user line of line.number: its code (line.code ignored) is taken inside the save
// as NextInvoiceLineCode gives it, a code another counter stores meanwhile passed over for
// the next. *code is the code stored; false with the message otherwise.
bool SaveNewUserInvoiceLine(const QSqlDatabase &db, const InvoiceLine &line, QString *code, QString *error);

// The message of a contract whose line codes are all used.
QString InvoiceFullMessage();

// Quantity times unit price, cut (never rounded) after two decimals: 2.5 x 333.33 = 833.32.
Money InvoiceLineTotal(Money quantity, Money unitPrice);

// The fields of the line dialog as typed.
struct InvoiceLineInput {
    QString designation;
    QString quantity;
    QString unitPrice;
    QString tva;
    QString total;
};

struct InvoiceLineValues {
    QString designation; // trimmed
    Money quantity;
    Money unitPrice;
    Money tva;
    Money total;
    // False for a flat line (quantity and unit price both 0): the typed total is kept.
    bool totalComputed = false;
};

// The checks of "Valider" in the dialog's order: designation, quantity, unit price, TVA
// rate, total (each amount numeric and not below zero), then the total of a line that has a
// quantity or a unit price. The error names the field (edDesig, edQte, edTarif, edTva, edTot).
std::optional<FieldError> ValidateInvoiceLine(const InvoiceLineInput &in, InvoiceLineValues *out = nullptr);
