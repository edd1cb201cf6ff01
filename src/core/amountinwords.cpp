/*
 * Writes an amount in French words with the Dinar unit. shortestText turns the absolute value into
 * plain decimal digits, the whole part is split into millions, thousands and units groups of three
 * digits, and HundredsInWords spells each group from the NumberWords table, which covers 1 to 99.
 * The first two decimals become the cents, cut and never rounded. "Un" is dropped before Mille,
 * Million takes a plural above one, and " de Dinars" replaces " Dinars" when only millions are
 * present.
 */
#include "amountinwords.h"

#include "recordhelpers.h"

#include <QStringList>

#include <cmath>

namespace
{

// Index 0 is unused: groups of value 0 have no words.
const char *const NumberWords[100] = {
    "",
    "Un",
    "Deux",
    "Trois",
    "Quatre",
    "Cinq",
    "Six",
    "Sept",
    "Huit",
    "Neuf",
    "Dix",
    "Onze",
    "Douze",
    "Treize",
    "Quatorze",
    "Quinze",
    "Seize",
    "Dix Sept",
    "Dix Huit",
    "Dix Neuf",
    "Vingt",
    "Vingt et Un",
    "Vingt Deux",
    "Vingt Trois",
    "Vingt Quatre",
    "Vingt Cinq",
    "Vingt Six",
    "Vingt Sept",
    "Vingt Huit",
    "Vingt Neuf",
    "Trente",
    "Trente et Un",
    "Trente Deux",
    "Trente Trois",
    "Trente Quatre",
    "Trente Cinq",
    "Trente Six",
    "Trente Sept",
    "Trente Huit",
    "Trente Neuf",
    "Quarante",
    "Quarante et Un",
    "Quarante Deux",
    "Quarante Trois",
    "Quarante Quatre",
    "Quarante Cinq",
    "Quarante Six",
    "Quarante Sept",
    "Quarante Huit",
    "Quarante Neuf",
    "Cinquante",
    "Cinquante et Un",
    "Cinquante Deux",
    "Cinquante Trois",
    "Cinquante Quatre",
    "Cinquante Cinq",
    "Cinquante Six",
    "Cinquante Sept",
    "Cinquante Huit",
    "Cinquante Neuf",
    "Soixante",
    "Soixante et Un",
    "Soixante Deux",
    "Soixante Trois",
    "Soixante Quatre",
    "Soixante Cinq",
    "Soixante Six",
    "Soixante Sept",
    "Soixante Huit",
    "Soixante Neuf",
    "Soixante Dix",
    "Soixante et Onze",
    "Soixante Douze",
    "Soixante Treize",
    "Soixante Quatorze",
    "Soixante Quinze",
    "Soixante Seize",
    "Soixante Dix Sept",
    "Soixante Dix Huit",
    "Soixante Dix Neuf",
    "Quatre Vingt",
    "Quatre Vingt ET Un",
    "Quatre Vingt Deux",
    "Quatre Vingt Trois",
    "Quatre Vingt Quatre",
    "Quatre Vingt Cinq",
    "Quatre Vingt Six",
    "Quatre Vingt Sept",
    "Quatre Vingt Huit",
    "Quatre Vingt Neuf",
    "Quatre Vingt Dix",
    "Quatre Vingt et Onze",
    "Quatre Vingt Douze",
    "Quatre Vingt Treize",
    "Quatre Vingt Quatorze",
    "Quatre Vingt Quinze",
    "Quatre Vingt Seize",
    "Quatre Vingt Dix Sept",
    "Quatre Vingt Dix Huit",
    "Quatre Vingt Dix Neuf",
};

// n must lie in 0..99; callers only pass group values below 100 or the hundreds digit.
QString numberWord(int n)
{
    return QString::fromLatin1(NumberWords[n]);
}

// Gives -1 for an empty text, more than three characters or any non-digit, so "1000" and "1a" are
// refused while "000" gives 0.
int groupValue(const QString &group)
{
    if (group.isEmpty() || group.size() > 3)
        return -1;
    int value = 0;
    for (const QChar c : group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The shortest decimal text of a non-negative amount, never in exponent form.
QString shortestText(double value)
{
    // Fifteen significant digits keep, for example, 1234.5 as "1234.5"; 'g' switches to exponent
    // form only for very large or very small values.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('e')))
        return text;
    // Example: 1e15 has magnitude 15, so no decimals are asked for and the text is
    // "1000000000000000"; 1e-5 has magnitude -5, gets 19 decimals, and chopping zeros leaves
    // "0.00001".
    const int magnitude = int(std::floor(std::log10(value)));
    text = QString::number(value, 'f', qMax(0, 14 - magnitude));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

QString HundredsInWords(const QString &group)
{
    const int n = groupValue(group.trimmed());
    // A zero or malformed group has no words.
    if (n <= 0)
        return {};
    if (n < 100)
        return numberWord(n);
    const int hundreds = n / 100;
    const int rest = n % 100;
    // Example: "250" gives hundreds 2 and rest 50, so "Deux Cent Cinquante"; "100" gives "Cent "
    // with no rest.
    QString words = hundreds == 1 ? QStringLiteral("Cent ") : numberWord(hundreds) + QStringLiteral(" Cent ");
    if (rest != 0)
        words += numberWord(rest);
    return words;
}

QString AmountInWords(double amount)
{
    if (!std::isfinite(amount))
        return {};
    // The sign is dropped here, so -12 and 12 read the same.
    const QString text = shortestText(std::fabs(amount));

    QString whole = text;
    QString cents;
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = text.left(dot);
        // Taking two characters cuts rather than rounds: 12.345 gives cents "34", and 12.5 gives
        // "5", padded to "50".
        cents = text.mid(dot + 1, 2);
        if (cents.size() == 1)
            cents += QLatin1Char('0');
        cents += QStringLiteral(" Cts");
    }

    whole = whole.trimmed();
    QString words;
    bool belowMillions = false;
    // More than nine digits means a thousand million or more, which is written in digits.
    if (whole.size() > 9) {
        // Beyond the three groups: the digits themselves.
        words = whole;
        belowMillions = true;
    } else {
        // With the whole part padded to nine, 1234567 as "  1234567" splits into millions "1",
        // thousands "234" and units "567".
        const QString padded = PadLeft(whole, QStringLiteral(" "), 9);
        const QString millionsGroup = padded.mid(0, 3).trimmed();
        const QString thousandsGroup = padded.mid(3, 3).trimmed();
        const QString unitsGroup = padded.mid(6, 3).trimmed();

        QString units;
        if (groupValue(unitsGroup) > 0)
            units = HundredsInWords(unitsGroup).trimmed();

        QString thousands;
        if (groupValue(thousandsGroup) > 0) {
            const QString w = HundredsInWords(thousandsGroup).trimmed();
            // 1000 reads "Mille", not "Un Mille"; the leading blank disappears in the trim below.
            thousands = w.toUpper() == QLatin1String("UN") ? QStringLiteral(" Mille ")
                                                           : w + QStringLiteral(" Mille ");
        }

        QString millions;
        if (groupValue(millionsGroup) > 0) {
            const QString w = HundredsInWords(millionsGroup).trimmed();
            // 1000000 gives "Un Million" and 2000000 "Deux Millions".
            millions = w + (w.toUpper() == QLatin1String("UN") ? QStringLiteral(" Million ")
                                                               : QStringLiteral(" Millions "));
        }

        words = (millions + thousands + units).trimmed();
        // Example: 2000000 has only millions and ends in " de Dinars"; 2000001 has units and ends
        // in " Dinars".
        belowMillions = !thousands.isEmpty() || !units.isEmpty();
    }

    if (!words.isEmpty() && !cents.isEmpty())
        return words + (belowMillions ? QStringLiteral(" Dinars ") : QStringLiteral(" de Dinars ")) +
               QStringLiteral("et ") + cents;
    // Below one Dinar only the cents are left, so 0.5 gives "50 Cts".
    if (!cents.isEmpty())
        return cents;
    if (words.isEmpty())
        return {};
    return words + (belowMillions ? QStringLiteral(" Dinars") : QStringLiteral(" de Dinars"));
}
