/*
 * Checks CarIsBooked and CheckPeriodAndAvailability against the five rentals listed above, which
 * are inserted into FCTR once for the whole test case. CarIsBooked answers whether a stored rental
 * of the given state for the car overlaps the requested period. The bounds are inclusive to the
 * minute, a given rental number can be left out, and the state matches exactly.
 * CheckPeriodAndAvailability runs the full check before a save: it tests the order of the bounds,
 * then the reservations, then the contracts, and returns the first problem as a message together
 * with a field name.
 */
#include "core/sqlvalues.h"
#include "rentals/availability.h"

#include "testdirs.h"

#include <QtTest>

// Stored rentals of car "001" (day numbers are days of March 2026):
//   0001 R  1st 08:00 -> 10th 08:00
//   0002 R 12th 10:00 -> 14th 10:00
//   0003 C 20th 08:00 -> 22nd 08:00
//   0004 R 25th 14:00 -> 26th 09:00
//   0005 R  1st 00:00 -> 30th 00:00   (car "002")
class TestAvailability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // One TestDatabase is shared by every row. The rows only read, so the stored rentals stay
        // as listed, and cleanupTestCase deletes the database.
        m_db = new TestDatabase;
        addRental("0001", "R", "001", 1, QTime(8, 0), 10, QTime(8, 0));
        addRental("0002", "R", "001", 12, QTime(10, 0), 14, QTime(10, 0));
        addRental("0003", "C", "001", 20, QTime(8, 0), 22, QTime(8, 0));
        addRental("0004", "R", "001", 25, QTime(14, 0), 26, QTime(9, 0));
        addRental("0005", "R", "002", 1, QTime(0, 0), 30, QTime(0, 0));
    }
    void cleanupTestCase() { delete m_db; }

    void carIsBooked_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("car");
        QTest::addColumn<int>("dayD");
        QTest::addColumn<QTime>("timeD");
        QTest::addColumn<int>("dayF");
        QTest::addColumn<QTime>("timeF");
        QTest::addColumn<bool>("booked");
        const QString R = QStringLiteral("R");
        const QString C = QStringLiteral("C");
        const QString car = QStringLiteral("001");
        // Touching bounds count as an overlap. A start at exactly 10:00, the end of rental 0002,
        // is booked, while 10:01 is free.
        QTest::newRow("start touches stored end")
            << R << "" << car << 14 << QTime(10, 0) << 16 << QTime(8, 0) << true;
        QTest::newRow("one minute after stored end")
            << R << "" << car << 14 << QTime(10, 1) << 16 << QTime(8, 0) << false;
        QTest::newRow("end touches stored start")
            << R << "" << car << 11 << QTime(8, 0) << 12 << QTime(10, 0) << true;
        QTest::newRow("one minute before stored start")
            << R << "" << car << 11 << QTime(8, 0) << 12 << QTime(9, 59) << false;
        QTest::newRow("request inside stored rental")
            << R << "" << car << 3 << QTime(8, 0) << 5 << QTime(8, 0) << true;
        QTest::newRow("stored rental inside request")
            << R << "" << car << 11 << QTime(0, 0) << 15 << QTime(0, 0) << true;
        // Rental 0004 starts at 14:00 on the 25th, after the request ends at 13:00, so sharing the
        // same day is not enough for an overlap.
        QTest::newRow("same day, stored starts later")
            << R << "" << car << 24 << QTime(8, 0) << 25 << QTime(13, 0) << false;
        // A request of zero length at the exact end of a stored rental is still booked.
        QTest::newRow("instant at stored end")
            << R << "" << car << 26 << QTime(9, 0) << 26 << QTime(9, 0) << true;
        QTest::newRow("instant just after stored end")
            << R << "" << car << 26 << QTime(9, 1) << 26 << QTime(9, 1) << false;
        QTest::newRow("gap between rentals")
            << R << "" << car << 15 << QTime(0, 0) << 19 << QTime(23, 0) << false;
        // Asking about state "R" ignores contract 0003, and asking about "C" ignores the
        // reservations.
        QTest::newRow("contract not consulted for R")
            << R << "" << car << 20 << QTime(9, 0) << 21 << QTime(9, 0) << false;
        QTest::newRow("contract found for C")
            << C << "" << car << 20 << QTime(9, 0) << 21 << QTime(9, 0) << true;
        QTest::newRow("reservations not consulted for C")
            << C << "" << car << 3 << QTime(8, 0) << 5 << QTime(8, 0) << false;
        // The state is compared exactly: lower-case "r" matches none of the stored "R" rows.
        QTest::newRow("state matched exactly") << "r"
                                               << "" << car << 3 << QTime(8, 0) << 5 << QTime(8, 0) << false;
        QTest::newRow("own number excluded")
            << R << "0001" << car << 3 << QTime(8, 0) << 5 << QTime(8, 0) << false;
        // Leaving out 0001 does not hide 0002. The request ends on the 13th at 08:00, after 0002
        // starts on the 12th at 10:00.
        QTest::newRow("own number excludes only itself")
            << R << "0001" << car << 3 << QTime(8, 0) << 13 << QTime(8, 0) << true;
        QTest::newRow("other number excludes nothing here")
            << R << "0002" << car << 3 << QTime(8, 0) << 5 << QTime(8, 0) << true;
        QTest::newRow("other car") << R << ""
                                   << "003" << 3 << QTime(8, 0) << 5 << QTime(8, 0) << false;
        // Car 002's rental spans the whole month, so a one-hour request inside it is booked even
        // though neither of its bounds is stored.
        QTest::newRow("long stored rental of another car")
            << R << ""
            << "002" << 15 << QTime(8, 0) << 15 << QTime(9, 0) << true;
    }
    void carIsBooked()
    {
        QFETCH(QString, state);
        QFETCH(QString, own);
        QFETCH(QString, car);
        QFETCH(int, dayD);
        QFETCH(QTime, timeD);
        QFETCH(int, dayF);
        QFETCH(QTime, timeF);
        QFETCH(bool, booked);
        // Starting with a non-empty error shows that CarIsBooked clears it on success, not only
        // when it finds nothing.
        QString error = QStringLiteral("stale");
        QCOMPARE(CarIsBooked(m_db->db(), state, own, car, march(dayD), march(dayF), timeD, timeF, &error),
                 booked);
        QVERIFY(error.isEmpty());
    }

    // The whole check before a save: the order of the bounds (equal moments pass), then the
    // reservations, then the contracts. Message empty: accepted.
    void periodCheck_data()
    {
        QTest::addColumn<QString>("car");
        QTest::addColumn<int>("dayD");
        QTest::addColumn<QTime>("timeD");
        QTest::addColumn<int>("dayF");
        QTest::addColumn<QTime>("timeF");
        QTest::addColumn<QString>("message");
        const QString car = QStringLiteral("001");
        const QString order =
            QStringLiteral("La Date de retour doit être supérieure ou égale à la date de départ !");
        // The reservation message is supplied by the caller and comes back unchanged.
        const QString reserved = QStringLiteral("réservé");
        const QString rented = QStringLiteral("Le véhicule est loué pour cette période !");
        // Equal departure and return moments pass the order check. Only a return strictly earlier
        // than the departure is refused.
        QTest::newRow("equal moments on a free day") << car << 16 << QTime(8, 0) << 16 << QTime(8, 0) << "";
        QTest::newRow("return one minute before departure")
            << car << 16 << QTime(8, 0) << 16 << QTime(7, 59) << order;
        QTest::newRow("return a day before departure")
            << car << 17 << QTime(8, 0) << 16 << QTime(9, 0) << order;
        QTest::newRow("free period between rentals") << car << 14 << QTime(10, 1) << 20 << QTime(7, 59) << "";
        // A request of zero length passes the order check and then meets the end of reservation
        // 0002.
        QTest::newRow("equal moments at a reservation's end")
            << car << 14 << QTime(10, 0) << 14 << QTime(10, 0) << reserved;
        QTest::newRow("start at a reservation's end")
            << car << 14 << QTime(10, 0) << 16 << QTime(8, 0) << reserved;
        QTest::newRow("end at a contract's start") << car << 16 << QTime(8, 0) << 20 << QTime(8, 0) << rented;
        QTest::newRow("start at a contract's end") << car << 22 << QTime(8, 0) << 23 << QTime(8, 0) << rented;
        // From the 12th to the 21st the request overlaps both reservation 0002 and contract 0003.
        // The reservation message wins, so reservations are checked first.
        QTest::newRow("reservations met before contracts")
            << car << 12 << QTime(0, 0) << 21 << QTime(0, 0) << reserved;
    }
    void periodCheck()
    {
        QFETCH(QString, car);
        QFETCH(int, dayD);
        QFETCH(QTime, timeD);
        QFETCH(int, dayF);
        QFETCH(QTime, timeF);
        QFETCH(QString, message);
        RentalPeriod period;
        period.dateD = march(dayD);
        period.timeD = timeD;
        period.dateF = march(dayF);
        period.timeF = timeF;
        // An empty rental number means a new rental, so no stored rental is left out.
        const auto problem =
            CheckPeriodAndAvailability(m_db->db(), QString(), car, period, QStringLiteral("réservé"));
        if (message.isEmpty()) {
            QVERIFY2(!problem, qPrintable(problem ? problem->message : QString()));
            return;
        }
        QVERIFY(problem);
        QCOMPARE(problem->message, message);
        // In every failing row the problem points at the departure date field.
        QCOMPARE(problem->field, QStringLiteral("edDateD"));
    }

    // A failing statement refuses the period and hands the engine's message back.
    void engineErrorRefuses()
    {
        LOCAL_FILES_ONLY("drops the table of an attached file");
        TestDatabase db;
        // Dropping FCTR's table in its attached file makes every statement on FCTR fail.
        db.exec(QStringLiteral("DROP TABLE FCTR.FCTR"));
        QString error;
        // A failing statement counts as booked, so the period is refused and not let through, and
        // the engine's message is handed back.
        QVERIFY(CarIsBooked(db.db(), "R", "", "001", march(3), march(5), QTime(8, 0), QTime(8, 0), &error));
        QVERIFY2(error.contains(QStringLiteral("FCTR"), Qt::CaseInsensitive), qPrintable(error));
    }

private:
    static QDate march(int day) { return QDate(2026, 3, day); }

    void addRental(const QString &number, const QString &state, const QString &car, int dayD, QTime timeD,
                   int dayF, QTime timeF)
    {
        // The year and the client are fixed for every row. Dates and times are converted with
        // SqlValues before being bound.
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR) VALUES (?, '2026', ?, '0001', ?, ?, ?, ?, ?)"),
                   {number, state, car, SqlValues::fromDate(march(dayD)), SqlValues::fromTime(timeD),
                    SqlValues::fromDate(march(dayF)), SqlValues::fromTime(timeF)});
    }

    TestDatabase *m_db = nullptr;
};

QTEST_GUILESS_MAIN(TestAvailability)
#include "tst_availability.moc"
