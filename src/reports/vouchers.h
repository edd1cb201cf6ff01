#pragma once

#include "companyheader.h"
#include "core/money.h"
#include "document.h"

#include <QSqlDatabase>

namespace Reports
{

// The reservation voucher's values, as printed; the defaults are those of a missing record.
struct ReservationVoucher {
    QString number = QStringLiteral("/");
    QString date;
    QString clientName = QStringLiteral("???");
    QString clientAddress = QStringLiteral("???");
    QString make;
    QString designation = QStringLiteral("????");
    QString chassis;
    QString plate = QStringLiteral("????");
    QString rate = QStringLiteral("0.00");
    QString advance = QStringLiteral("0.00");
    QString dateStart, dateEnd;
    QString timeStart = QStringLiteral("00:00 ");
    QString timeEnd = QStringLiteral("00:00 ");
};

// Reads the rental record of that number, its client and its car. A number that matches
// nothing gives the missing-record values; false only on an engine error.
bool readReservationVoucher(const QSqlDatabase &db, const QString &recordKey, ReservationVoucher *out,
                            QString *error);
Document reservationVoucherDocument(const ReservationVoucher &values, const Company &company);

// What the contract screen gives the payment voucher.
struct PaymentVoucher {
    QString number;
    QString clientName;
    QString duration;
    Money amountToPay;
    QString placeDate;
};

Document paymentVoucherDocument(const PaymentVoucher &values, const Company &company);

} // namespace Reports
