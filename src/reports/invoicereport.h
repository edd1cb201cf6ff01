#pragma once

#include "companyheader.h"
#include "core/money.h"
#include "document.h"

#include <QList>
#include <QSqlDatabase>

namespace Reports
{

struct InvoiceReportLine {
    QString designation;
    Money quantity;
    Money unitPrice;
    Money tva;
    Money total;
    bool hasQuantity = true; // NULL in the table prints empty
    bool hasUnitPrice = true;
};

// Everything the invoice prints, read before it is laid out.
struct InvoiceReport {
    QString recordKey;
    QString invoiceDate;
    QString paymentText;
    QString paymentRef;
    int workYear = 0;
    Money tvaRate;
    Money remise;
    QString mp = QStringLiteral("1");
    QString clientCode;
    QString clientName;
    QString clientAddress;
    QString wilaya = QStringLiteral("???");
    QString stampFormula;
    QList<InvoiceReportLine> lines;
};

struct InvoiceTotals {
    Money totalHT;
    Money remise;
    Money htNet;
    Money tva;
    Money stamp;
    Money totalAPayer;
    bool stampValid = true;
};

// Reads the contract, its lines in code order and its client. A number that matches
// nothing gives no lines, rate and discount 0 and no payment mode; false on an engine error.
bool readInvoiceReport(const QSqlDatabase &db, const QString &recordKey, InvoiceReport *out, QString *error);

// The totals of the lines up to count (all when -1): TVA cut to the cent, stamp duty only
// for cash ("0").
InvoiceTotals invoiceTotals(const InvoiceReport &invoice, int count = -1);

// The same totals from the lines' sum: what every figure adding up invoices must use, so it
// equals the sum of the printed invoices to the cent.
InvoiceTotals invoiceTotalsOf(Money totalHT, Money remise, Money tvaRate, const QString &mp,
                              const QString &stampFormula);

// "### ### ##0.00", empty for a quantity or rate that prints 0.00.
QString invoiceAmountText(Money amount);

// The invoice; *totals (when given) receives the last page's totals.
Document invoiceDocument(const InvoiceReport &invoice, const Company &company,
                         InvoiceTotals *totals = nullptr);

} // namespace Reports
