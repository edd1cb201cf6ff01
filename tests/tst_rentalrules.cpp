/*
 * Tests for the rental rules: the duration between a start and an end, the days charged for it,
 * the contract number sequence and the label for a payment mode code. Duration is checked through
 * both RentalDuration overloads, one taking date-times and one taking separate dates and times,
 * and the two must agree on days and hours.
 */
#include "core/sqlvalues.h"
#include "records/rentalrecord.h"
#include "rentals/rentalrules.h"

#include "testdirs.h"

#include <QtTest>

class TestRentalRules : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives start, end, whole days, hours as two-digit text and charged days. Hours are
    // truncated, not rounded. Two or more leftover hours add a charged day, while 1 h 59 does not.
    // A span under one day is charged one day from 2 hours up and nothing below that. An end
    // before the start counts as zero.
    void duration_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<int>("charged");
        // Builds a time in a fixed March, with seconds and milliseconds defaulting to zero.
        const auto at = [](int day, int h, int m, int s = 0, int ms = 0) {
            return QDateTime(QDate(2026, 3, day), QTime(h, m, s, ms));
        };
        QTest::newRow("one day") << at(1, 8, 0) << at(2, 8, 0) << 1 << "00" << 1;
        QTest::newRow("1 hour 59 adds nothing") << at(1, 8, 0) << at(2, 9, 59) << 1 << "01" << 1;
        QTest::newRow("2 hours add a day") << at(1, 8, 0) << at(2, 10, 0) << 1 << "02" << 2;
        QTest::newRow("3 days 12 hours") << at(1, 8, 0) << at(4, 20, 30) << 3 << "12" << 4;
        QTest::newRow("same day 1 hour") << at(1, 8, 0) << at(1, 9, 30) << 0 << "01" << 0;
        QTest::newRow("same day 10 hours") << at(1, 8, 0) << at(1, 18, 0) << 0 << "10" << 1;
        QTest::newRow("same day 2 hours") << at(1, 8, 0) << at(1, 10, 0) << 0 << "02" << 1;
        QTest::newRow("23 hours") << at(1, 8, 0) << at(2, 7, 59) << 0 << "23" << 1;
        QTest::newRow("no time") << at(1, 8, 0) << at(1, 8, 0) << 0 << "00" << 0;
        QTest::newRow("just under 2 hours") << at(1, 8, 0) << at(1, 9, 59, 59, 999) << 0 << "01" << 0;
        QTest::newRow("one millisecond short of a day")
            << at(1, 0, 0) << at(1, 23, 59, 59, 999) << 0 << "23" << 1;
        // That year has a 28-day February, so 27 February to 2 March at the same hour is exactly 3
        // days.
        QTest::newRow("across a month")
            << QDateTime(QDate(2026, 2, 27), QTime(9, 0)) << at(2, 9, 0) << 3 << "00" << 3;
        // 2028 is a leap year, so the span includes 29 February: 2 days 3 hours, charged 3.
        QTest::newRow("across a leap day") << QDateTime(QDate(2028, 2, 28), QTime(9, 0))
                                           << QDateTime(QDate(2028, 3, 1), QTime(12, 0)) << 2 << "03" << 3;
        QTest::newRow("end before start") << at(2, 8, 0) << at(1, 8, 0) << 0 << "00" << 0;
    }
    void duration()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, days);
        QFETCH(QString, hours);
        QFETCH(int, charged);
        const RentalSpan span = RentalDuration(start, end);
        QCOMPARE(span.days, days);
        QCOMPARE(span.hoursText(), hours);
        QCOMPARE(ChargedDays(span.days, span.hours), charged);
        const RentalSpan split = RentalDuration(start.date(), start.time(), end.date(), end.time());
        QCOMPARE(split.days, days);
        QCOMPARE(split.hours, span.hours);
    }

    // Local time changes (summer time) do not stretch or shrink a rental.
    void ignoresTimeZoneShifts()
    {
        // The Paris clocks move forward between these two noons, so only 23 hours elapse. The
        // rental must still count as 1 day and 0 hours.
        const QDateTime start(QDate(2026, 3, 28), QTime(12, 0), QTimeZone("Europe/Paris"));
        const QDateTime end(QDate(2026, 3, 29), QTime(12, 0), QTimeZone("Europe/Paris"));
        const RentalSpan span = RentalDuration(start, end);
        QCOMPARE(span.days, 1);
        QCOMPARE(span.hours, 0);
    }

    // One sequence for both states.
    void numbersShareOneSequence()
    {
        // An empty FCTR starts at 0001. Each insert moves the next number on by one, whatever its
        // ANNEE or ETAT.
        TestDatabase db;
        QCOMPARE(RentalNumber(db.db()), QStringLiteral("0001"));
        db.exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT) VALUES ('0001', '2026', 'R')"));
        QCOMPARE(RentalNumber(db.db()), QStringLiteral("0002"));
        db.exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT) VALUES ('0002', '2025', 'C')"));
        QCOMPARE(RentalNumber(db.db()), QStringLiteral("0003"));
    }

    // Codes 0, 1 and 2 have their own labels. Code 3, an unknown code and empty text all give
    // Terme.
    void paymentModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("cash") << "0"
                              << "Espèces";
        QTest::newRow("cheque") << "1"
                                << "Chèque";
        QTest::newRow("transfer") << "2"
                                  << "Virement";
        QTest::newRow("term") << "3"
                              << "Terme";
        QTest::newRow("unknown") << "7"
                                 << "Terme";
        QTest::newRow("empty") << ""
                               << "Terme";
    }
    void paymentModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QCOMPARE(PaymentModeText(mode), text);
    }
};

QTEST_GUILESS_MAIN(TestRentalRules)
#include "tst_rentalrules.moc"
