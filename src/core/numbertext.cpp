/*
 * Reads number-field text strictly. split checks the layout and extracts the sign, whole digits
 * and decimals. readAmount and readCount then apply the exactness and range rules of money and
 * whole-number columns.
 */
#include "numbertext.h"

namespace NumberText
{

namespace
{

bool isBlank(QChar c)
{
    // Besides the plain space, no-break and narrow no-break spaces count as blanks, both for
    // grouping and for padding.
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The parts of a well-formed text: its sign, whole digits (grouping blanks dropped) and
// decimal digits.
struct Parts {
    bool negative = false;
    QString whole;
    QString fraction;
    bool hasMark = false;
};

bool split(const QString &text, Parts *parts)
{
    QString t = text;
    // Leading and trailing blanks go first, so the sign check below sees the minus at index 0.
    while (!t.isEmpty() && (isBlank(t.front()) || t.front().isSpace()))
        t.remove(0, 1);
    while (!t.isEmpty() && (isBlank(t.back()) || t.back().isSpace()))
        t.chop(1);
    Parts p;
    int i = 0;
    if (t.startsWith(QLatin1Char('-'))) {
        p.negative = true;
        ++i;
    }
    // Whole part: groups of digits separated by single blanks, every group after the first
    // exactly three digits long.
    int groupLength = 0;
    int groups = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isDigit(c)) {
            p.whole += c;
            ++groupLength;
        } else if (isBlank(c)) {
            // A blank must follow a digit, and only the first group may have any length: "12345
            // 678" passes, "4 50 0" fails.
            if (groupLength == 0 || (groups > 0 && groupLength != 3))
                return false;
            ++groups;
            groupLength = 0;
        } else {
            break;
        }
    }
    if (groups > 0 && groupLength != 3)
        return false;
    // "5." and ".5" both pass: the mark may lack digits on one side, but not on both.
    if (i < t.size() && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(','))) {
        p.hasMark = true;
        for (++i; i < t.size() && isDigit(t.at(i)); ++i)
            p.fraction += t.at(i);
    }
    if (i != t.size() || (p.whole.isEmpty() && p.fraction.isEmpty()))
        return false;
    *parts = p;
    return true;
}

// The whole digits without their leading zeros; empty for zero.
QString significant(const QString &digits)
{
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

} // namespace

bool readAmount(const QString &text, Money *amount)
{
    Parts p;
    if (!split(text, &p))
        return false;
    QString fraction = p.fraction;
    // Trailing zeros past the fourth decimal carry no value: "1.230000" keeps "2300", while
    // "1.23451" stays five digits and is refused.
    while (fraction.size() > 4 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const QString whole = significant(p.whole);
    // Eleven whole digits are already beyond the largest amount.
    if (fraction.size() > 4 || whole.size() > 10)
        return false;
    const qint64 raw =
        whole.toLongLong() * Money::Scale + fraction.leftJustified(4, QLatin1Char('0')).toLongLong();
    // Ten whole digits can still pass MaxAmount, so the raw value is checked too. The sign is
    // applied after this check, so the bound holds both ways.
    if (raw > MaxAmount.raw())
        return false;
    if (amount)
        *amount = Money::fromRaw(p.negative ? -raw : raw);
    return true;
}

bool readCount(const QString &text, qint64 min, qint64 max, qint64 *count)
{
    Parts p;
    if (!split(text, &p) || p.hasMark)
        return false;
    const QString whole = significant(p.whole);
    // Up to eighteen digits, toLongLong stays within qint64. An all-zero text leaves an empty
    // string, which reads as 0.
    if (whole.size() > 18)
        return false;
    const qint64 value = p.negative ? -whole.toLongLong() : whole.toLongLong();
    if (value < min || value > max)
        return false;
    if (count)
        *count = value;
    return true;
}

} // namespace NumberText
