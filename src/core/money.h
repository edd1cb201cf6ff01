#pragma once

#include <QString>
#include <QtGlobal>

// Exact amount in Dinars with four implied decimals, stored as ten-thousandths.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(qint64 dinars) { return Money(dinars * Scale); }
    // Rounds to the nearest ten-thousandth, halves away from zero.
    static Money fromDouble(double dinars);
    // Accepts "12 345.60", "-1234.5", "12345,6", " 3 000.00 DA"; false for anything else.
    static bool parse(const QString &text, Money *out);
    static Money parseOrZero(const QString &text);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }

    // The "%m" text: two decimals (rounded), thousands grouped by a blank, leading minus.
    QString toText() const;
    // Plain text with two decimals and no grouping ("12345.60"), for numeric edits.
    QString toPlainText() const;

    Money operator+(Money o) const { return Money(m_raw + o.m_raw); }
    Money operator-(Money o) const { return Money(m_raw - o.m_raw); }
    Money operator-() const { return Money(-m_raw); }
    Money &operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    // Product rounded to four decimals, halves away from zero.
    Money operator*(qint64 factor) const { return Money(m_raw * factor); }
    Money multipliedBy(Money other) const;
    // Percentage of this amount (rate in percent), rounded to four decimals.
    Money percent(Money rate) const;

    bool operator==(Money o) const { return m_raw == o.m_raw; }
    bool operator!=(Money o) const { return m_raw != o.m_raw; }
    bool operator<(Money o) const { return m_raw < o.m_raw; }
    bool operator<=(Money o) const { return m_raw <= o.m_raw; }
    bool operator>(Money o) const { return m_raw > o.m_raw; }
    bool operator>=(Money o) const { return m_raw >= o.m_raw; }

private:
    constexpr explicit Money(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};
