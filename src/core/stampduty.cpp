#include "stampduty.h"

#include "companyparams.h"
#include "prompt.h"
#include "recordhelpers.h"

#include <QStringList>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace
{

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
            if (i < 0)
                hundredths.prepend(QLatin1Char('1'));
        }
    }
    while (hundredths.size() > 1 && hundredths.at(0) == QLatin1Char('0'))
        hundredths.remove(0, 1);
    while (hundredths.size() < 3)
        hundredths.prepend(QLatin1Char('0'));
    QString result = hundredths.left(hundredths.size() - 2) + QLatin1Char('.') + hundredths.right(2);
    const bool zero = hundredths.count(QLatin1Char('0')) == hundredths.size();
    if (value < 0 && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

QString nameValue(const QString &name, Money ht, Money tva)
{
    Money value;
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

// Every step below works left to right in one pass over the text, which gives the same
// text as redoing the leftmost step again and again, in linear time on any input.
bool EvalFlat(const QString &flat, QString *result)
{
    const int n = flat.size();

    // Subtraction becomes the addition of a negative number. The walk goes from the
    // second-to-last character back to the second, so a "-" sees the "+" put in front of
    // the "-" on its right.
    QVector<bool> plusBefore(n, false);
    for (int i = n - 2; i >= 1; --i) {
        const QChar right = plusBefore.at(i + 1) ? QLatin1Char('+') : flat.at(i + 1);
        plusBefore[i] = flat.at(i) == QLatin1Char('-') && !isOperator(flat.at(i - 1)) && !isOperator(right);
    }

    // Operands between operators; operator k sits between operands k and k + 1.
    QStringList operands;
    QVector<QChar> operators;
    QString current;
    for (int i = 0; i < n; ++i) {
        if (plusBefore.at(i)) {
            operands << current;
            operators << QLatin1Char('+');
            current.clear();
        }
        const QChar c = flat.at(i);
        if (isOperator(c)) {
            operands << current;
            operators << c;
            current.clear();
        } else {
            current += c;
        }
    }
    operands << current;

    for (const QChar op : {QLatin1Char('*'), QLatin1Char('/'), QLatin1Char('+')}) {
        QStringList nextOperands{operands.first()};
        QVector<QChar> nextOperators;
        for (int k = 0; k < operators.size(); ++k) {
            if (operators.at(k) != op) {
                nextOperators << operators.at(k);
                nextOperands << operands.at(k + 1);
                continue;
            }
            double a = 0;
            double b = 0;
            if (!toNumber(nextOperands.last(), &a) || !toNumber(operands.at(k + 1), &b))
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
            nextOperands.last() = fixed2(value);
        }
        operands = nextOperands;
        operators = nextOperators;
    }

    const QString text = operands.first();
    // A "-" after the first character could never be reduced (a trailing "-").
    if (text.indexOf(QLatin1Char('-'), 1) >= 0)
        return false;
    *result = text;
    return true;
}

QString EvalFormula(const QString &formula, Money ht, Money tva)
{
    QString source = formula.toUpper();
    source.remove(QLatin1Char(' '));

    // Names, leftmost first. The scan also stops when the end of the replaced name, taken
    // in the new text, lies beyond that text's end: the rest then keeps its letters.
    QString text;
    for (int i = 0; i < source.size();) {
        if (!isNameLetter(source.at(i))) {
            text += source.at(i++);
            continue;
        }
        int end = i;
        while (end < source.size() && isNameLetter(source.at(end)))
            ++end;
        const int nameLength = end - i;
        const QString value = nameValue(source.mid(i, nameLength), ht, tva);
        text += value;
        const int remaining = source.size() - end;
        i = end;
        if (nameLength >= value.size() + remaining) {
            text += source.mid(end);
            break;
        }
    }

    // Parentheses, innermost first: the first ")" closes the last "(" before it; the
    // group's value (nothing when it fails) takes the place of both.
    QString reduced;
    QVector<int> opened;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            opened << reduced.size();
            reduced += c;
        } else if (c == QLatin1Char(')')) {
            if (opened.isEmpty()) {
                // A ")" before every "(" can never be reduced; without any "(" left the
                // groups are done and the rest stays as it is.
                if (text.indexOf(QLatin1Char('('), i) >= 0)
                    return Invalid;
                reduced += text.mid(i);
                break;
            }
            const int open = opened.takeLast();
            const QString group = reduced.mid(open + 1);
            reduced.truncate(open);
            QString value;
            if (!group.isEmpty() && EvalFlat(group, &value))
                reduced += value;
        } else {
            reduced += c;
        }
    }

    QString value;
    if (!EvalFlat(reduced, &value))
        return Invalid;
    return value;
}

StampDutyResult ComputeStampDuty(const QString &formula, Money ht, Money tva)
{
    StampDutyResult r;
    if (formula.trimmed().isEmpty())
        return r;
    const QString result = EvalFormula(formula, ht, tva);
    double value = 0;
    if (result == Invalid || !toNumber(result, &value)) {
        r.valid = false;
        return r;
    }
    const Money ceiling = Money::fromUnits(2500);
    if (value <= 0)
        return r;
    r.duty = value >= ceiling.toDouble() ? ceiling : Money::fromDouble(TruncDecimals(0, value));
    return r;
}

QString InvalidStampDutyMessage()
{
    return QStringLiteral("La formule de calcul du timbre est incorrecte ! ") + QLatin1Char('\n') +
           QStringLiteral("Veuillez la revoir SVP");
}

Money StampDuty(Money ht, Money tva)
{
    const StampDutyResult r = ComputeStampDuty(CompanyParameters().Formule, ht, tva);
    if (!r.valid)
        prompt().message(InvalidStampDutyMessage());
    return r.duty;
}
