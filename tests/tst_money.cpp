#include "core/money.h"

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
        QTest::newRow("small negative") << qint64(-50) << "-0.01";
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
        QTest::newRow("comma") << "12345,6" << true << qint64(123456000);
        QTest::newRow("with unit") << " 3 000.00 DA" << true << qint64(30000000);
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
        Money m = Money::fromRaw(-999);
        QCOMPARE(Money::parse(text, &m), ok);
        if (ok)
            QCOMPARE(m.raw(), raw);
    }

    void roundTripThroughText()
    {
        for (qint64 cents : {qint64(0), qint64(1), qint64(-99), qint64(123456789), qint64(-100000000001)}) {
            const Money m = Money::fromRaw(cents * 100);
            QCOMPARE(Money::parseOrZero(m.toText()), m);
        }
    }

    void arithmeticIsExact()
    {
        // 0.1 + 0.2 in fixed point is 0.3 exactly.
        QCOMPARE(Money::fromRaw(1000) + Money::fromRaw(2000), Money::fromRaw(3000));
        QCOMPARE(Money::fromUnits(1500).percent(Money::fromUnits(19)), Money::fromUnits(285));
        QCOMPARE(Money::fromRaw(33333).multipliedBy(Money::fromUnits(3)), Money::fromRaw(99999));
        QCOMPARE(Money::fromDouble(0.29 * 100), Money::fromUnits(29));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
