/*
 * Entry points that read one record, build its report with the current company, and store the
 * result in *doc. When the read fails, they return false with the reader's error and leave *doc
 * untouched.
 */
#include "reportjobs.h"

#include "companyheader.h"
#include "contractforms.h"
#include "core/sharedvalues.h"
#include "core/stampduty.h"
#include "invoicereport.h"
#include "records/rentalrecord.h"
#include "techsheet.h"
#include "vouchers.h"

namespace Reports
{

bool buildReservationVoucher(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error)
{
    ReservationVoucher v;
    if (!readReservationVoucher(db, recordKey, &v, error))
        return false;
    *doc = reservationVoucherDocument(v, Company::current());
    return true;
}

bool buildInvoice(const QSqlDatabase &db, const QString &recordKey, const QString &invoiceDate,
                  const QString &paymentText, const QString &paymentRef, Document *doc, QString *error,
                  QString *warning)
{
    // The warning is cleared first so a stale message never remains. It is set only when the stamp
    // duty came out invalid, and the invoice is still built and true returned.
    if (warning)
        warning->clear();
    InvoiceReport inv;
    inv.invoiceDate = invoiceDate;
    inv.paymentText = paymentText;
    inv.paymentRef = paymentRef;
    // These fields are set before readInvoiceReport because it starts from a copy of inv and keeps
    // them.
    inv.workYear = Shared::workYear();
    inv.stampFormula = CompanyParameters().Formule;
    if (!readInvoiceReport(db, recordKey, &inv, error))
        return false;
    InvoiceTotals totals;
    *doc = invoiceDocument(inv, Company::current(), &totals);
    if (!totals.stampValid && warning)
        *warning = InvalidStampDutyMessage();
    return true;
}

bool buildContractFront(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error)
{
    ContractFront f;
    // The city comes from the company parameters and is passed to the reader.
    if (!readContractFront(db, recordKey, CompanyParameters().Ville, &f, error))
        return false;
    *doc = contractFrontDocument(f, Company::current());
    return true;
}

bool buildBlankContract(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error)
{
    bool exists = false;
    // Only the query's success matters here: the blank form is built from the company alone,
    // whatever exists holds.
    if (!RentalRecordExists(db, recordKey, &exists, error))
        return false;
    *doc = blankContractDocument(Company::current());
    return true;
}

bool buildTechSheet(const QSqlDatabase &db, const QString &recordKey, const QString &inspection,
                    Document *doc, QString *error)
{
    TechSheet s;
    s.inspection = inspection;
    if (!readTechSheet(db, recordKey, &s, error))
        return false;
    *doc = techSheetDocument(s, Company::current());
    return true;
}

} // namespace Reports
