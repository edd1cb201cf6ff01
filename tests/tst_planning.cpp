/*
 * Tests the rental planning grid and the reservation calendar. PlanningGrid::Layout gives each car
 * one band and each rental one bar within a month, sized from the column width w: a day takes w +
 * 1 pixels and an hour w / 24 whole pixels (28 gives 1, 60 gives 2, 20 gives 0). The same layout
 * answers hit tests, tells which rows are visible and lists the paint operations in order.
 * loadMonthRentals and loadCars read from a TestDatabase. ReservationCalendar lays months out in
 * weeks that start on Saturday, and CarPeriods gives each car's state on a day once its periods
 * have been added and finish() called. addRental stores every rental from 08:00 to 18:00.
 */
#include "core/sqlvalues.h"
#include "planning/planninggrid.h"
#include "planning/reservationcalendar.h"
#include "records/rentalrecord.h"

#include "testdirs.h"

#include <QtTest>

using namespace PlanningGrid;
using namespace ReservationCalendar;

namespace
{

// Builds a rental holding only the fields the layout uses; the state defaults to R and the car to
// 001.
Rental rental(const QDate &start, const QString &startTime, const QDate &end, const QString &endTime,
              const QString &state = QStringLiteral("R"), const QString &car = QStringLiteral("001"))
{
    Rental r;
    r.car = car;
    r.start = start;
    r.end = end;
    r.startTime = startTime;
    r.endTime = endTime;
    r.state = state;
    return r;
}

Month month(int year, int m)
{
    Month result;
    result.year = year;
    result.month = m;
    return result;
}

} // namespace

// Declared so that QTest data columns can hold these types.
Q_DECLARE_METATYPE(PlanningGrid::Rental)
Q_DECLARE_METATYPE(PlanningGrid::Month)
Q_DECLARE_METATYPE(ReservationCalendar::DayState)

class TestPlanning : public QObject
{
    Q_OBJECT
private slots:
    // Left and width of a bar in the band whose top is 42 (the first row).
    void barGeometry_data()
    {
        QTest::addColumn<Rental>("r");
        QTest::addColumn<Month>("m");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        const QDate mar25(2017, 3, 25), apr3(2017, 4, 3);
        // With W 28 a day is 29 pixels and an hour 1, so in March the bar's left is 24 × 29 + 8 +
        // 2 = 706 and its right edge 31 × 29 = 899, a width of 193.
        const Rental crossing = rental(mar25, "08:00:00", apr3, "18:00:00");
        // March: from day 25 hour 8 to the end of day 31 (31 x 29).
        QTest::newRow("25/03 08h - 03/04 18h in March, W 28")
            << crossing << month(2017, 3) << 28 << 24 * 29 + 8 + 2 << 31 * 29 - (24 * 29 + 10);
        // In April the bar starts at 2, the two-pixel margin, and ends on day index 2 at hour 18:
        // 2 × 29 + 18 = 76, a width of 74; the end gets no margin.
        QTest::newRow("25/03 08h - 03/04 18h in April, W 28")
            << crossing << month(2017, 4) << 28 << 2 << 2 * 29 + 18 - 2;
        // Zoomed: two pixels an hour.
        QTest::newRow("25/03 08h - 03/04 18h in March, W 60")
            << crossing << month(2017, 3) << 60 << 24 * 61 + 16 + 2 << 31 * 61 - (24 * 61 + 18);
        QTest::newRow("25/03 08h - 03/04 18h in April, W 60")
            << crossing << month(2017, 4) << 60 << 2 << 2 * 61 + 36 - 2;
        QTest::newRow("through the whole month")
            << rental(QDate(2017, 1, 20), "10:00:00", QDate(2017, 3, 2), "10:00:00") << month(2017, 2) << 28
            << 2 << 28 * 29 - 2;
        // Empty hours are read as the start of the day and its 24th hour: left 4 × 29 + 2 = 118,
        // end 4 × 29 + 24 = 140, width 22.
        QTest::newRow("one day, no hours") << rental(QDate(2017, 3, 5), "", QDate(2017, 3, 5), "")
                                           << month(2017, 3) << 28 << 4 * 29 + 2 << 24 - 2;
        // Unreadable hours fall back the same way as empty ones, so the bar runs from 5 March at
        // 0h to 6 March at 24h.
        QTest::newRow("unreadable hours") << rental(QDate(2017, 3, 5), "x9:00", QDate(2017, 3, 6), "?")
                                          << month(2017, 3) << 28 << 4 * 29 + 2 << 29 + 24 - 2;
        // 10h to 11h is one pixel less the two-pixel margin, which is below the minimum, so the
        // width becomes MinBarWidth; the same happens when the end comes before the start.
        QTest::newRow("same two hours: minimum width")
            << rental(QDate(2017, 3, 5), "10:00:00", QDate(2017, 3, 5), "11:00:00") << month(2017, 3) << 28
            << 4 * 29 + 12 << MinBarWidth;
        QTest::newRow("end before start: minimum width")
            << rental(QDate(2017, 3, 6), "10:00:00", QDate(2017, 3, 5), "10:00:00") << month(2017, 3) << 28
            << 5 * 29 + 12 << MinBarWidth;
        // Stored widths outside 28..100 are used as they are: no hour width below 24.
        QTest::newRow("W 20 stored") << rental(QDate(2017, 3, 2), "12:00:00", QDate(2017, 3, 4), "12:00:00")
                                     << month(2017, 3) << 20 << 21 + 2 << 3 * 21 - 23;
        // W 20 gives 21-pixel days and 0-pixel hours, so 2 March 12h to 4 March 12h runs from 23
        // to 63, a width of 40; W 120 gives 121-pixel days and 5-pixel hours, so the left is 121 +
        // 60 + 2 = 183.
        QTest::newRow("W 120 stored") << rental(QDate(2017, 3, 2), "12:00:00", QDate(2017, 3, 4), "12:00:00")
                                      << month(2017, 3) << 120 << 121 + 60 + 2 << 3 * 121 + 60 - (121 + 62);
    }
    void barGeometry()
    {
        QFETCH(Rental, r);
        QFETCH(Month, m);
        QFETCH(int, w);
        QFETCH(int, left);
        QFETCH(int, width);
        // bandTop(0) is the top of the first band; the bar sits 3 pixels below it, and its height
        // is fixed whatever the rental.
        const QRect rect = Layout::barRect(r, m, w, Layout::bandTop(0));
        QCOMPARE(rect.left(), left);
        QCOMPARE(rect.width(), width);
        QCOMPARE(rect.top(), FirstBandTop + 3);
        QCOMPARE(rect.height(), BarHeight);
    }

    // A return at 10 h and the next departure at 14 h the same day: two bars apart.
    void sameDayRentalsDoNotOverlap()
    {
        // With W 28 the returned bar's last pixel is 9 × 29 + 10 − 1 = 270, and the next bar
        // starts at 9 × 29 + 14 + 2 = 277.
        for (int w : {28, 48, 100}) {
            const QRect returned = Layout::barRect(
                rental(QDate(2017, 3, 8), "08:00:00", QDate(2017, 3, 10), "10:00:00"), month(2017, 3), w, 42);
            const QRect next =
                Layout::barRect(rental(QDate(2017, 3, 10), "14:00:00", QDate(2017, 3, 12), "08:00:00"),
                                month(2017, 3), w, 42);
            QVERIFY2(returned.right() < next.left(), qPrintable(QString::number(w)));
        }
    }

    // Rows, bands, the records of cars without a row, and what lies under a point.
    void layoutRowsAndHitTest()
    {
        // Rows follow the order the cars are given in, not their codes: row 0 is car 002, row 1
        // car 001 and row 2 car 004.
        const QVector<Car> cars = {{"002", "CLIO", "111"}, {"001", "POLO", "222"}, {"004", "YARIS", "333"}};
        // Rental 3 belongs to car 003, which has no row, so it gets no bar; state C marks a
        // contract.
        const QVector<Rental> rentals = {
            rental(QDate(2017, 3, 2), "08:00:00", QDate(2017, 3, 4), "08:00:00", "C", "001"),
            rental(QDate(2017, 3, 6), "08:00:00", QDate(2017, 3, 7), "08:00:00", "R", "001"),
            rental(QDate(2017, 3, 1), "08:00:00", QDate(2017, 3, 9), "08:00:00", "R", "002"),
            rental(QDate(2017, 3, 1), "08:00:00", QDate(2017, 3, 9), "08:00:00", "C", "003"),
        };
        const Layout layout(cars, rentals, month(2017, 3), 28);
        QCOMPARE(layout.rowCount(), 3);
        QCOMPARE(layout.barCount(), 3);
        QCOMPARE(layout.barsOfRow(0).size(), 1);
        // Each bar keeps the index of its rental in the input vector.
        QCOMPARE(layout.barsOfRow(0).at(0).rental, 2);
        QCOMPARE(layout.barsOfRow(1).size(), 2);
        QVERIFY(layout.barsOfRow(1).at(0).contract);
        QVERIFY(!layout.barsOfRow(1).at(1).contract);
        QVERIFY(layout.barsOfRow(2).isEmpty());
        // Bands are 35 pixels high and start every 37 pixels from 42, so band 2 starts at 116 and
        // is as wide as March's 31 days of 29 pixels.
        QCOMPARE(layout.bandRect(2), QRect(0, 42 + 2 * 37, 31 * 29, 35));
        QCOMPARE(layout.contentHeight(), 42 + 3 * 37);

        const QRect second = layout.barsOfRow(1).at(1).rect;
        // A bar's hit test includes every pixel on its edges and none of the pixels just outside
        // it.
        QCOMPARE(layout.rentalAt(second.center()), 1);
        QCOMPARE(layout.rentalAt(second.topLeft()), 1);
        QCOMPARE(layout.rentalAt(second.bottomRight()), 1);
        QCOMPARE(layout.rentalAt(second.topLeft() - QPoint(1, 0)), -1);
        QCOMPARE(layout.rentalAt(QPoint(second.left(), 42 + 37 - 1)), -1); // between the bands
        QCOMPARE(layout.rentalAt(QPoint(5, 20)), -1);                      // in the header
        // x 30, y 62 lies on rental 2's bar in row 0, which starts at 10 (1 March, 08h); row 2 has
        // no bars at all.
        QCOMPARE(layout.rentalAt(QPoint(30, 42 + 20)), 2);
        QCOMPARE(layout.rentalAt(QPoint(30, 42 + 2 * 37 + 20)), -1);
    }

    // Bottom to top: separators from 30 down, bands, every bar, then every label, so that a
    // later bar of an overlapping record never hides an earlier record's text.
    void drawingOrderAndShapes()
    {
        const QVector<Car> cars = {{"001", "CLIO", "111"}, {"002", "POLO", "222"}};
        const QVector<Rental> rentals = {
            rental(QDate(2017, 3, 5), "08:00:00", QDate(2017, 3, 7), "18:00:00", "R", "001"),
            rental(QDate(2017, 3, 6), "08:00:00", QDate(2017, 3, 10), "18:00:00", "C", "001"),
            rental(QDate(2017, 3, 1), "08:00:00", QDate(2017, 3, 3), "18:00:00", "C", "002"),
        };
        const Layout layout(cars, rentals, month(2017, 3), 28);
        // Asks for everything inside a 500-pixel-high area that starts at the top of the grid.
        const QVector<DrawOp> ops = layout.drawOps(QRect(0, 0, layout.contentWidth(), 500));
        QString kinds;
        QStringList rentalsInOrder;
        for (const DrawOp &op : ops) {
            // Each kind is an index into the string snbl: separator, band, bar, label.
            kinds += QStringLiteral("snbl").at(op.kind);
            if (op.kind == DrawOp::Bar || op.kind == DrawOp::Label)
                rentalsInOrder << QString::number(op.rental);
        }
        // 31 separators, two bands, then the three bars and the three labels, each set in rental
        // order.
        QCOMPARE(kinds, QString(31, 's') + "nn" + "bbb" + "lll");
        QCOMPARE(rentalsInOrder.join(' '), QStringLiteral("0 1 2 0 1 2"));
        // Separator p is one pixel wide at x = p × 29 + 1 and runs from y 30 down to the bottom of
        // the requested area.
        for (int p = 1; p <= 31; ++p)
            QCOMPARE(ops.at(p - 1).rect, QRect(p * 29 + 1, 30, 1, 500 - 30));
        for (int i = 0; i < 3; ++i) {
            const QRect bar = ops.at(33 + i).rect;
            const int bandTop = Layout::bandTop(i < 2 ? 0 : 1);
            // A label sits 2 pixels inside the sides of its bar and 4 pixels below the top of its
            // band, is 29 pixels high and carries its bar's contract flag.
            QCOMPARE(ops.at(36 + i).rect, QRect(bar.left() + 2, bandTop + 4, bar.width() - 4, 29));
            QCOMPARE(ops.at(36 + i).contract, ops.at(33 + i).contract);
        }
        // The header strip holds the separators' tops only.
        const QVector<DrawOp> header = layout.drawOps(QRect(0, 0, layout.contentWidth(), FirstBandTop));
        // The area above FirstBandTop holds only the 31 separators, each starting at SeparatorTop.
        QCOMPARE(header.size(), 31);
        QCOMPARE(header.first().rect.top(), SeparatorTop);

        // What the pointer is over is what shows on top: the earlier record's text covers the
        // later bar's edge, down to its last line under the bar.
        const QRect later = layout.barsOfRow(0).at(1).rect;
        QCOMPARE(layout.rentalAt(QPoint(later.left(), later.center().y())), 0);
        QCOMPARE(layout.rentalAt(QPoint(later.left() + 2, later.center().y())), 1);
        const QRect earlierLabel = Layout::labelRect(layout.barsOfRow(0).at(0).rect);
        QCOMPARE(layout.rentalAt(QPoint(earlierLabel.left(), earlierLabel.bottom())), 0);
        QCOMPARE(layout.rentalAt(QPoint(later.right() - 1, earlierLabel.bottom())), -1);
    }

    void visibleRows_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Header only gives an empty range, first 0 and last -1; a range inside the 2-pixel gap
        // after a band gives first 1 and last 0, which is also empty.
        QTest::newRow("header only") << 0 << 41 << 0 << -1;
        QTest::newRow("first band's top line") << 0 << 42 << 0 << 0;
        QTest::newRow("gap after the first band") << 77 << 78 << 1 << 0;
        // Top is the last line of band 10 (446) and bottom the first line of band 12 (486), so
        // rows 10 to 12 are visible.
        QTest::newRow("middle") << 42 + 37 * 10 + 34 << 42 + 37 * 12 << 10 << 12;
        // With 100 cars the last row is capped at 99.
        QTest::newRow("past the end") << 42 + 37 * 98 << 10000 << 98 << 99;
    }
    void visibleRows()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, first);
        QFETCH(int, last);
        // 100 default cars and no rentals, since only the number of rows matters here.
        QVector<Car> cars(100);
        const Layout layout(cars, {}, month(2017, 3), 28);
        int f = -1, l = -1;
        layout.rowsBetween(top, bottom, &f, &l);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
    }

    // Only the month's days are listed; Thursday and Friday are the week-end.
    void dayHeader_data()
    {
        QTest::addColumn<Month>("m");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("firstAbbrev");
        QTest::addColumn<QString>("weekendDays");
        // 1 February 2017 is a Wednesday, Mer; its Thursday and Friday pairs are 2 and 3, 9 and
        // 10, and so on.
        QTest::newRow("February 2017, 28 days") << month(2017, 2) << 28 << "Mer"
                                                << "2 3 9 10 16 17 23 24";
        QTest::newRow("February 2016, 29 days") << month(2016, 2) << 29 << "Lun"
                                                << "4 5 11 12 18 19 25 26";
        QTest::newRow("April 2017, 30 days") << month(2017, 4) << 30 << "Sam"
                                             << "6 7 13 14 20 21 27 28";
        QTest::newRow("March 2017, 31 days") << month(2017, 3) << 31 << "Mer"
                                             << "2 3 9 10 16 17 23 24 30 31";
    }
    void dayHeader()
    {
        QFETCH(Month, m);
        QFETCH(int, days);
        QFETCH(QString, firstAbbrev);
        QFETCH(QString, weekendDays);
        const QVector<DayColumn> header = PlanningGrid::dayHeader(m);
        QCOMPARE(header.size(), days);
        QCOMPARE(header.first().abbrev, firstAbbrev);
        QCOMPARE(header.last().number, QString::number(days));
        QStringList weekend;
        for (const DayColumn &c : header) {
            // The week-end flag must be set for Jeu and Ven and for no other abbreviation.
            QCOMPARE(c.weekend, c.abbrev == QLatin1String("Jeu") || c.abbrev == QLatin1String("Ven"));
            if (c.weekend)
                weekend << c.number;
        }
        QCOMPARE(weekend.join(' '), weekendDays);
        // The band is as long as the month's columns, whatever the zoom.
        const Layout layout(QVector<Car>(1), {}, m, 40);
        QCOMPARE(layout.bandRect(0).width(), days * 41);
    }

    void barText()
    {
        Rental r = rental(QDate(2017, 3, 25), "08:00:00", QDate(2017, 4, 3), "18:30:00");
        r.clientName = QStringLiteral("BENALI Karim");
        // Dates are written as dd/MM/yyyy and hours as hh:mm, so the seconds of 18:30:00 are
        // dropped.
        QCOMPARE(PlanningGrid::barText(r, QStringLiteral("CLIO 4")),
                 QStringLiteral(
                     "Véh.: CLIO 4 - Client : BENALI Karim du 25/03/2017 à 08:00 au 03/04/2017 à 18:30"));
    }

    // The month's records: those overlapping it, in car then start order, client names joined.
    void monthRentalsOverlapTheMonth()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'BENALI')"));
        addRental(db, "0001", "002", QDate(2017, 3, 25), QDate(2017, 4, 3));        // ends in April
        addRental(db, "0002", "001", QDate(2017, 2, 10), QDate(2017, 5, 3));        // through April
        addRental(db, "0003", "001", QDate(2017, 4, 30), QDate(2017, 5, 2));        // starts in April
        addRental(db, "0004", "001", QDate(2017, 3, 1), QDate(2017, 3, 31));        // before
        addRental(db, "0005", "001", QDate(2017, 5, 1), QDate(2017, 5, 2));         // after
        addRental(db, "0006", "003", QDate(2016, 4, 1), QDate(2016, 4, 30));        // April of another year
        addRental(db, "0007", "003", QDate(2017, 4, 1), QDate(2017, 4, 1), "9999"); // unknown client
        QString error;
        QStringList numbers;
        for (const Rental &r : loadMonthRentals(db.db(), month(2017, 4), &error))
            numbers << r.number;
        // April 2017 lists car 001's 0002 (from 10 February) and 0003 (from 30 April), then car
        // 002's 0001, then car 003's 0007; 0004, 0005 and the 2016 record 0006 fall outside it.
        QCOMPARE(numbers.join(' '), QStringLiteral("0002 0003 0001 0007"));
        const QVector<Rental> rentals = loadMonthRentals(db.db(), month(2017, 4), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rentals.at(0).clientName, QStringLiteral("BENALI"));
        QCOMPARE(rentals.at(0).startTime, QStringLiteral("08:00:00"));
        QCOMPARE(rentals.at(3).clientName, QStringLiteral("???"));

        db.exec(QStringLiteral(
            "INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('002', 'AUDI', 'A'), ('001', 'BMW', 'B')"));
        const QVector<Car> cars = loadCars(db.db(), &error);
        QCOMPARE(cars.size(), 2);
        QCOMPARE(cars.at(0).code, QStringLiteral("002"));
        const Layout layout(cars, rentals, month(2017, 4), 28);
        QCOMPARE(layout.barCount(), 3); // car 003 has no row
        // Row 1 is car 001, whose bar 0002 runs through all of April: it starts at the margin, 2,
        // and ends after 30 days, at 30 × 29 − 1 = 869.
        QCOMPARE(layout.barsOfRow(1).at(0).rect.left(), 2);
        QCOMPARE(layout.barsOfRow(1).at(0).rect.right(), 30 * 29 - 1);
    }

    // Each bar's client name is its own client's, read by key in every part of the month's
    // statement (starts in the month, ends in it, runs through it); a client without a row, or
    // without a name, reads "???"; a client with several records gets its name on each.
    void monthClientNamesByKey()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'BENALI'), ('0002', 'ZERROUK'), "
                               "('0003', 'HAMIDI'), ('0004', NULL), ('0010', 'AUTRE')"));
        addRental(db, "0001", "001", QDate(2017, 4, 10), QDate(2017, 4, 12), "0002"); // starts in April
        addRental(db, "0002", "001", QDate(2017, 3, 30), QDate(2017, 4, 2), "0003");  // ends in April
        addRental(db, "0003", "002", QDate(2017, 3, 31), QDate(2017, 5, 1), "0009"); // through, no client row
        addRental(db, "0004", "002", QDate(2017, 5, 2), QDate(2017, 5, 3), "0001");  // after April
        addRental(db, "0005", "003", QDate(2017, 4, 20), QDate(2017, 4, 21), "0002"); // same client again
        addRental(db, "0006", "003", QDate(2017, 4, 22), QDate(2017, 4, 23), "0004"); // client without a name
        addRental(db, "0007", "004", QDate(2017, 4, 25), QDate(2017, 4, 26), "");     // no client code
        QString error;
        QStringList got;
        for (const Rental &r : loadMonthRentals(db.db(), month(2017, 4), &error))
            got << r.number + QLatin1Char('=') + r.clientName;
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(got.join(' '),
                 QStringLiteral("0002=HAMIDI 0001=ZERROUK 0003=??? 0005=ZERROUK 0006=??? 0007=???"));
    }

    // The part of the statement that finds records running through the month is bounded by
    // the longest record: a record longer than any before it, saved after a first redraw, is
    // still found, in the months it runs through and only there.
    void aRecordLongerThanAnyBeforeIsFound()
    {
        TestDatabase db;
        addRental(db, "0001", "001", QDate(2017, 3, 28), QDate(2017, 4, 2)); // crosses into April
        addRental(db, "0002", "002", QDate(2017, 4, 29), QDate(2017, 5, 1)); // crosses into May
        QString error;
        const auto numbers = [&](int year, int m) {
            QStringList out;
            for (const Rental &r : loadMonthRentals(db.db(), month(year, m), &error))
                out << r.number;
            return out.join(' ');
        };
        // Before the long record is saved, April finds the two records that cross its edges and
        // May finds only 0002.
        QCOMPARE(numbers(2017, 4), QStringLiteral("0001 0002"));
        QCOMPARE(numbers(2017, 5), QStringLiteral("0002"));

        Records::RentalRecord longer;
        longer.number = QStringLiteral("0003");
        longer.client = QStringLiteral("0001");
        longer.car = QStringLiteral("003");
        longer.dateD = QDate(2016, 12, 31);
        longer.dateF = QDate(2017, 6, 1);
        longer.timeD = QTime(8, 0);
        longer.timeF = QTime(8, 0);
        QString number;
        // Written through the records layer with state C; it runs from 31 December 2016 to 1 June
        // 2017, longer than either earlier record.
        QVERIFY2(
            Records::writeRentalRecord(db.db(), longer, QStringLiteral("C"), 2017, false, &number, &error),
            qPrintable(error));
        // The record must show in every month it touches, including February, which it runs
        // through without starting or ending there, and in no month outside its span.
        QCOMPARE(numbers(2016, 12), QStringLiteral("0003"));
        QCOMPARE(numbers(2017, 2), QStringLiteral("0003"));
        QCOMPARE(numbers(2017, 4), QStringLiteral("0001 0002 0003"));
        QCOMPARE(numbers(2017, 6), QStringLiteral("0003"));
        QCOMPARE(numbers(2017, 7), QString());
        QCOMPARE(numbers(2016, 11), QString());
        QVERIFY2(error.isEmpty(), qPrintable(error));

        int longest = 0;
        QVERIFY(Records::longestRentalDays(db.db(), &longest, &error));
        // 31 December 2016 to 1 June 2017 is 152 days, the value longestRentalDays must now
        // report.
        const int span = int(QDate(2016, 12, 31).daysTo(QDate(2017, 6, 1)));
        QCOMPARE(longest, span);
    }

    void engineErrorIsReported()
    {
        TestDatabase db;
        // Each table file is attached under its table's name; the server folds names to lower case.
        db.exec(TestServer::enabled() ? QStringLiteral("DROP TABLE FCTR")
                                      : QStringLiteral("DROP TABLE FCTR.FCTR"));
        QString error;
        // Both readers fail, each returning nothing and an error text that names the missing
        // table.
        QVERIFY(loadMonthRentals(db.db(), month(2017, 4), &error).isEmpty());
        QVERIFY2(error.contains(QStringLiteral("FCTR"), Qt::CaseInsensitive), qPrintable(error));
        CarPeriods periods;
        error.clear();
        QVERIFY(!loadCarPeriods(db.db(), QStringLiteral("001"), &periods, &error));
        QVERIFY2(error.contains(QStringLiteral("FCTR"), Qt::CaseInsensitive), qPrintable(error));
    }

    // Saturday-first weeks; each cell's date.
    void calendarCells_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("m");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("lastRow");
        // 1 March 2019 is a Friday, the seventh column, so the month needs a sixth row for the
        // 30th and 31st; empty cells hold 0.
        QTest::newRow("31 days from a Friday: six rows") << 2019 << 3 << "0 0 0 0 0 0 1"
                                                         << "30 31 0 0 0 0 0";
        QTest::newRow("from a Saturday") << 2017 << 4 << "1 2 3 4 5 6 7"
                                         << "0 0 0 0 0 0 0";
        QTest::newRow("28 days from a Saturday: four rows") << 2014 << 2 << "1 2 3 4 5 6 7"
                                                            << "0 0 0 0 0 0 0";
        QTest::newRow("from a Sunday") << 2017 << 1 << "0 1 2 3 4 5 6"
                                       << "0 0 0 0 0 0 0";
    }
    void calendarCells()
    {
        QFETCH(int, year);
        QFETCH(int, m);
        QFETCH(QString, firstRow);
        QFETCH(QString, lastRow);
        const Calendar c = calendar(year, m);
        auto row = [&c](int r) {
            QStringList cells;
            for (int col = 0; col < 7; ++col)
                cells << QString::number(c.day[r][col]);
            return cells.join(' ');
        };
        QCOMPARE(row(0), firstRow);
        QCOMPARE(row(5), lastRow);
        int count = 0;
        // Every non-zero cell maps to a date with that day and that column and every empty cell to
        // an invalid date; the number of non-zero cells equals the month's length.
        for (int r = 0; r < Weeks; ++r)
            for (int col = 0; col < 7; ++col)
                if (c.day[r][col]) {
                    ++count;
                    const QDate d = c.dateAt(r, col);
                    QCOMPARE(d.day(), c.day[r][col]);
                    QCOMPARE(columnOf(d), col);
                } else {
                    QVERIFY(!c.dateAt(r, col).isValid());
                }
        QCOMPARE(count, QDate(year, m, 1).daysInMonth());
    }

    void sixMonthsCrossTheYear()
    {
        const QVector<Calendar> months = sixMonths(2017, 11);
        QStringList labels;
        for (const Calendar &c : months)
            labels << c.label;
        // Labels put two blanks between the French month name and the year, and the six months
        // starting in November 2017 run on into 2018.
        QCOMPARE(labels, QStringList({"Novembre  2017", "Décembre  2017", "Janvier  2018", "Février  2018",
                                      "Mars  2018", "Avril  2018"}));
        // 1 January 2018, a Monday, falls in row 0, column 2 of the Saturday-first week.
        QCOMPARE(months.at(2).dateAt(0, 2), QDate(2018, 1, 1)); // a Monday
        QCOMPARE(columnTitles(), QStringList({"Sam", "Dim", "Lun", "Mar", "Mer", "Jeu", "Ven"}));
    }

    // Car 001: R 5-7, C 6-10, state "X" 15-16, R 20-40 and a short R 22-23 inside it; days of
    // March 2017 (40 = 9 April).
    void dayStates_data()
    {
        QTest::addColumn<QString>("car");
        QTest::addColumn<int>("day");
        QTest::addColumn<DayState>("state");
        QTest::newRow("before everything") << "001" << 4 << DayState::Free;
        QTest::newRow("reservation's first day") << "001" << 5 << DayState::Reservation;
        QTest::newRow("reservation and contract: reservation") << "001" << 7 << DayState::Reservation;
        QTest::newRow("contract only") << "001" << 8 << DayState::Contract;
        QTest::newRow("contract's last day") << "001" << 10 << DayState::Contract;
        QTest::newRow("after the contract") << "001" << 11 << DayState::Free;
        QTest::newRow("another state stays free") << "001" << 15 << DayState::Free;
        // Day 25 lies past the short 22-23 period but inside the long 20-40 one, so it must still
        // read as a reservation.
        QTest::newRow("long period past a short one inside it") << "001" << 25 << DayState::Reservation;
        QTest::newRow("long period's last day") << "001" << 40 << DayState::Reservation;
        QTest::newRow("after the long period") << "001" << 41 << DayState::Free;
        QTest::newRow("other car") << "002" << 6 << DayState::Free;
    }
    void dayStates()
    {
        QFETCH(QString, car);
        QFETCH(int, day);
        QFETCH(DayState, state);
        CarPeriods periods;
        // base is 28 February, so addDays(n) gives n March up to 31, and 40 gives 9 April.
        const QDate base(2017, 2, 28);
        // Periods are added out of date order, and finish() is called before any query.
        periods.add("001", base.addDays(20), base.addDays(40), "R");
        periods.add("001", base.addDays(22), base.addDays(23), "R");
        periods.add("001", base.addDays(6), base.addDays(10), "C");
        periods.add("001", base.addDays(5), base.addDays(7), "R");
        periods.add("001", base.addDays(15), base.addDays(16), "X");
        periods.finish();
        QCOMPARE(periods.state(car, base.addDays(day)), state);
        QCOMPARE(periods.hasReservation(car, base.addDays(day)), state == DayState::Reservation);
    }

    // One car's periods come from the table on demand; a car without records is still known.
    void carPeriodsFromTheTable()
    {
        TestDatabase db;
        addRental(db, "0001", "001", QDate(2017, 3, 5), QDate(2017, 3, 7), "0001", "C");
        addRental(db, "0002", "002", QDate(2017, 3, 5), QDate(2017, 3, 7));
        CarPeriods periods;
        QString error;
        // Each call loads one car's periods into the same CarPeriods; car 003 has no rows but
        // still counts as loaded, while car 002 was never asked for.
        QVERIFY(loadCarPeriods(db.db(), "001", &periods, &error));
        QVERIFY(loadCarPeriods(db.db(), "003", &periods, &error));
        QVERIFY(periods.contains("001"));
        QVERIFY(periods.contains("003"));
        QVERIFY(!periods.contains("002"));
        // The contract's last day, 7 March, counts as covered, but the day after does not.
        QVERIFY(periods.hasContract("001", QDate(2017, 3, 7)));
        QVERIFY(!periods.hasContract("001", QDate(2017, 3, 8)));
        QCOMPARE(periods.state("002", QDate(2017, 3, 6)), DayState::Free);
    }

private:
    static void addRental(const TestDatabase &db, const QString &number, const QString &car,
                          const QDate &start, const QDate &end,
                          const QString &client = QStringLiteral("0001"),
                          const QString &state = QStringLiteral("R"))
    {
        // Every seeded rental has year 2017, starts at 08:00:00 and ends at 18:00:00; its dates go
        // through SqlValues::fromDate.
        db.exec(QStringLiteral(
                    "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                    "HREF_CTR) VALUES (?, '2017', ?, ?, ?, ?, '08:00:00', ?, '18:00:00')"),
                {number, state, client, car, SqlValues::fromDate(start), SqlValues::fromDate(end)});
    }
};

QTEST_GUILESS_MAIN(TestPlanning)
#include "tst_planning.moc"
