#pragma once

#include "document.h"

#include <QSqlDatabase>

// Each document read from the tables and the company parameters in memory, ready for the
// preview; false with the engine's message when a query fails.
namespace Reports
{

bool buildReservationVoucher(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error);
// An invalid stamp formula gives a 0 stamp duty and its message in *warning (when given),
// for the caller to tell the user; nothing is shown here.
bool buildInvoice(const QSqlDatabase &db, const QString &recordKey, const QString &invoiceDate,
                  const QString &paymentText, const QString &paymentRef, Document *doc, QString *error,
                  QString *warning = nullptr);
bool buildContractFront(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error);
// The blank form checks the record key only.
bool buildBlankContract(const QSqlDatabase &db, const QString &recordKey, Document *doc, QString *error);
bool buildTechSheet(const QSqlDatabase &db, const QString &recordKey, const QString &inspection,
                    Document *doc, QString *error);

} // namespace Reports
