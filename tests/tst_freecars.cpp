/*
 * Tests the search for cars free over a period: Rentals::FreeCars with its prices and text filter,
 * the bounded booking read against a plain overlap query, the period check, and the TfrmDispo
 * screen that lists free cars and opens new reservations or contracts from them. init builds a
 * fresh TestDatabase for every test, pins the clock and work year, and inserts one client, six
 * cars and five rentals through addCar and addRental. cleanup undoes those globals and drops the
 * database. Library tests compare car codes and prices directly. Screen tests reach widgets by
 * object name and install a modal runner that records each dialog instead of running it.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "records/rentalrecord.h"
#include "rentals/freecars.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmdispo.h"
#include "rentals/tfrmreservation.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetmodal.h"
#include "widgets/widgettimeedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// A small agency in March 2026; the period asked is the 10th 08:00 to the 12th 10:00 (2 days
// 2 hours, 3 billed days).
//   001 CLIO (Renault, 3000)   reservation ending at the requested start: busy
//   002 MÉGANE (Renault, 4500) contract 5th -> 20th, holding the whole period: busy
//   003 PICANTO (Kia, 2500)    reservation ending one minute before the start: free
//   004 POLO (Volkswagen, 4000) a row of another state over the period: free
//   005 SYMBOL (Renault, 3500) contract starting at the requested end: busy
//   006 ÉLANTRA (Hyundai, 5000) nothing: free
class TestFreeCars : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A new database per test, so rows written or deleted by one test never reach the next;
        // cleanup destroys the previous one.
        m_db = std::make_unique<TestDatabase>();
        MainCommands::installScreenCommands();
        // The clock is pinned at day 9 09:00, the day before the requested period, so nothing
        // depends on when the test runs.
        Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        Shared::setWorkYear(2026);
        // The only client; addRental writes '0001' as the client of every rental.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK')"));
        // Arguments are code, designation, make, daily rate in whole units and kilometres per day;
        // the last value comes back as kmPerDay in listAndPrices.
        addCar("001", "CLIO", "Renault", 3000, 200);
        addCar("002", "MÉGANE", "Renault", 4500, 250);
        addCar("003", "PICANTO", "Kia", 2500, 150);
        addCar("004", "POLO", "Volkswagen", 4000, 300);
        addCar("005", "SYMBOL", "Renault", 3500, 200);
        addCar("006", "ÉLANTRA", "Hyundai", 5000, 0);
        // Car 001's reservation ends exactly at the requested start of day 10 08:00; bounds are
        // inclusive, so it still clashes.
        addRental("0001", "R", "001", 7, QTime(8, 0), 10, QTime(8, 0));
        addRental("0002", "C", "002", 5, QTime(8, 0), 20, QTime(8, 0));
        // Ends at 07:59, one minute before the requested start, so car 003 stays free; the rule
        // compares to the minute, not to the day.
        addRental("0003", "R", "003", 7, QTime(8, 0), 10, QTime(7, 59));
        // State 'X' is neither 'R' nor 'C', so this row never counts as a booking even though it
        // covers the whole period.
        addRental("0004", "X", "004", 9, QTime(8, 0), 13, QTime(8, 0));
        // Starts exactly at the requested end of day 12 10:00, which is an inclusive bound, so car
        // 005 is busy.
        addRental("0005", "C", "005", 12, QTime(10, 0), 15, QTime(8, 0));
    }
    void cleanup()
    {
        // The runner is cleared first so a lambda capturing a finished test's locals is never
        // called by a later screen.
        setModalRunner(nullptr);
        Clock::reset();
        Shared::setWorkYear(0);
        // The database goes last, after every global that might still point at its rows has been
        // reset.
        m_db.reset();
    }

    // Free cars in French order (É with E), each priced at its rate for the billed days.
    void listAndPrices()
    {
        Rentals::FreeCarList list;
        QString error;
        // An empty filter means no text filter at all.
        QVERIFY(Rentals::FreeCars(m_db->db(), period(10, QTime(8, 0), 12, QTime(10, 0)), QString(), &list,
                                  &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // 08:00 on day 10 to 10:00 on day 12 is 2 days and 2 hours; the 2 extra hours bill a whole
        // third day, so billedDays is 3.
        QCOMPARE(list.span.days, 2);
        QCOMPARE(list.span.hours, 2);
        QCOMPARE(list.billedDays, 3);
        QStringList shown;
        for (const Rentals::FreeCar &c : list.cars)
            shown << c.code + QLatin1Char(' ') + c.price.toText() + QLatin1Char(' ') +
                         QString::number(c.kmPerDay);
        // Prices are rate × 3 billed days: 006 5000 → 15 000.00, 003 2500 → 7 500.00, 004 4000 →
        // 12 000.00. 006 sorts first because its leading É sorts as E, ahead of the P of 003 and
        // 004.
        QCOMPARE(shown, (QStringList{"006 15 000.00 0", "003 7 500.00 150", "004 12 000.00 300"}));
    }

    // The rule's bounds on the same rows, both bounds included; a period inside a stored one
    // clashes with it.
    void periodBounds_data()
    {
        QTest::addColumn<int>("dayD");
        QTest::addColumn<QTime>("timeD");
        QTest::addColumn<int>("dayF");
        QTest::addColumn<QTime>("timeF");
        QTest::addColumn<QStringList>("free");
        // One minute inside each edge: 001's reservation now ends before the start and 005's
        // contract starts after the end, so both are free; 002's contract still covers everything.
        QTest::newRow("ends a minute before a start")
            << 10 << QTime(8, 1) << 12 << QTime(9, 59) << QStringList{"001", "006", "003", "004", "005"};
        // Days 15–16 fall inside 002's contract (days 5–20) and after 005's contract ends on day
        // 15 at 08:00, so only 002 is busy.
        QTest::newRow("inside a long contract")
            << 15 << QTime(9, 0) << 16 << QTime(9, 0) << QStringList{"001", "006", "003", "004", "005"};
        // A zero-length period at 001's stored end clashes with it because both bounds count; 003,
        // which ended at 07:59, is free.
        QTest::newRow("instant at a stored end")
            << 10 << QTime(8, 0) << 10 << QTime(8, 0) << QStringList{"006", "003", "004", "005"};
        // A zero-length period at 005's stored start clashes with that contract, while 001's
        // reservation ended two days earlier.
        QTest::newRow("instant at a stored start")
            << 12 << QTime(10, 0) << 12 << QTime(10, 0) << QStringList{"001", "006", "003", "004"};
    }
    void periodBounds()
    {
        QFETCH(int, dayD);
        QFETCH(QTime, timeD);
        QFETCH(int, dayF);
        QFETCH(QTime, timeF);
        QFETCH(QStringList, free);
        Rentals::FreeCarList list;
        QString error;
        // Each row passes its own period. The expected list stays in designation order and omits
        // only the busy cars.
        QVERIFY(Rentals::FreeCars(m_db->db(), period(dayD, timeD, dayF, timeF), QString(), &list, &error));
        QStringList codes;
        for (const Rentals::FreeCar &c : list.cars)
            codes << c.code;
        QCOMPARE(codes, free);
    }

    // The bounded read finds what a plain overlap test over the whole table finds.
    void bookingsOfAPeriodMatchAPlainOverlapRead()
    {
        // Three day ranges: days 6–11 overlap rentals 0001–0003, the whole month overlaps every
        // row, and day 14 alone lies inside contracts 0002 and 0005.
        for (const auto &[d, f] : {std::pair{6, 11}, std::pair{1, 31}, std::pair{14, 14}}) {
            QStringList bounded, plain;
            QString error;
            // The bounded read calls the lambda once per booking row; only the rental numbers are
            // kept.
            QVERIFY(Records::visitBookingsBetween(
                m_db->db(), march(d), march(f),
                [&](const Records::RentalPeriodRow &r) { bounded << r.number; }, &error));
            QSqlQuery q(m_db->db());
            QVERIFY(
                q.prepare(QStringLiteral("SELECT NUMCTR FROM FCTR WHERE DATED_CTR <= :F AND DATEF_CTR >= :D "
                                         "AND ETAT IN ('R', 'C')")));
            q.bindValue(QStringLiteral(":D"), SqlValues::fromDate(march(d)));
            q.bindValue(QStringLiteral(":F"), SqlValues::fromDate(march(f)));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            while (q.next())
                plain << q.value(0).toString();
            // Both lists are sorted because the test does not rely on either read's order.
            bounded.sort();
            plain.sort();
            QCOMPARE(bounded, plain);
            // Every range has at least one booking, so equal lists cannot come from two empty
            // reads.
            QVERIFY(!bounded.isEmpty());
            // Rental 0004 has state 'X' and must never appear, whatever the range.
            QVERIFY(!bounded.contains(QStringLiteral("0004")));
        }
    }

    void filterIgnoresAccentsAndCase_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("free");
        // Lowercase and without its accent, the text still matches the designation of car 006.
        QTest::newRow("designation without accent") << "elan" << QStringList{"006"};
        QTest::newRow("make in capitals") << "KIA" << QStringList{"003"};
        QTest::newRow("part of a make") << "wagen" << QStringList{"004"};
        // Three cars match this make, but all three are busy over the period, so the filter leaves
        // nothing to show.
        QTest::newRow("busy cars stay out") << "renault" << QStringList{};
        // A filter of blanks lists the same three free cars as no filter.
        QTest::newRow("blank filter") << "  " << QStringList{"006", "003", "004"};
    }
    void filterIgnoresAccentsAndCase()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, free);
        Rentals::FreeCarList list;
        QString error;
        // The filter is tested on the same period as listAndPrices, so only cars 003, 004 and 006
        // can appear.
        QVERIFY(
            Rentals::FreeCars(m_db->db(), period(10, QTime(8, 0), 12, QTime(10, 0)), filter, &list, &error));
        QStringList codes;
        for (const Rentals::FreeCar &c : list.cars)
            codes << c.code;
        QCOMPARE(codes, free);
    }

    void returnBeforeDepartureIsRefused()
    {
        // The return on day 10 comes before the departure on day 12. The problem names edDateF,
        // the field to focus.
        const auto problem = Rentals::checkFreeCarPeriod(period(12, QTime(8, 0), 10, QTime(8, 0)));
        QVERIFY(problem);
        QCOMPARE(problem->field, QStringLiteral("edDateF"));
        // Equal departure and return instants are accepted; periodBounds searches such zero-length
        // periods.
        QVERIFY(!Rentals::checkFreeCarPeriod(period(12, QTime(8, 0), 12, QTime(8, 0))));
    }

    // Enter opens a new reservation of the chosen car over the period, Ctrl+Enter a contract.
    void screenOpensReservationAndContract()
    {
        QStringList opened;
        // Replaces the modal run of each dialog. It records the period, car and rate the dialog
        // was opened with, then hides it and returns Rejected, so nothing is saved and the screen
        // carries on.
        setModalRunner([&](QDialog *d) {
            d->show();
            const QString period =
                child<DateEdit>(d, "edDateD")->date().toString(Qt::ISODate) + QLatin1Char(' ') +
                child<TimeEdit>(d, "edHreD")->time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') +
                child<DateEdit>(d, "edDateF")->date().toString(Qt::ISODate) + QLatin1Char(' ') +
                child<TimeEdit>(d, "edHreF")->time().toString(QStringLiteral("HH:mm"));
            // A reservation also shows its day/hour split and rate; a contract only its rate.
            if (qobject_cast<TfrmReservation *>(d))
                opened << QStringLiteral("R ") + child<QLineEdit>(d, "edCarId")->text() + QLatin1Char(' ') +
                              period + QLatin1Char(' ') + child<QLineEdit>(d, "edNbDays")->text() +
                              QLatin1Char('/') + child<QLineEdit>(d, "edNbHre")->text() + QLatin1Char(' ') +
                              child<QLineEdit>(d, "edTarif")->text();
            else if (qobject_cast<TfrmContrat *>(d))
                opened << QStringLiteral("C ") + child<QLineEdit>(d, "edCarId")->text() + QLatin1Char(' ') +
                              period + QLatin1Char(' ') + child<QLineEdit>(d, "edTarif")->text();
            d->hide();
            return int(QDialog::Rejected);
        });
        // edHreD is left as the screen sets it; the expected texts below show it at 08:00.
        TfrmDispo screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        child<DateEdit>(&screen, "edDateD")->setDate(march(10));
        child<DateEdit>(&screen, "edDateF")->setDate(march(12));
        child<TimeEdit>(&screen, "edHreF")->setTime(QTime(10, 0));
        auto *grid = child<QTableWidget>(&screen, "grdDispo");
        // The grid refreshes as the fields change, with no search action, and shows the three cars
        // free over the period.
        QCOMPARE(grid->rowCount(), 3);
        // A return before the departure lists nothing and says why.
        child<DateEdit>(&screen, "edDateF")->setDate(march(9));
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(child<QLabel>(&screen, "lDuree")->text(),
                 QStringLiteral("La Date de retour doit être supérieure ou égale à la date de départ !"));
        child<DateEdit>(&screen, "edDateF")->setDate(march(12));
        QCOMPARE(grid->rowCount(), 3);
        // The filter box narrows the list as keys are typed: only car 003 matches.
        QTest::keyClicks(child<QLineEdit>(&screen, "edFiltre"), QStringLiteral("pica"));
        QCOMPARE(grid->rowCount(), 1);
        // Column 5 holds the period price: 2500 × 3 billed days.
        QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("7 500.00"));
        // Enter opens a reservation and Ctrl+Enter a contract, both for the current row, car 003.
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        // The dialogs carry the daily rate 2 500.00, not the 7 500.00 period price, and the
        // reservation shows the 2 days and 02 hours of the span.
        QCOMPARE(opened, (QStringList{"R 003 2026-03-10 08:00 2026-03-12 10:00 2/02 2 500.00",
                                      "C 003 2026-03-10 08:00 2026-03-12 10:00 2 500.00"}));
    }

    // Enter in a period field moves on to the next one, opening nothing.
    void enterInThePeriodMovesOn()
    {
        int opened = 0;
        // Counts every dialog. Any dialog opening here would be a failure.
        setModalRunner([&opened](QDialog *d) {
            ++opened;
            d->hide();
            return int(QDialog::Rejected);
        });
        TfrmDispo screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The order Enter is expected to move focus through.
        const char *order[] = {"edDateD", "edHreD", "edDateF", "edHreF"};
        child<QWidget>(&screen, order[0])->setFocus();
        // Three presses: each of the first three fields passes focus to the next one; Enter on
        // edHreF is not tried.
        for (int i = 0; i + 1 < 4; ++i) {
            QCOMPARE(screen.focusWidget(), child<QWidget>(&screen, order[i]));
            QTest::keyClick(screen.focusWidget(), Qt::Key_Return);
            QCOMPARE(screen.focusWidget(), child<QWidget>(&screen, order[i + 1]));
        }
        QCOMPARE(opened, 0);
        setModalRunner(nullptr);
    }

private:
    // Every date in these tests falls in one month, so only the day varies.
    static QDate march(int day) { return QDate(2026, 3, day); }
    static RentalPeriod period(int dayD, QTime timeD, int dayF, QTime timeF)
    {
        RentalPeriod p;
        p.dateD = march(dayD);
        p.timeD = timeD;
        p.dateF = march(dayF);
        p.timeF = timeF;
        return p;
    }
    // The plate is the code with a suffix, so each car's IMMAT is distinct. The rate goes through
    // Money and SqlValues in the form the code under test reads back.
    void addCar(const QString &code, const QString &desig, const QString &make, int rate, int km)
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCARS (CODE, DESIG, IMMAT, MARQUE, TARIF, KM) VALUES (?, ?, ?, ?, ?, ?)"),
                   {code, desig, code + QStringLiteral("-16"), make,
                    SqlValues::fromMoney(Money::fromUnits(rate)), km});
    }
    // Year and client are fixed. Dates and times are converted with SqlValues so they are stored
    // in the same form the free-car query compares.
    void addRental(const QString &number, const QString &state, const QString &car, int dayD, QTime timeD,
                   int dayF, QTime timeF)
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR) VALUES (?, '2026', ?, '0001', ?, ?, ?, ?, ?)"),
                   {number, state, car, SqlValues::fromDate(march(dayD)), SqlValues::fromTime(timeD),
                    SqlValues::fromDate(march(dayF)), SqlValues::fromTime(timeF)});
    }

    std::unique_ptr<TestDatabase> m_db;
};

// QTEST_MAIN supplies main; the .moc include adds the meta-object code that Q_OBJECT needs for a
// class declared in a .cpp file.
QTEST_MAIN(TestFreeCars)
#include "tst_freecars.moc"
