/*
 * Checks the conversion of numbers into French words. HundredsInWords turns one group of up to
 * three digits into words, and AmountInWords turns a whole amount into dinars and cents. Each row
 * pairs an input with the exact expected text, blanks included, so it pins down odd spellings the
 * code keeps: a trailing blank after a bare hundred, a capital "ET" only in eighty-one, "de"
 * before a round number of millions, and digits instead of words from a thousand million upward.
 */
#include "core/amountinwords.h"

#include <QtTest>

class TestAmountInWords : public QObject
{
    Q_OBJECT
private slots:
    // A group that is zero, all zeros or not made of digits gives the empty string, not "Zéro".
    // Leading zeros are ignored, so "005" reads as five.
    void hundreds_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("zeros") << "000"
                               << "";
        QTest::newRow("leading zeros") << "005"
                                       << "Cinq";
        QTest::newRow("fifty with zero") << "050"
                                         << "Cinquante";
        QTest::newRow("seventeen") << "17"
                                   << "Dix Sept";
        QTest::newRow("21 lower et") << "21"
                                     << "Vingt et Un";
        QTest::newRow("71") << "71"
                            << "Soixante et Onze";
        QTest::newRow("80 no plural") << "80"
                                      << "Quatre Vingt";
        QTest::newRow("81 capital ET") << "81"
                                       << "Quatre Vingt ET Un";
        QTest::newRow("91") << "91"
                            << "Quatre Vingt et Onze";
        QTest::newRow("99") << "99"
                            << "Quatre Vingt Dix Neuf";
        // The trailing blank is part of the expected result: "Cent " and "Cent" are different
        // strings to QCOMPARE.
        QTest::newRow("hundred keeps blank") << "100"
                                             << "Cent ";
        QTest::newRow("101") << "101"
                             << "Cent Un";
        QTest::newRow("200 keeps blank") << "200"
                                         << "Deux Cent ";
        QTest::newRow("250") << "250"
                             << "Deux Cent Cinquante";
        QTest::newRow("981") << "981"
                             << "Neuf Cent Quatre Vingt ET Un";
        QTest::newRow("999") << "999"
                             << "Neuf Cent Quatre Vingt Dix Neuf";
        QTest::newRow("not digits") << "1a"
                                    << "";
    }
    void hundreds()
    {
        QFETCH(QString, group);
        QFETCH(QString, words);
        QCOMPARE(HundredsInWords(group), words);
    }

    void amount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        // "Dinars" stays plural even for one. Cents are written as two digits after "et", and they
        // are left out when there are none.
        QTest::newRow("1") << 1.0 << "Un Dinars";
        QTest::newRow("1.5") << 1.5 << "Un Dinars et 50 Cts";
        QTest::newRow("17.05") << 17.05 << "Dix Sept Dinars et 05 Cts";
        QTest::newRow("81") << 81.0 << "Quatre Vingt ET Un Dinars";
        QTest::newRow("91") << 91.0 << "Quatre Vingt et Onze Dinars";
        QTest::newRow("180") << 180.0 << "Cent Quatre Vingt Dinars";
        QTest::newRow("200") << 200.0 << "Deux Cent Dinars";
        QTest::newRow("1 000") << 1000.0 << "Mille Dinars";
        QTest::newRow("1 001") << 1001.0 << "Mille Un Dinars";
        QTest::newRow("21 000") << 21000.0 << "Vingt et Un Mille Dinars";
        QTest::newRow("12 345.67") << 12345.67 << "Douze Mille Trois Cent Quarante Cinq Dinars et 67 Cts";
        QTest::newRow("1 000 000") << 1000000.0 << "Un Million de Dinars";
        QTest::newRow("1 000 001") << 1000001.0 << "Un Million Un Dinars";
        QTest::newRow("2 500 000") << 2500000.0 << "Deux Millions Cinq Cent Mille Dinars";
        // A million followed by an empty hundreds group and then "Mille" leaves two blanks between
        // the words, and the expected text keeps both.
        QTest::newRow("1 001 000 two blanks") << 1001000.0 << "Un Million  Mille Dinars";
        QTest::newRow("2 000 000.50") << 2000000.5 << "Deux Millions de Dinars et 50 Cts";
        QTest::newRow("zero") << 0.0 << "";
        // With no whole dinars the word "Dinars" and the "et" go away, leaving only the cents.
        QTest::newRow("0.5 cents alone") << 0.5 << "50 Cts";
        QTest::newRow("0.05") << 0.05 << "05 Cts";
        // Cents are cut, not rounded: 10.999 gives 99 cents. Rounding would have given eleven
        // dinars and no cents.
        QTest::newRow("cents cut") << 10.999 << "Dix Dinars et 99 Cts";
        QTest::newRow("100 000") << 100000.0 << "Cent Mille Dinars";
        QTest::newRow("101 000") << 101000.0 << "Cent Un Mille Dinars";
        QTest::newRow("80 000") << 80000.0 << "Quatre Vingt Mille Dinars";
        QTest::newRow("200 200") << 200200.0 << "Deux Cent Mille Deux Cent Dinars";
        // The sign is dropped, so -1.5 is written as 1.5.
        QTest::newRow("negative") << -1.5 << "Un Dinars et 50 Cts";
        QTest::newRow("largest")
            << 999999999.99
            << "Neuf Cent Quatre Vingt Dix Neuf Millions Neuf Cent Quatre Vingt Dix Neuf Mille "
               "Neuf Cent Quatre Vingt Dix Neuf Dinars et 99 Cts";
        // From a thousand million upward the whole part is written in digits. The last row shows
        // that even 2e15 is printed in full and not in exponent form.
        QTest::newRow("thousand million in digits") << 1000000000.0 << "1000000000 Dinars";
        QTest::newRow("beyond with cents") << 12345678901.25 << "12345678901 Dinars et 25 Cts";
        QTest::newRow("beyond exponent range") << 2e15 << "2000000000000000 Dinars";
        // A tiny fraction still produces a cents part of "00", written in decimal and not in
        // exponent form.
        QTest::newRow("tiny stays decimal") << 0.00001 << "00 Cts";
    }
    void amount()
    {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(AmountInWords(amount), words);
    }
};

QTEST_GUILESS_MAIN(TestAmountInWords)
#include "tst_amountinwords.moc"
