#pragma once

#include "money.h"

#include <QString>
#include <QtGlobal>

// A number field's text read as the one number it shows, or refused. A well-formed text is
// digits with an optional leading minus, whole digits grouped by single blanks in threes
// ("4 500.00") or not grouped at all, and at most one decimal mark, a point or a comma;
// blanks around it do not count. Anything else ("1e12", "1O0", "1,2,3", "DA") is refused
// rather than read as some other number, and so is an empty text: each field decides what
// its empty text means before reading it.
namespace NumberText
{

// The largest amount a money field takes.
inline constexpr Money MaxAmount = Money::fromRaw(99999999999900);

// The bounds of the whole-number columns.
inline constexpr qint64 MaxInt16 = 32767;
inline constexpr qint64 MaxInt32 = 2147483647;

// An amount, exact to the four decimals money keeps; refused beyond them and beyond
// MaxAmount either way.
bool readAmount(const QString &text, Money *amount);

// A whole number within [min, max]; a decimal part, even ".00", is refused.
bool readCount(const QString &text, qint64 min, qint64 max, qint64 *count);

} // namespace NumberText
