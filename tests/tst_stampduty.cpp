/*
 * Checks the stamp duty worked out from a text formula over HT, TVA and TTC at four levels:
 * StampDuty reads the formula from the company parameters and shows a message when it is invalid,
 * ComputeStampDuty returns validity and duty and shows nothing, EvalFormula turns a formula into a
 * number text or "E", and EvalFlat evaluates one expression without parentheses. The data rows pin
 * rounding, the cap, case, blanks and the failing forms. The helpers in the anonymous namespace
 * apply the same rules by literal rewriting of the text, and random texts must give the same
 * result both ways. PromptRecorder catches every message shown, so each test asserts on what the
 * clerk would see.
 */
#include "core/companyparams.h"
#include "core/stampduty.h"

#include "promptrecorder.h"

#include <QRandomGenerator>
#include <QtTest>

namespace
{

// The recorded entry for an invalid formula, kind then text; computeShowsNothing checks that
// InvalidStampDutyMessage gives the same words.
const QString InvalidMessage =
    QStringLiteral("message: La formule de calcul du timbre est incorrecte ! \nVeuillez la revoir SVP");

// Amounts in the rows are dinars as double; every one goes through Money::fromDouble before
// reaching the code under test.
Money units(double dinars)
{
    return Money::fromDouble(dinars);
}

// '-' is left out: it is either a sign kept inside an operand or turned into "+-" first.
bool isOperator(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('/');
}

// The rules done literally on the text, one rewrite at a time, as the oracle of the
// one-pass evaluator. A single operation "a*b" is left to EvalFlat itself.
bool literalEvalFlat(QString text, QString *result)
{
    // From the right, a '-' between two characters that are not operators gets a '+' before it:
    // "10-2-3" becomes "10+-2+-3", so subtraction is addition of negatives. The range skips the
    // first and last character, so a leading sign or a trailing minus stays as it is, and an
    // insertion at i never moves the lower positions still to visit.
    for (int i = text.size() - 2; i >= 1; --i)
        if (text.at(i) == QLatin1Char('-') && !isOperator(text.at(i - 1)) && !isOperator(text.at(i + 1)))
            text.insert(i, QLatin1Char('+'));
    // All stars before any slash, and both before plus: "8/2*2" first turns 2*2 into 4, then 8/4
    // gives 2, as the "star before slash" row expects.
    for (const QChar op : {QLatin1Char('*'), QLatin1Char('/'), QLatin1Char('+')}) {
        // Each pass takes the leftmost remaining operator of this kind, widens to its two operands
        // and puts the value of that single operation in their place.
        for (int at = text.indexOf(op); at >= 0; at = text.indexOf(op)) {
            int left = at;
            // The operand runs left to the nearest operator or the start; a '-' is not an
            // operator, so "-2" stays whole.
            while (left > 0 && !isOperator(text.at(left - 1)))
                --left;
            int right = at + 1;
            while (right < text.size() && !isOperator(text.at(right)))
                ++right;
            QString value;
            // A failure of one operation, such as a division by zero, fails the whole text.
            if (!EvalFlat(text.mid(left, right - left), &value))
                return false;
            text.replace(left, right - left, value);
        }
    }
    // A '-' still present after the first character could not be folded into an operation: "5-"
    // ends here as a failure.
    if (text.indexOf(QLatin1Char('-'), 1) >= 0)
        return false;
    *result = text;
    return true;
}

// Upper-cases, drops blanks, replaces each run of letters by its value, folds innermost groups and
// evaluates what is left.
QString literalEvalFormula(const QString &formula, Money ht, Money tva)
{
    QString text = formula.toUpper();
    text.remove(QLatin1Char(' '));
    // Each round finds the first run of A to Z and writes its value in its place with
    // Money::toPlainText; TTC is HT plus TVA and any other name is zero, so "1E2" becomes "10.002"
    // as its row expects.
    for (;;) {
        int start = 0;
        while (start < text.size() &&
               !(text.at(start) >= QLatin1Char('A') && text.at(start) <= QLatin1Char('Z')))
            ++start;
        if (start >= text.size())
            break;
        int end = start;
        while (end < text.size() && text.at(end) >= QLatin1Char('A') && text.at(end) <= QLatin1Char('Z'))
            ++end;
        const QString name = text.mid(start, end - start);
        const Money value = name == QLatin1String("TTC")   ? ht + tva
                            : name == QLatin1String("HT")  ? ht
                            : name == QLatin1String("TVA") ? tva
                                                           : Money();
        text.replace(start, end - start, value.toPlainText());
        if (end >= text.size())
            break;
    }
    // Each round takes the first ')' and the nearest '(' before it, so the group is an innermost
    // one; group and brackets are removed, and its value goes back only if it is non-empty and
    // evaluates: "(1/0)5" and "()5" both leave "5".
    for (;;) {
        const int close = text.indexOf(QLatin1Char(')'));
        if (close < 0 || !text.contains(QLatin1Char('(')))
            break;
        // A ')' with no '(' before it, while a '(' comes later, fails at once: ")TTC(" gives "E".
        const int open = text.lastIndexOf(QLatin1Char('('), close);
        if (open < 0)
            return QStringLiteral("E");
        const QString group = text.mid(open + 1, close - open - 1);
        text.remove(open, close - open + 1);
        QString value;
        if (!group.isEmpty() && literalEvalFlat(group, &value))
            text.insert(open, value);
    }
    QString value;
    // "E" is the failure text EvalFormula must also return.
    return literalEvalFlat(text, &value) ? value : QStringLiteral("E");
}

} // namespace

class TestStampDuty : public QObject
{
    Q_OBJECT
private slots:
    // What is written through CompanyParameters() is read back by later calls, so each row's
    // formula is cleared to stay out of the next test.
    void cleanup() { CompanyParameters().Formule.clear(); }

    // Worked rows: (10000 + 1700) * 0.01 = 117; (299 + 50.83) * 0.01 = 3.4983 is cut to 3; (300000
    // + 51000) * 0.01 = 3510 stops at the cap of 2500; 5 - 10 = -5 is raised to 0. Invalid rows
    // give 0 with the message shown once.
    void stampDuty_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("ht");
        QTest::addColumn<double>("tva");
        QTest::addColumn<double>("duty");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("one per cent") << "TTC * 0.01" << 10000.0 << 1700.0 << 117.0 << false;
        QTest::newRow("one per cent large") << "TTC * 0.01" << 200000.0 << 34000.0 << 2340.0 << false;
        QTest::newRow("cut to whole dinars") << "TTC * 0.01" << 299.0 << 50.83 << 3.0 << false;
        QTest::newRow("capped") << "TTC * 0.01" << 300000.0 << 51000.0 << 2500.0 << false;
        QTest::newRow("exactly the cap") << "TTC*0.01" << 250000.0 << 0.0 << 2500.0 << false;
        QTest::newRow("zero formula") << "0" << 10000.0 << 1700.0 << 0.0 << false;
        QTest::newRow("empty formula") << "" << 10000.0 << 1700.0 << 0.0 << false;
        QTest::newRow("blank formula") << "   " << 10000.0 << 1700.0 << 0.0 << false;
        QTest::newRow("tva") << "TVA" << 1000.0 << 170.0 << 170.0 << false;
        QTest::newRow("lower case") << "ttc*0.01" << 10000.0 << 1700.0 << 117.0 << false;
        QTest::newRow("parenthesised sum") << "(HT+TVA)*0.01" << 10000.0 << 1700.0 << 117.0 << false;
        QTest::newRow("subtractions") << "10-2-3" << 0.0 << 0.0 << 5.0 << false;
        QTest::newRow("times then minus") << "2*3-1" << 0.0 << 0.0 << 5.0 << false;
        QTest::newRow("leading negative") << "-5+TTC" << 10.0 << 0.0 << 5.0 << false;
        QTest::newRow("negative raised to 0") << "5-TTC" << 10.0 << 0.0 << 0.0 << false;
        QTest::newRow("star before slash") << "8/2*2" << 0.0 << 0.0 << 2.0 << false;
        QTest::newRow("unknown name is 0") << "ABC+5" << 0.0 << 0.0 << 5.0 << false;
        QTest::newRow("decimal comma") << "TTC*0,01" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("division by zero") << "TTC/0" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("percent sign") << "TTC*1%" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("operator alone on one side") << "*5" << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("trailing minus") << "TTC-" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("closing before opening") << ")TTC(" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("only a failing group") << "(1/0)" << 10000.0 << 1700.0 << 0.0 << true;
        QTest::newRow("failing group dropped") << "(1/0)5" << 0.0 << 0.0 << 5.0 << false;
        QTest::newRow("unclosed parenthesis") << "(5" << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("two dots") << "1.2.3" << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("whole number without decimals") << "100" << 0.0 << 0.0 << 100.0 << false;
    }
    void stampDuty()
    {
        QFETCH(QString, formula);
        QFETCH(double, ht);
        QFETCH(double, tva);
        QFETCH(double, duty);
        QFETCH(bool, invalid);
        // The recorder exists before the duty is worked out, so it catches what StampDuty shows.
        PromptRecorder recorder;
        CompanyParameters().Formule = formula;
        QCOMPARE(StampDuty(units(ht), units(tva)), units(duty));
        // Exactly one message for an invalid formula and none otherwise, blank and empty formulas
        // included.
        QCOMPARE(recorder.entries(), invalid ? QStringList{InvalidMessage} : QStringList());
    }

    // The calculation itself shows nothing: an invalid formula is a result, the same
    // duty as the reporting form gives.
    void computeShowsNothing_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("duty");
        QTest::newRow("valid") << "TTC * 0.01" << true << 117.0;
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("division by zero") << "TTC/0" << false << 0.0;
        QTest::newRow("unclosed") << "(5" << false << 0.0;
    }
    // The same amounts in every row, 10000 and 1700, so the valid one-per-cent formula gives 117.
    void computeShowsNothing()
    {
        QFETCH(QString, formula);
        QFETCH(bool, valid);
        QFETCH(double, duty);
        PromptRecorder recorder;
        const StampDutyResult r = ComputeStampDuty(formula, units(10000), units(1700));
        QCOMPARE(r.valid, valid);
        QCOMPARE(r.duty, units(duty));
        QVERIFY(recorder.entries().isEmpty());
        // The text a form would show is the very one StampDuty's recorded entry carries, apart
        // from the "message: " kind.
        QCOMPARE(QStringLiteral("message: ") + InvalidStampDutyMessage(), InvalidMessage);
    }

    // Each operation is rounded to two decimals before the next: "TTC*1.5/1" with 100.33 gives
    // 150.495, rounded half away from zero to 150.50 before dividing. A name is written with two
    // decimals, and digits glued to it make one number: "2TTC" is "2" followed by "11700.00". A
    // seven-letter name fails while a six-letter one counts as zero.
    void evalFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("ht");
        QTest::addColumn<double>("tva");
        QTest::addColumn<QString>("result");
        QTest::newRow("zero unchanged") << "0" << 0.0 << 0.0 << "0";
        QTest::newRow("hundred unchanged") << "100" << 0.0 << 0.0 << "100";
        QTest::newRow("name written with two decimals") << "TTC" << 10000.0 << 1700.0 << "11700.00";
        QTest::newRow("negative name value") << "HT" << -12.5 << 0.0 << "-12.50";
        QTest::newRow("intermediate rounded") << "TTC*1.5/100" << 100.0 << 0.0 << "1.50";
        QTest::newRow("same either order") << "TTC/100*1" << 11700.0 << 0.0 << "117.00";
        QTest::newRow("intermediate half away") << "TTC*1.5/1" << 100.33 << 0.0 << "150.50";
        QTest::newRow("exponent is a name") << "1E2" << 0.0 << 0.0 << "10.002";
        QTest::newRow("glued name and digits") << "2TTC" << 10000.0 << 1700.0 << "211700.00";
        QTest::newRow("nested") << "((2+3)*(1+1))" << 0.0 << 0.0 << "10.00";
        QTest::newRow("empty group") << "()5" << 0.0 << 0.0 << "5";
        QTest::newRow("negative operand after star") << "2*-3" << 0.0 << 0.0 << "-6.00";
        QTest::newRow("blanks ignored") << " 1 + 2 " << 0.0 << 0.0 << "3.00";
        QTest::newRow("negative result") << "5-TTC" << 10.0 << 0.0 << "-5.00";
        QTest::newRow("division by zero") << "TTC/0" << 1.0 << 0.0 << "E";
        QTest::newRow("double minus") << "5--3" << 0.0 << 0.0 << "E";
        QTest::newRow("long name stops the name scan") << "ABCDEFG+HT" << 5.0 << 0.0 << "E";
        QTest::newRow("shorter name goes on") << "ABCDEF+HT" << 5.0 << 0.0 << "5.00";
    }
    void evalFormula()
    {
        QFETCH(QString, formula);
        QFETCH(double, ht);
        QFETCH(double, tva);
        QFETCH(QString, result);
        QCOMPARE(EvalFormula(formula, units(ht), units(tva)), result);
    }

    // Star before plus: "2+3*4" is 2 + 12. Rounding is decimal and half away from zero: 10/3 gives
    // 3.33, -1/8 = -0.125 gives -0.13, and 1.005 gives 1.01 although its nearest double lies below
    // it; a negative that rounds to zero is written "0.00", never "-0.00".
    void evalFlat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("no operator") << "12.345" << true << "12.345";
        QTest::newRow("leading minus only") << "-7" << true << "-7";
        QTest::newRow("precedence") << "2+3*4" << true << "14.00";
        QTest::newRow("subtraction chain") << "10-2-3" << true << "5.00";
        QTest::newRow("division rounds") << "10/3" << true << "3.33";
        QTest::newRow("rounds away from zero") << "-1/8" << true << "-0.13";
        QTest::newRow("decimal half of a binary neighbour") << "1.005*1" << true << "1.01";
        QTest::newRow("carry into the units") << "99.995*1" << true << "100.00";
        QTest::newRow("tiny negative is zero") << "-0.004*1" << true << "0.00";
        QTest::newRow("half a cent") << "0.005*1" << true << "0.01";
        QTest::newRow("large") << "1000000000000*1000" << true << "1000000000000000.00";
        QTest::newRow("negative sum") << "-2.5+1" << true << "-1.50";
        QTest::newRow("empty operand") << "5+" << false << "";
        QTest::newRow("not a number") << "5+a" << false << "";
        QTest::newRow("trailing minus") << "5-" << false << "";
        QTest::newRow("division by zero") << "1/0.00" << false << "";
        // Four hundred nines times 2, which the overflow row expects to be refused.
        QTest::newRow("overflow") << QString(400, QLatin1Char('9')) + "*2" << false << "";
    }
    void evalFlat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QString value;
        QCOMPARE(EvalFlat(text, &value), ok);
        // On failure only the returned flag is checked; what is left in value is not.
        if (ok)
            QCOMPARE(value, result);
    }

    // The one-pass evaluator gives what the literal rewriting gives, on any text.
    void sameAsLiteralRewriting()
    {
        // Some characters appear twice to come up more often; lower case, comma, percent and
        // unknown letters make invalid texts frequent. Seed 7 gives the same 30000 texts on every
        // run, so a failing one can be found again.
        const QString alphabet = QStringLiteral("0123456789..--**//++(()) TTCHVAXYZtvah,%");
        QRandomGenerator random(7);
        for (int i = 0; i < 30000; ++i) {
            QString text;
            const int length = random.bounded(0, 30);
            for (int j = 0; j < length; ++j)
                text += alphabet.at(random.bounded(alphabet.size()));
            // For every third text HT is any raw value in the range, negative ones included,
            // otherwise a multiple of 100 raw; TVA is always a multiple of 100 raw and never
            // negative.
            const Money ht =
                Money::fromRaw(qint64(random.bounded(-2000000, 20000000)) * (i % 3 == 0 ? 1 : 100));
            const Money tva = Money::fromRaw(qint64(random.bounded(0, 4000000)) * 100);
            QCOMPARE(EvalFormula(text, ht, tva), literalEvalFormula(text, ht, tva));
        }
    }

    // Any text of the formula alphabet must come back, as a number or as "E".
    void randomFormulasReturn()
    {
        const QString alphabet = QStringLiteral("0123456789.TtcHVAxz*/+-()  ,%");
        // A number is an optional minus and digits with an optional dot and decimals, or a dot
        // followed by digits.
        const QRegularExpression numberText(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
        QRandomGenerator random(20261212);
        for (int i = 0; i < 20000; ++i) {
            QString text;
            // The upper bound is excluded, so every tenth text has up to 79 characters and the
            // others up to 23.
            const int length = random.bounded(0, i % 10 == 0 ? 80 : 24);
            for (int j = 0; j < length; ++j)
                text += alphabet.at(random.bounded(alphabet.size()));
            const QString result = EvalFormula(text, units(11700), units(1989));
            // The recorder is made after EvalFormula and before StampDuty, so it holds StampDuty's
            // messages only.
            PromptRecorder recorder;
            CompanyParameters().Formule = text;
            const Money duty = StampDuty(units(11700), units(1989));
            // A blank formula or a number result shows nothing; any other result shows the one
            // invalid message and gives a duty of 0.
            if (text.trimmed().isEmpty() || numberText.match(result).hasMatch()) {
                QVERIFY2(recorder.entries().isEmpty(), qPrintable(text + " -> " + result));
            } else {
                QVERIFY2(recorder.entries() == QStringList{InvalidMessage},
                         qPrintable(text + " -> " + result));
                QCOMPARE(duty, Money());
            }
            // Whatever the text, the duty stays between 0 and the cap of 2500 and is whole dinars:
            // its raw value is a multiple of Money::Scale.
            QVERIFY2(duty >= Money() && duty <= Money::fromUnits(2500), qPrintable(text));
            QVERIFY2(duty.raw() % Money::Scale == 0, qPrintable(text));
        }
        // 5000 nested groups around "1+2", and "1+" repeated 50000 times then "1", check depth and
        // length: 3.00 and 50001.00.
        const QString huge =
            QString(5000, QLatin1Char('(')) + QStringLiteral("1+2") + QString(5000, QLatin1Char(')'));
        QCOMPARE(EvalFormula(huge, Money(), Money()), QStringLiteral("3.00"));
        QCOMPARE(EvalFormula(QStringLiteral("1+").repeated(50000) + QStringLiteral("1"), Money(), Money()),
                 QStringLiteral("50001.00"));
    }
};

// QTEST_GUILESS_MAIN makes a main with a core application only, as nothing here needs widgets.
QTEST_GUILESS_MAIN(TestStampDuty)
#include "tst_stampduty.moc"
