#pragma once

#include <QDate>
#include <QString>

// What a clerk typed in a date field, read the way a French counter types dates:
//   "15/03/2024", "15-03-2024", "15.03.2024", "15 03 2024", "1/3/2024"  (day, month, year)
//   "15032024" (8 digits), "150324" (6 digits), "1503" (4 digits: this year)
//   "15/03" (this year)
// A two-digit year falls in the century that puts it at most 20 years after today's year:
// with today in 2026, "24" is 2024 and "85" is 1985. Years outside 1900..2099 are refused.
// An impossible day is refused, never moved to a nearby date.
struct TypedDate {
    enum class Status { Empty, Valid, Malformed, Impossible };
    Status status = Status::Empty;
    QDate date;      // set when Valid
    QString message; // French error text when Malformed or Impossible
};

TypedDate readTypedDate(const QString &text, const QDate &today);
