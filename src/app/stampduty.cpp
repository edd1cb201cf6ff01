/*
 * Works out the stamp duty from the formula kept in the company parameters. EvalFormula
 * upper-cases the formula and drops its spaces, then writes the amount of each name (TTC, HT or
 * TVA) in its place. It then reduces parenthesised groups innermost first and hands the rest to
 * EvalFlat. EvalFlat evaluates by rewriting the text one operator at a time, and fixed2 writes
 * each result back as a two-decimal number. StampDuty reads the final text as a number: a formula
 * that cannot be reduced shows a message and gives zero, and a result at or above
 * Money::fromUnits(2500) gives that ceiling.
 */
#include "stampduty.h"

#include "companyparams.h"
#include "prompt.h"
#include "recordhelpers.h"

#include <cmath>
#include <cstdio>

namespace {

// EvalFormula returns this marker for a formula it cannot reduce, and StampDuty compares against
// it.
const QString Invalid = QStringLiteral("E");

bool isOperator(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('/');
}

bool isNameLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Decimal digits with at most one ".", optionally after a "-"; nothing else.
bool toNumber(const QString &text, double *value)
{
    // Accepts "12", "-3.5" and ".5". Refuses "", "-", ".", "1.2.3" and "+5", so an empty operand,
    // a stray sign or a leftover parenthesis fails the evaluation.
    int i = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('-'))
        ++i;
    int digits = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !dot)
            dot = true;
        else
            return false;
    }
    if (digits == 0)
        return false;
    bool ok = false;
    *value = text.toLatin1().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// "%10.2f", trimmed. The value is first taken to 15 significant digits so that a binary
// neighbour of a decimal half (150.495) rounds away from zero like its decimal text.
QString fixed2(double value)
{
    char buffer[64];
    // The format gives 15 significant digits. For 150.495 it writes "1.50495000000000e+02", so
    // digits has 15 characters, exponent is 2 and shift is -10. keep is then 5, so "15049" is
    // kept, and the next "5" rounds it to "15050", which gives "150.50".
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QString text = QString::fromLatin1(buffer);
    const int e = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = text.mid(e + 1).toInt();
    // value * 100 = digits * 10^(exponent - 12)
    const int shift = exponent - 12;
    QString hundredths;
    if (shift >= 0) {
        hundredths = digits + QString(shift, QLatin1Char('0'));
    } else {
        const int keep = digits.size() + shift;
        bool roundUp = false;
        if (keep >= 0) {
            hundredths = digits.left(keep);
            // keep is never past the last digit because shift is negative. For 0.005, keep is 0,
            // so hundredths starts empty, the first digit "5" rounds it up to "1", and the result
            // is "0.01". Below about 0.001, keep is negative and the result is "0.00".
            roundUp = digits.at(keep) >= QLatin1Char('5');
        }
        if (hundredths.isEmpty())
            hundredths = QStringLiteral("0");
        if (roundUp) {
            int i = hundredths.size() - 1;
            for (; i >= 0; --i) {
                if (hundredths.at(i) == QLatin1Char('9')) {
                    hundredths[i] = QLatin1Char('0');
                } else {
                    hundredths[i] = QChar(hundredths.at(i).unicode() + 1);
                    break;
                }
            }
            // A carry out of every digit adds a digit in front: "999" becomes "1000".
            if (i < 0)
                hundredths.prepend(QLatin1Char('1'));
        }
    }
    while (hundredths.size() > 1 && hundredths.at(0) == QLatin1Char('0'))
        hundredths.remove(0, 1);
    // Padding to three characters keeps a unit digit before the point: "5" becomes "005", which
    // gives "0.05".
    while (hundredths.size() < 3)
        hundredths.prepend(QLatin1Char('0'));
    QString result = hundredths.left(hundredths.size() - 2) + QLatin1Char('.') + hundredths.right(2);
    const bool zero = hundredths.count(QLatin1Char('0')) == hundredths.size();
    // The sign is added only when the written value is not all zeros, so -0.001 gives "0.00" and
    // not "-0.00".
    if (value < 0 && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

QString nameValue(const QString &name, Money ht, Money tva)
{
    Money value;
    // Any other run of capitals, such as "X", is written as a default-constructed Money rather
    // than refused.
    if (name == QLatin1String("TTC"))
        value = ht + tva;
    else if (name == QLatin1String("HT"))
        value = ht;
    else if (name == QLatin1String("TVA"))
        value = tva;
    // Exact money rounding to the hundredth, as "%10.2f" writes it.
    return value.toPlainText();
}

} // namespace

bool EvalFlat(const QString &flat, QString *result)
{
    QString text = flat;

    // Subtraction becomes the addition of a negative number.
    for (int i = text.size() - 2; i >= 1; --i) {
        if (text.at(i) == QLatin1Char('-') && !isOperator(text.at(i - 1)) && !isOperator(text.at(i + 1)))
            text.insert(i, QLatin1Char('+'));
    }

    // Every "*" is reduced before any "/", and both before "+". So "8/2*2" first gives "8/4.00"
    // and then "2.00", and "10+-3*2" gives "10+-6.00" and then "4.00".
    for (const QChar op : {QLatin1Char('*'), QLatin1Char('/'), QLatin1Char('+')}) {
        // Each step removes one operator and writes back a number without one.
        for (int at = text.indexOf(op); at >= 0; at = text.indexOf(op)) {
            int left = at;
            // "-" is not an operator, so it stays inside the operand as its sign. In "10+-3*2",
            // the left operand of "*" is "-3".
            while (left > 0 && !isOperator(text.at(left - 1)))
                --left;
            int right = at + 1;
            while (right < text.size() && !isOperator(text.at(right)))
                ++right;
            double a = 0;
            double b = 0;
            if (!toNumber(text.mid(left, at - left), &a) || !toNumber(text.mid(at + 1, right - at - 1), &b))
                return false;
            double value = 0;
            if (op == QLatin1Char('*')) {
                value = a * b;
            } else if (op == QLatin1Char('/')) {
                if (b == 0)
                    return false;
                value = a / b;
            } else {
                value = a + b;
            }
            if (!std::isfinite(value))
                return false;
            // The written result may start with "-". After another operator it is then read as a
            // sign: "1+2*-3" becomes "1+-6.00".
            text.replace(left, right - left, fixed2(value));
        }
    }

    // A "-" after the first character could never be reduced (a trailing "-").
    if (text.indexOf(QLatin1Char('-'), 1) >= 0)
        return false;
    *result = text;
    // A text without any operator comes back unchanged rather than through fixed2: "12" stays
    // "12".
    return true;
}

QString EvalFormula(const QString &formula, Money ht, Money tva)
{
    QString text = formula.toUpper();
    text.remove(QLatin1Char(' '));

    // Names, leftmost first; each pass removes one run of letters.
    for (;;) {
        int start = 0;
        while (start < text.size() && !isNameLetter(text.at(start)))
            ++start;
        if (start >= text.size())
            break;
        int end = start;
        while (end < text.size() && isNameLetter(text.at(end)))
            ++end;
        const QString name = text.mid(start, end - start);
        text.replace(start, end - start, nameValue(name, ht, tva));
        if (end >= text.size())
            break;
    }

    // Parentheses, innermost first; each pass removes at least the two parentheses.
    for (;;) {
        const int close = text.indexOf(QLatin1Char(')'));
        // An unmatched "(" stays in the text. EvalFlat may pass it through, as with "(2", and
        // StampDuty's number check then refuses it.
        if (close < 0 || !text.contains(QLatin1Char('(')))
            break;
        // The last "(" before the first ")" opens an innermost group. "((1+2)*3)" first becomes
        // "(3.00*3)" and then "9.00".
        const int open = text.lastIndexOf(QLatin1Char('('), close);
        if (open < 0)
            return Invalid; // a ")" before every "(" can never be reduced
        const QString group = text.mid(open + 1, close - open - 1);
        text.remove(open, close - open + 1);
        QString value;
        // A group that is empty or cannot be reduced is removed without a value, and its
        // neighbours then fail. "(1/0)+5" becomes "+5", whose empty left operand makes EvalFlat
        // fail, so the result is Invalid.
        if (!group.isEmpty() && EvalFlat(group, &value))
            text.insert(open, value);
    }

    QString value;
    if (!EvalFlat(text, &value))
        return Invalid;
    return value;
}

Money StampDuty(Money ht, Money tva)
{
    const QString formula = CompanyParameters().Formule;
    if (formula.trimmed().isEmpty())
        return Money();
    const QString result = EvalFormula(formula, ht, tva);
    double value = 0;
    // This catches both the Invalid marker and any text that is not a plain number, such as "(2".
    if (result == Invalid || !toNumber(result, &value)) {
        prompt().message(QStringLiteral("La formule de calcul du timbre est incorrecte ! ") + QLatin1Char('\n')
                         + QStringLiteral("Veuillez la revoir SVP"));
        return Money();
    }
    const Money ceiling = Money::fromUnits(2500);
    // A zero or negative result gives no stamp, and is not treated as an error.
    if (value <= 0)
        return Money();
    if (value >= ceiling.toDouble())
        return ceiling;
    return Money::fromDouble(TruncDecimals(0, value));
}
