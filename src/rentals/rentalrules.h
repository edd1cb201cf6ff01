#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Length of a rental: whole days and the leftover hours (0 to 23).
struct RentalSpan {
    int days = 0;
    int hours = 0;

    // The hours as the screens show them, "00" to "23".
    QString hoursText() const;
};

// Whole days between the two moments, cut towards zero, and the hour part of the
// leftover after it is rounded to the millisecond (minutes and seconds dropped). Moments
// are calendar dates plus times of day, without any time-zone shift. An end before the
// start gives 0 days and 0 hours: the saves refuse such a period.
RentalSpan RentalDuration(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                          const QTime &endTime);
RentalSpan RentalDuration(const QDateTime &start, const QDateTime &end);

// Billed days: one more when the leftover hours reach Shared::HoursForExtraDay.
int ChargedDays(int days, int hours);
int ChargedDays(const RentalSpan &span);

// Text of a payment mode ("0" "Espèces", "1" "Chèque", "2" "Virement", "3" "Terme");
// any other value reads as "Terme".
QString PaymentModeText(const QString &mode);
