/*
 * Implements the fixed-point Money amount: parsing typed text, two-decimal display, and products
 * in 128-bit integers. Rounding goes through divideRounded, halves away from zero.
 */
#include "money.h"

#include <cmath>

namespace
{

// Rounds the magnitude by adding half the divisor before truncating, then restores the sign:
// 150/100 gives 2, -150/100 gives -2.
qint64 divideRounded(__int128 numerator, qint64 denominator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    __int128 n = numerator < 0 ? -numerator : numerator;
    const __int128 d = denominator < 0 ? -__int128(denominator) : __int128(denominator);
    __int128 q = (n + d / 2) / d;
    return qint64(negative ? -q : q);
}

// A blank goes before each digit that has a multiple of three digits after it: "12345" becomes "12
// 345".
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

} // namespace

Money Money::fromDouble(double dinars)
{
    return Money(qint64(std::llround(dinars * Scale)));
}

bool Money::parse(const QString &text, Money *out)
{
    QString t;
    // A comma becomes a point, and blanks and letters are dropped, so " 3 000,5 DA" reads as
    // "3000.5".
    for (QChar c : text.trimmed()) {
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))
            t += c;
        else if (c == QLatin1Char(','))
            t += QLatin1Char('.');
        else if (c.isSpace() || c == QChar(0x00A0) || c.isLetter())
            continue;
        else
            return false;
    }
    if (t.isEmpty())
        return false;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.contains(QLatin1Char('-')) || fraction.contains(QLatin1Char('-')) ||
        fraction.contains(QLatin1Char('.')))
        return false;
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    // Fifteen whole digits times Scale would overflow qint64.
    if (whole.size() > 14)
        return false;
    qint64 raw = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    // Beyond four decimals the value is rounded, halves away from zero.
    QString frac4 = fraction.left(4).leftJustified(4, QLatin1Char('0'));
    raw += frac4.toLongLong();
    // The fifth decimal rounds the magnitude before the sign is applied: "1.23456" gives 12345 +
    // 1.
    if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5'))
        raw += 1;
    if (out)
        *out = Money(negative ? -raw : raw);
    return true;
}

Money Money::parseOrZero(const QString &text)
{
    Money m;
    return parse(text, &m) ? m : Money();
}

QString Money::toText() const
{
    // Rounding to cents first lets the carry reach the whole part: raw 123456789 gives 1234568
    // cents, "12 345.68".
    const qint64 cents = divideRounded(m_raw, 100);
    const qint64 absCents = cents < 0 ? -cents : cents;
    QString text = groupThousands(QString::number(absCents / 100)) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + text : text;
}

QString Money::toPlainText() const
{
    const qint64 cents = divideRounded(m_raw, 100);
    const qint64 absCents = cents < 0 ? -cents : cents;
    QString text = QString::number(absCents / 100) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + text : text;
}

Money Money::multipliedBy(Money other) const
{
    // The 128-bit product cannot overflow before the division by Scale: 2.5 times 3 is 25000 *
    // 30000 / 10000 = 75000, that is 7.5.
    return Money(divideRounded(__int128(m_raw) * other.m_raw, Scale));
}

Money Money::percent(Money rate) const
{
    // Divides by Scale * 100 because the rate is a percent: 200 at 19 is 2000000 * 190000 /
    // 1000000 = 380000, that is 38.
    return Money(divideRounded(__int128(m_raw) * rate.m_raw, Scale * 100));
}
