/*
 * Tests the rental price computation: each data row builds price inputs from one common base, sets
 * a stamp formula in the shared company parameters, computes the statement and compares every
 * field, rendered as one pipe-joined line, with the expected values. cleanup clears that formula
 * after every test so no row's formula leaks into the next. The other tests cover the empty
 * statement, a formula that cannot be worked, and how a negative amount is printed.
 */
#include "core/companyparams.h"
#include "rentals/pricing.h"

#include "promptrecorder.h"

#include <QtTest>

namespace
{

// Shorthand so the rows can state amounts in dinars.
Money m(double dinars)
{
    return Money::fromDouble(dinars);
}

// The common case: 1st 08:00 -> 2nd 08:00, rate 3000, TVA 19 %, cheque, nothing else.
PriceInputs baseInputs()
{
    PriceInputs in;
    in.departureDate = QDate(2026, 3, 1);
    in.departureTime = QTime(8, 0);
    in.returnDate = QDate(2026, 3, 2);
    in.returnTime = QTime(8, 0);
    in.Tarif = m(3000);
    in.Tva = m(19);
    // Mode 1 bears no stamp; the stamp rows switch to cash (0) or transfer (2).
    in.paymentMode = 1;
    return in;
}

} // namespace

// Lets PriceInputs travel through the data-driven columns and QFETCH.
Q_DECLARE_METATYPE(PriceInputs)

class TestPricing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CompanyParameters().Formule.clear(); }

    // A default statement must hold zero in every count and amount, so an unfilled field can never
    // show a stale value.
    void emptyStatementIsZero()
    {
        const PriceStatement s;
        QCOMPARE(s.NbDays, 0);
        QCOMPARE(s.KmSup, 0);
        for (Money v : {s.Tarif, s.MontantHT, s.TotKmSup, s.Domage, s.HtBrut, s.Remise, s.HTNet, s.MontantTva,
                        s.Timbre, s.TTC, s.Avance, s.Caution, s.APayer})
            QCOMPARE(v, Money());
    }

    // Each row states every field of the statement: days, rate, HT, km, km total, damages,
    // gross, discount, net, TVA, stamp, TTC, advance, deposit, to pay.
    void computePrice_data()
    {
        QTest::addColumn<PriceInputs>("in");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one day by cheque")
            << baseInputs() << ""
            << "1|3000.00|3000.00|0|0.00|0.00|3000.00|0.00|3000.00|570.00|0.00|3570.00|0.00|0.00|3570.00";
        PriceInputs in = baseInputs();
        in.returnTime = QTime(10, 0);
        QTest::newRow("extra day for 2 hours")
            << in << ""
            << "2|3000.00|6000.00|0|0.00|0.00|6000.00|0.00|6000.00|1140.00|0.00|7140.00|0.00|0.00|7140.00";
        in = baseInputs();
        in.Tarif = m(1234.56);
        // 1234.56 × 19 % is 234.5664; the expected 234.56 shows the TVA is cut, not rounded, and
        // TTC 1469.12 is built from the cut value.
        QTest::newRow("tva cut not rounded")
            << in << ""
            << "1|1234.56|1234.56|0|0.00|0.00|1234.56|0.00|1234.56|234.56|0.00|1469.12|0.00|0.00|1469.12";
        in = baseInputs();
        in.returnTime = QTime(10, 0);
        in.KmDp = 1000;
        in.KmAr = 1500;
        in.kmAllowance = 200;
        in.TarifKmSup = m(15);
        // From 08:00 to 10:00 the next day bills 2 days; 500 km driven less 2 × 200 allowed leaves
        // 100 km, at 15 that is 1500, so gross is 6000 + 1500 = 7500.
        QTest::newRow("excess kilometres") << in << ""
                                           << "2|3000.00|6000.00|100|1500.00|0.00|7500.00|0.00|7500.00|1425."
                                              "00|0.00|8925.00|0.00|0.00|8925.00";
        in = baseInputs();
        in.KmDp = 12000;
        in.KmAr = 0;
        in.kmAllowance = 200;
        in.TarifKmSup = m(15);
        // A return reading of 0 yields no excess even though it is below the departure reading.
        QTest::newRow("car not back yet")
            << in << ""
            << "1|3000.00|3000.00|0|0.00|0.00|3000.00|0.00|3000.00|570.00|0.00|3570.00|0.00|0.00|3570.00";
        in = baseInputs();
        in.returnTime = QTime(11, 0);
        in.KmDp = 0;
        in.KmAr = 700;
        in.kmAllowance = 300;
        in.TarifKmSup = m(10);
        // 700 km against 2 days × 300 allowed leaves 100 km, so the allowance is multiplied by the
        // billed days, extra day included.
        QTest::newRow("allowance counts the extra day") << in << ""
                                                        << "2|3000.00|6000.00|100|1000.00|0.00|7000.00|0.00|"
                                                           "7000.00|1330.00|0.00|8330.00|0.00|0.00|8330.00";
        in = baseInputs();
        in.Avance = m(1000);
        in.Caution = m(5000);
        // To pay is TTC less advance less deposit: 3570 − 1000 − 5000 = −2430, kept negative.
        QTest::newRow("negative amount to pay") << in << ""
                                                << "1|3000.00|3000.00|0|0.00|0.00|3000.00|0.00|3000.00|570."
                                                   "00|0.00|3570.00|1000.00|5000.00|-2430.00";
        in = baseInputs();
        in.returnDate = in.departureDate;
        in.returnTime = QTime(9, 0);
        // One hour on the same day gives 0 days, and every amount follows to zero.
        QTest::newRow("one hour bills nothing")
            << in << ""
            << "0|3000.00|0.00|0|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00";
        in = baseInputs();
        in.Domage = m(4000);
        in.Remise = m(8000);
        // Gross 3000 + 4000 = 7000, less 8000 discount gives −1000; TVA −190 and TTC −1190 stay
        // negative.
        QTest::newRow("discount above total") << in << ""
                                              << "1|3000.00|3000.00|0|0.00|4000.00|7000.00|8000.00|-1000.00|-"
                                                 "190.00|0.00|-1190.00|0.00|0.00|-1190.00";
        in = baseInputs();
        in.Tarif = m(10000);
        in.Tva = m(17);
        in.paymentMode = 0;
        // The formula is worked on the TTC before the stamp: 11700 × 0.01 = 117, so TTC becomes
        // 11817.
        QTest::newRow("cash bears the stamp") << in << "TTC * 0.01"
                                              << "1|10000.00|10000.00|0|0.00|0.00|10000.00|0.00|10000.00|"
                                                 "1700.00|117.00|11817.00|0.00|0.00|11817.00";
        in.paymentMode = 2;
        QTest::newRow("transfer bears none") << in << "TTC * 0.01"
                                             << "1|10000.00|10000.00|0|0.00|0.00|10000.00|0.00|10000.00|1700."
                                                "00|0.00|11700.00|0.00|0.00|11700.00";
        in = baseInputs();
        in.Tarif = m(299);
        in.Tva = m(17);
        in.paymentMode = 0;
        in.Remise = m(0.0001);
        // The discount of 0.0001 keeps HT net at 298.9999 and TTC at 648.8199, while TVA is cut to
        // 50.82 and the formula's HT gives 299.00.
        QTest::newRow("four decimals kept, names rounded to two")
            << in << "HT"
            << "1|299.00|299.00|0|0.00|0.00|299.00|0.0001|298.9999|50.82|299.00|648.8199|0.00|0.00|648.8199";
    }
    void computePrice()
    {
        QFETCH(PriceInputs, in);
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        PromptRecorder recorder;
        CompanyParameters().Formule = formula;
        const PriceStatement s = ComputePrice(in);
        const auto text = [](Money v) {
            // Amounts whose raw count is a multiple of 100 print with two decimals; any finer
            // fraction, like the 0.0001 discount, prints with four.
            return v.raw() % 100 == 0 ? v.toPlainText() : QString::number(v.toDouble(), 'f', 4);
        };
        const QStringList fields{QString::number(s.NbDays),
                                 text(s.Tarif),
                                 text(s.MontantHT),
                                 QString::number(s.KmSup),
                                 text(s.TotKmSup),
                                 text(s.Domage),
                                 text(s.HtBrut),
                                 text(s.Remise),
                                 text(s.HTNet),
                                 text(s.MontantTva),
                                 text(s.Timbre),
                                 text(s.TTC),
                                 text(s.Avance),
                                 text(s.Caution),
                                 text(s.APayer)};
        QCOMPARE(fields.join(QLatin1Char('|')), expected);
        // Computing a price must never prompt the user, whatever the row.
        QVERIFY(recorder.entries().isEmpty());
    }

    // The price carries the message about a formula it cannot work; the screen tells it.
    void invalidFormulaToldOnceForCashOnly()
    {
        PromptRecorder recorder;
        // A division by zero makes the stamp formula unworkable.
        CompanyParameters().Formule = QStringLiteral("TTC/0");
        PriceInputs in = baseInputs();
        in.paymentMode = 0;
        const PriceStatement s = ComputePrice(in);
        QCOMPARE(s.Timbre, Money());
        // With no stamp, TTC is exactly HT net plus TVA.
        QCOMPARE(s.TTC, s.HTNet + s.MontantTva);
        QCOMPARE(s.warning,
                 QStringLiteral("La formule de calcul du timbre est incorrecte ! \nVeuillez la revoir SVP"));
        in.paymentMode = 1;
        // By cheque the formula is not worked, so the same bad formula gives no warning.
        QVERIFY(ComputePrice(in).warning.isEmpty());
        QVERIFY(recorder.entries().isEmpty());
    }

    void negativeShownWithMinus()
    {
        PriceInputs in = baseInputs();
        in.Avance = m(1000);
        in.Caution = m(5000);
        // The grouped form separates thousands with a space and keeps the minus sign.
        QCOMPARE(ComputePrice(in).APayer.toText(), QStringLiteral("-2 430.00"));
    }
};

QTEST_GUILESS_MAIN(TestPricing)
#include "tst_pricing.moc"
