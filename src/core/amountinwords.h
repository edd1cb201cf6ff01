#pragma once

#include <QString>

// Words of one group of up to three decimal digits ("005", "250"); empty for 0 or a
// text that is not such a group. "Cent" never takes a plural; 100 gives "Cent " with its
// trailing blank.
QString HundredsInWords(const QString &group);

// The amount written out in French for invoices and vouchers: capitalised words, the
// cents as two digits followed by " Cts" (cut, never rounded), no sign. Zero gives an
// empty text. From a thousand million Dinars on, the whole part is written in digits.
QString AmountInWords(double amount);
