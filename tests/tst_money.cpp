/*
 * Pins down the fixed-point Money type and the NumberText field readers. A raw value holds four
 * decimals, so raw 123456000 is 12 345.60, and toText() shows two decimals with thousands grouped
 * by blanks. Money::parse is lenient: it takes a unit, a comma as the mark and extra decimals,
 * which it rounds. NumberText::readAmount accepts only one well-formed number within a bounded
 * range, and readCount only an integer between the limits it is given; both leave their output
 * untouched when they refuse. The last two tests check round trips through text and exact
 * arithmetic.
 */
#include "core/money.h"
#include "core/numbertext.h"

#include <QtTest>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("grouped") << qint64(123456000) << "12 345.60";
        QTest::newRow("millions") << qint64(12345678900000) << "1 234 567 890.00";
        QTest::newRow("negative") << qint64(-12345000) << "-1 234.50";
        // Raw -50 is -0.005; the half rounds away from zero and gives -0.01, not -0.00.
        QTest::newRow("small negative") << qint64(-50) << "-0.01";
        // Raw 12350 is 1.2350, exactly a half at the third decimal, so it rounds up to 1.24; raw
        // 12349 rounds down to 1.23.
        QTest::newRow("rounds half up") << qint64(12350) << "1.24";
        QTest::newRow("rounds down") << qint64(12349) << "1.23";
        QTest::newRow("hundred") << qint64(1000000) << "100.00";
        QTest::newRow("thousand") << qint64(10000000) << "1 000.00";
    }
    void text()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(Money::fromRaw(raw).toText(), text);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("grouped") << "12 345.60" << true << qint64(123456000);
        QTest::newRow("negative") << "-1234.5" << true << qint64(-12345000);
        // A comma is taken as the decimal mark: 12345,6 gives 12345.6 × 10000 = 123456000.
        QTest::newRow("comma") << "12345,6" << true << qint64(123456000);
        QTest::newRow("with unit") << " 3 000.00 DA" << true << qint64(30000000);
        // 0.00005 has a fifth decimal; parse rounds it to the nearest raw unit, 1, whereas
        // readAmount refuses the same text below.
        QTest::newRow("five decimals round") << "0.00005" << true << qint64(1);
        QTest::newRow("leading dot") << ".5" << true << qint64(5000);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("two dots") << "1.2.3" << false << qint64(0);
        QTest::newRow("minus inside") << "12-3" << false << qint64(0);
        QTest::newRow("symbol") << "12%" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        // Preset to -999, so an output left unchanged cannot pass for a parsed value.
        Money m = Money::fromRaw(-999);
        QCOMPARE(Money::parse(text, &m), ok);
        if (ok)
            QCOMPARE(m.raw(), raw);
    }

    // A field's text is one number or nothing: never what is left of it once cleaned.
    void fieldText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("exponent") << "1e12" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("two commas") << "1,2,3" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("letter O for zero") << "1O0" << false << qint64(0);
        QTest::newRow("unit") << "3 000.00 DA" << false << qint64(0);
        QTest::newRow("minus inside") << "12-3" << false << qint64(0);
        QTest::newRow("plus") << "+5" << false << qint64(0);
        QTest::newRow("lone minus") << "-" << false << qint64(0);
        QTest::newRow("lone point") << "." << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blanks only") << "   " << false << qint64(0);
        // Eleven integer digits are more than the largest amount, 9 999 999 999.99, allows.
        QTest::newRow("eleven digits") << "99999999999" << false << qint64(0);
        QTest::newRow("just beyond the largest") << "9 999 999 999.991" << false << qint64(0);
        QTest::newRow("below the smallest") << "-10000000000" << false << qint64(0);
        QTest::newRow("five decimals") << "0.00005" << false << qint64(0);
        // Every group after the first must have exactly three digits and be separated by a single
        // blank; a blank may not follow the decimal mark or the minus sign either.
        QTest::newRow("blank in a group") << "45 00" << false << qint64(0);
        QTest::newRow("two blanks") << "4  500" << false << qint64(0);
        QTest::newRow("blank after the mark") << "4 500. 00" << false << qint64(0);
        QTest::newRow("blank after the minus") << "- 5" << false << qint64(0);
        QTest::newRow("grouped") << "4 500.00" << true << qint64(45000000);
        // U+00A0 and U+202F, the no-break spaces, group digits just as a plain blank does: 1 234
        // 567 gives raw 12345670000.
        QTest::newRow("grouped, no-break blanks")
            << QString::fromUtf8("1\u00a0234\u202f567") << true << qint64(12345670000);
        QTest::newRow("ungrouped") << "4500" << true << qint64(45000000);
        QTest::newRow("blanks around") << "  12 " << true << qint64(120000);
        QTest::newRow("comma as the mark") << "12,5" << true << qint64(125000);
        QTest::newRow("leading mark") << ".5" << true << qint64(5000);
        QTest::newRow("trailing mark") << "5." << true << qint64(50000);
        QTest::newRow("negative") << "-5" << true << qint64(-50000);
        QTest::newRow("four decimals") << "0.0001" << true << qint64(1);
        // Zeros past the fourth decimal change nothing, so they are accepted, unlike a non-zero
        // fifth decimal.
        QTest::newRow("zeros past four decimals") << "1.500000" << true << qint64(15000);
        QTest::newRow("leading zeros") << "000000000000012" << true << qint64(120000);
        // The largest amount is raw 99999999999900 and the smallest is its negative; one more
        // thousandth is refused.
        QTest::newRow("the largest") << "9 999 999 999.99" << true << qint64(99999999999900);
        QTest::newRow("the smallest") << "-9999999999.99" << true << qint64(-99999999999900);
    }
    void fieldText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        Money m = Money::fromRaw(-999);
        QCOMPARE(NumberText::readAmount(text, &m), ok);
        // On refusal the output keeps its -999 preset, because readAmount writes only when it
        // accepts.
        QCOMPARE(m.raw(), ok ? raw : qint64(-999));
    }

    void countText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("count");
        QTest::newRow("reading beyond its column")
            << "99999999999" << NumberText::MaxInt32 << false << qint64(0);
        // The largest 32-bit value is accepted even when it is written with grouping blanks.
        QTest::newRow("the column's largest")
            << "2 147 483 647" << NumberText::MaxInt32 << true << NumberText::MaxInt32;
        QTest::newRow("one more") << "2147483648" << NumberText::MaxInt32 << false << qint64(0);
        QTest::newRow("sixteen bits") << "32768" << NumberText::MaxInt16 << false << qint64(0);
        // Counts are whole numbers only: a decimal point or an exponent is refused even when the
        // value it gives is whole.
        QTest::newRow("decimals") << "12.0" << NumberText::MaxInt16 << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << NumberText::MaxInt16 << false << qint64(0);
        // The lower limit passed below is 0, so -1 is out of range.
        QTest::newRow("below the minimum") << "-1" << NumberText::MaxInt16 << false << qint64(0);
        QTest::newRow("twenty digits")
            << "99999999999999999999" << NumberText::MaxInt32 << false << qint64(0);
        QTest::newRow("blanks around") << " 300 " << NumberText::MaxInt16 << true << qint64(300);
    }
    void countText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, max);
        QFETCH(bool, ok);
        QFETCH(qint64, count);
        qint64 value = -7;
        // The second argument is the lower limit and max the upper one; on refusal value keeps its
        // -7.
        QCOMPARE(NumberText::readCount(text, 0, max, &value), ok);
        QCOMPARE(value, ok ? count : qint64(-7));
    }

    void roundTripThroughText()
    {
        // Whole cents times 100 give raw values with nothing in the third or fourth decimal, so
        // the two-decimal text keeps them exactly; -100000000001 cents is -1 000 000 000.01.
        for (qint64 cents : {qint64(0), qint64(1), qint64(-99), qint64(123456789), qint64(-100000000001)}) {
            const Money m = Money::fromRaw(cents * 100);
            QCOMPARE(Money::parseOrZero(m.toText()), m);
        }
    }

    void arithmeticIsExact()
    {
        // 0.1 + 0.2 in fixed point is 0.3 exactly.
        QCOMPARE(Money::fromRaw(1000) + Money::fromRaw(2000), Money::fromRaw(3000));
        // 1500 at 19% is exactly 285; 3.3333 times 3 gives raw 99999, that is 9.9999.
        QCOMPARE(Money::fromUnits(1500).percent(Money::fromUnits(19)), Money::fromUnits(285));
        QCOMPARE(Money::fromRaw(33333).multipliedBy(Money::fromUnits(3)), Money::fromRaw(99999));
        // 0.29 * 100 as a double falls slightly below 29, yet fromDouble is expected to give 29
        // units rather than cut it down to 28.
        QCOMPARE(Money::fromDouble(0.29 * 100), Money::fromUnits(29));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
