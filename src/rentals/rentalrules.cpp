/*
 * Derives a rental's length in whole days and leftover hours from two calendar moments, the days
 * billed for that length, and the display text of a payment mode code.
 */
#include "rentalrules.h"

#include "core/sharedvalues.h"

namespace
{

constexpr qint64 MsPerHour = 3600 * 1000;
constexpr qint64 MsPerDay = 24 * MsPerHour;

} // namespace

QString RentalSpan::hoursText() const
{
    // Pads to two digits: 6 hours shows as "06".
    return QStringLiteral("%1").arg(hours, 2, 10, QLatin1Char('0'));
}

RentalSpan RentalDuration(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                          const QTime &endTime)
{
    // Integer milliseconds are the exact form of the day fraction rounded to the millisecond.
    const qint64 ms = startDate.daysTo(endDate) * MsPerDay +
                      (endTime.msecsSinceStartOfDay() - startTime.msecsSinceStartOfDay());
    RentalSpan span;
    if (ms <= 0)
        return span;
    // Example: 1 March 08:00 to 3 March 14:30 is 2 x 86 400 000 + 23 400 000 ms, which gives 2
    // days and 6 hours, the 30 minutes dropped.
    span.days = int(ms / MsPerDay);
    span.hours = int((ms % MsPerDay) / MsPerHour);
    return span;
}

RentalSpan RentalDuration(const QDateTime &start, const QDateTime &end)
{
    return RentalDuration(start.date(), start.time(), end.date(), end.time());
}

int ChargedDays(int days, int hours)
{
    // A span of 2 days and 6 hours bills 3 days only when Shared::HoursForExtraDay is 6 or less.
    return hours >= Shared::HoursForExtraDay ? days + 1 : days;
}

int ChargedDays(const RentalSpan &span)
{
    return ChargedDays(span.days, span.hours);
}

QString PaymentModeText(const QString &mode)
{
    if (mode == QLatin1String("0"))
        return QStringLiteral("Espèces");
    if (mode == QLatin1String("1"))
        return QStringLiteral("Chèque");
    if (mode == QLatin1String("2"))
        return QStringLiteral("Virement");
    return QStringLiteral("Terme");
}
