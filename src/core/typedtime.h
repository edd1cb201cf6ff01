#pragma once

#include <QString>
#include <QTime>

// What a clerk typed in a time field: "8", "8h", "8h00", "8:00", "08:00", "8.00", "800", "0800"
// all give 08:00. Hours 0..23 and minutes 0..59; anything else is refused.
struct TypedTime {
    enum class Status { Empty, Valid, Malformed, Impossible };
    Status status = Status::Empty;
    QTime time;      // set when Valid
    QString message; // French error text when Malformed or Impossible
};

TypedTime readTypedTime(const QString &text);
