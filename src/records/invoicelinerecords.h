#pragma once

#include "core/money.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class MasterListModel;

// The lines of a contract's invoice (FFACT rows of its rental number).
struct InvoiceLine {
    QString number; // NUMCTR
    QString code;
    QString designation;
    Money quantity;
    Money unitPrice;
    Money tva; // rate in percent
    Money total;
    // A damages line stores neither quantity nor unit price (NULL): it reads as 0.
    bool hasQuantity = true;
    bool hasUnitPrice = true;
    // The row as loaded: what a save compares against.
    Records::LoadedRow loaded;
};

// A missing quantity or unit price (a damages line) reads as 0.
bool LoadInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, InvoiceLine *line,
                     bool *found, QString *error);
// Updates the line of that number and code (only while it holds what line->loaded holds, when
// loaded), or inserts it when there is none; only while its contract exists
// (deletedContractMessage() otherwise). line->loaded becomes the row as written.
bool SaveInvoiceLine(const QSqlDatabase &db, InvoiceLine *line, QString *error);
// A new line of line.number in a transaction of its own, under the code nextCode gives inside
// it (line.code ignored; a code another counter stores meanwhile is passed over for the
// next); *code is the code stored. Refused when the contract was deleted meanwhile.
bool SaveNewInvoiceLine(const QSqlDatabase &db, const InvoiceLine &line, const Records::CodeSource &nextCode,
                        QString *code, QString *error);
// The message of a line refused because its contract is gone.
QString deletedContractMessage();
bool DeleteInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, QString *error);
// Every line of the invoice, generated ones included.
bool DeleteInvoice(const QSqlDatabase &db, const QString &number, QString *error);

namespace Records
{

// The lines of the invoice in code order.
bool readInvoiceLines(const QSqlDatabase &db, const QString &number, QVector<InvoiceLine> *lines,
                      QString *error);
// The codes the invoice uses, in no particular order.
bool readInvoiceLineCodes(const QSqlDatabase &db, const QString &number, QStringList *codes, QString *error);
// In one transaction, deletes the lines of the number coded up to lastCode and inserts these
// (each with the number given here and the tva rate given here), while the contract exists.
// Nothing changes on failure.
bool replaceInvoiceLinesUpTo(const QSqlDatabase &db, const QString &number, const QString &lastCode,
                             const QVector<InvoiceLine> &lines, Money tva, QString *error);

// The lines of one invoice, every field, in code order.
void SetInvoiceLinesSource(MasterListModel *model, const QString &number);

} // namespace Records
