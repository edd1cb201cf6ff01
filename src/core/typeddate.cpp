/*
 * Turns a typed date into a TypedDate. The text is first cut into day, month and optional year
 * strings: an all-digit text is cut at fixed positions, and any other text is split at its
 * separators. The year is then widened to four digits and checked against 1900..2099, and QDate
 * finally judges the day and month. Each refusal carries its French message, and a blank text
 * gives the default Empty status.
 */
#include "typeddate.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{

// A four-digit year comes back as typed. A two-digit year goes into the century of today's year
// plus 20, then moves back 100 years if that lands more than 20 years ahead. With today in 2026
// the century is 2046/100*100 = 2000, so "24" gives 2024, while "85" gives 2085, which is past
// 2046, and so becomes 1985.
int fullYear(const QString &digits, const QDate &today)
{
    const int year = digits.toInt();
    if (digits.size() != 2)
        return year;
    const int century = (today.year() + 20) / 100 * 100;
    const int candidate = century + year;
    return candidate > today.year() + 20 ? candidate - 100 : candidate;
}

TypedDate malformed(const QString &text)
{
    TypedDate r;
    r.status = TypedDate::Status::Malformed;
    r.message = QStringLiteral("« %1 » n'est pas une date : tapez-la sous la forme jj/mm/aaaa !").arg(text);
    return r;
}

} // namespace

TypedDate readTypedDate(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};

    QString day, month, year;
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    if (digitsOnly.match(t).hasMatch()) {
        // Only 4, 6 or 8 digits are cut into two-digit day, two-digit month and the rest as year.
        // "1503" leaves the year empty, so today's year is used.
        if (t.size() != 4 && t.size() != 6 && t.size() != 8)
            return malformed(t);
        day = t.left(2);
        month = t.mid(2, 2);
        year = t.mid(4);
    } else {
        static const QRegularExpression separators(QStringLiteral("[/.\\-\\s]+"));
        // A run of slashes, dots, dashes or whitespace counts as one separator, so "15 - 03"
        // splits into two parts.
        const QStringList parts = t.split(separators);
        static const QRegularExpression dayOrMonth(QStringLiteral("^\\d{1,2}$"));
        static const QRegularExpression yearDigits(QStringLiteral("^(\\d{2}|\\d{4})$"));
        // Day and month need one or two digits, and a year, when given, needs two or four.
        if (parts.size() < 2 || parts.size() > 3 || !dayOrMonth.match(parts[0]).hasMatch() ||
            !dayOrMonth.match(parts[1]).hasMatch() ||
            (parts.size() == 3 && !yearDigits.match(parts[2]).hasMatch()))
            return malformed(t);
        day = parts[0];
        month = parts[1];
        if (parts.size() == 3)
            year = parts[2];
    }

    const int y = year.isEmpty() ? today.year() : fullYear(year, today);
    const int m = month.toInt();
    const int d = day.toInt();
    TypedDate r;
    // The range is checked before building the QDate, so "15/03/1850" gets a message about the
    // year instead of one about a missing date.
    if (y < 1900 || y > 2099) {
        r.status = TypedDate::Status::Impossible;
        r.message =
            QStringLiteral("L'année %1 est hors des limites (1900 à 2099) !").arg(y, 4, 10, QLatin1Char('0'));
        return r;
    }
    // QDate refuses 31/04, month 13 or a day of 00, so an impossible date is reported, not moved.
    const QDate date(y, m, d);
    if (!date.isValid()) {
        r.status = TypedDate::Status::Impossible;
        r.message = QStringLiteral("La date %1/%2/%3 n'existe pas !")
                        .arg(d, 2, 10, QLatin1Char('0'))
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .arg(y, 4, 10, QLatin1Char('0'));
        return r;
    }
    r.status = TypedDate::Status::Valid;
    r.date = date;
    return r;
}
