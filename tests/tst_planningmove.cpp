/*
 * Tests the planning grid's drag arithmetic, car filter and screens. The first tests call
 * PlanningMove::dragPlacement, Layout::barRect and PlanningMove::filterCars directly, with no
 * database. The later ones open TfrmNew_Plan or TfrmViewReserve on the TestDatabase that init
 * seeds with two cars and three rentals. They drive the grid viewport with press, move and release
 * events, answer prompts through PromptRecorder, and check the saved rows with stored(). Each
 * screen test relies on init having installed the screen commands, fixed the clock and set the
 * work year; cleanup undoes all of these, along with any modal runner a test set.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "planning/planningmove.h"
#include "planning/reservationcalendar.h"
#include "planning/tfrmnew_plan.h"
#include "planning/tfrmviewreserve.h"
#include "promptrecorder.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmreservation.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetmodal.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

#include <memory>

using PlanningGrid::Month;
using PlanningGrid::Rental;
using PlanningMove::Mode;
using PlanningMove::Placement;

namespace
{

// Every rental built here has the number "0001", and times are "HH:mm:ss" strings. The car and row
// are not set; the caller passes the row to dragPlacement itself.
Rental rental(const QDate &start, const QString &startTime, const QDate &end, const QString &endTime)
{
    Rental r;
    r.number = QStringLiteral("0001");
    r.start = start;
    r.startTime = startTime;
    r.end = end;
    r.endTime = endTime;
    return r;
}

QDate march(int day)
{
    // The year 2026 matches the work year set in init and the Month{2026, 3} passed to the
    // geometry tests.
    return QDate(2026, 3, day);
}

// Content x of a day and hour, as the bars are drawn.
int xOf(int day, int hour, int w)
{
    // A day column takes w + 1 pixels and an hour takes w / 24 pixels (integer division, so 1 px
    // at w 28 and 2 px at w 50), plus 2. Example: xOf(28, 12, 28) = 27 × 29 + 12 + 2 = 797.
    return (day - 1) * (w + 1) + (w / 24) * hour + 2;
}

} // namespace

// Pure placement tests come first, then screen tests against the seeded database described above
// init.
class TestPlanningMove : public QObject
{
    Q_OBJECT
private slots:
    // A drag in pixels turned into a period and a row (March 2026, 31 days, rows 0 to 3).
    void dragGeometry_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QString>("expected");               // "start - end / row"
        const int y = PlanningGrid::Layout::bandTop(1) + 10; // the rental's own row
        // The modes are stored in the data table as ints and turned back into Mode by Mode(mode)
        // in dragGeometry.
        const int move = int(Mode::Move), resize = int(Mode::Resize);
        // The rental: 28/03 10:30 -> 30/03 09:00 on row 1.
        QTest::newRow("two days later, across the month end")
            << 28 << move << QPoint(xOf(28, 12, 28), y) << QPoint(xOf(30, 12, 28), y)
            << "2026-03-30 10:30 - 2026-04-01 09:00 / 1";
        // Three days later puts the end on 2 April, past the month, and it is kept there rather
        // than cut at the 31st.
        QTest::newRow("onto the last day")
            << 28 << move << QPoint(xOf(28, 12, 28), y) << QPoint(xOf(31, 12, 28), y)
            << "2026-03-31 10:30 - 2026-04-02 09:00 / 1";
        // At w 28 the press and release are 5 px apart, and each pixel is one hour. Both ends move
        // by five hours, so the length of the rental is kept.
        QTest::newRow("five hours, one pixel an hour")
            << 28 << move << QPoint(xOf(28, 12, 28), y) << QPoint(xOf(28, 17, 28), y)
            << "2026-03-28 15:30 - 2026-03-30 14:00 / 1";
        // At w 50 the same five hours span 10 px. The result must match the previous row, so the
        // hour is read from the pixel scale and not from the raw distance.
        QTest::newRow("five hours, two pixels an hour")
            << 50 << move << QPoint(xOf(28, 12, 50), y) << QPoint(xOf(28, 17, 50), y)
            << "2026-03-28 15:30 - 2026-03-30 14:00 / 1";
        // Only 11 px lie between the 28th 20h and the 29th 2h, yet the result is six hours later.
        // The move counts one day minus eighteen hours, not eleven hours.
        QTest::newRow("across midnight by hours")
            << 28 << move << QPoint(xOf(28, 20, 28), y) << QPoint(xOf(29, 2, 28), y)
            << "2026-03-28 16:30 - 2026-03-30 15:00 / 1";
        // A release left of the grid (x −40) is not clamped to the 1st. The period moves into
        // February.
        QTest::newRow("back before the month") << 28 << move << QPoint(xOf(28, 12, 28), y) << QPoint(-40, y)
                                               << "2026-02-27 14:30 - 2026-03-01 13:00 / 1";
        // The press and release share the same x, so only the row changes, to 3; the dates and
        // times stay as they were.
        QTest::newRow("onto another car's row, same times")
            << 28 << move << QPoint(xOf(29, 0, 28), y)
            << QPoint(xOf(29, 0, 28), PlanningGrid::Layout::bandTop(3) + 30)
            << "2026-03-28 10:30 - 2026-03-30 09:00 / 3";
        // bandTop(9) lies past the 4 rows passed to dragPlacement, so the row stays 1. The day
        // still moves by one, from the one-column x shift.
        QTest::newRow("below every row keeps the car")
            << 28 << move << QPoint(xOf(29, 0, 28), y)
            << QPoint(xOf(30, 0, 28), PlanningGrid::Layout::bandTop(9))
            << "2026-03-29 10:30 - 2026-03-31 09:00 / 1";
        // The end's edge is drawn at 29 x 29 + 9 = 850 (W 28), 29 x 49 + 2 x 9 = 1439 (W 48).
        QTest::newRow("right end onto the last day's end")
            << 28 << resize << QPoint(850, y) << QPoint(30 * 29 + 24, y)
            << "2026-03-28 10:30 - 2026-04-01 00:00 / 1";
        // A resize ignores the 100 px of vertical movement: the row stays 1. The release at 1506
        // reads as the 31st 18:00 with 2 px per hour.
        QTest::newRow("right end to the 31st 18:00")
            << 48 << resize << QPoint(1439, y) << QPoint(30 * 49 + 2 * 18, y + 100)
            << "2026-03-28 10:30 - 2026-03-31 18:00 / 1";
        // x 839 lies past the 24th hour mark of the 29th (812 + 24 + 2 = 838) but still inside
        // that day's 29 px column. The expected end is midnight starting the 30th.
        QTest::newRow("right end in the day's margin")
            << 28 << resize << QPoint(850, y) << QPoint(28 * 29 + 27, y)
            << "2026-03-28 10:30 - 2026-03-30 00:00 / 1";
        // The grab is 4 px left of the edge at 850 and the drag is one full column (29 px). The
        // end moves exactly one day, keeping 09:00, so the grab offset adds no hours.
        QTest::newRow("right end grabbed left of its edge")
            << 28 << resize << QPoint(846, y) << QPoint(846 + 29, y)
            << "2026-03-28 10:30 - 2026-03-31 09:00 / 1";
    }
    // The rental sits on row 1 of a 4-row grid in March 2026. The result is printed in the "start
    // - end / row" form of the data rows.
    void dragGeometry()
    {
        QFETCH(int, w);
        QFETCH(int, mode);
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QString, expected);
        const Rental r = rental(march(28), QStringLiteral("10:30:00"), march(30), QStringLiteral("09:00:00"));
        // Arguments: rental, its current row 1, mode, press and release points, month, day width w
        // and row count 4.
        const Placement p =
            PlanningMove::dragPlacement(r, 1, Mode(mode), press, release, Month{2026, 3}, w, 4);
        const QString shown =
            p.dateD.toString(Qt::ISODate) + QLatin1Char(' ') + p.timeD.toString(QStringLiteral("HH:mm")) +
            QStringLiteral(" - ") + p.dateF.toString(Qt::ISODate) + QLatin1Char(' ') +
            p.timeF.toString(QStringLiteral("HH:mm")) + QStringLiteral(" / ") + QString::number(p.row);
        QCOMPARE(shown, expected);
    }

    // The drawn bar of a dropped period starts where the pointer put it.
    void droppedBarFollowsThePointer()
    {
        const Month month{2026, 3};
        const Rental r = rental(march(5), QStringLiteral("08:00:00"), march(7), QStringLiteral("18:00:00"));
        // The press is at the bar's own start (5th 8h) and the release at the 12th 14h, on row 0
        // of a one-row grid.
        const Placement p = PlanningMove::dragPlacement(r, 0, Mode::Move, QPoint(xOf(5, 8, 28), 50),
                                                        QPoint(xOf(12, 14, 28), 50), month, 28, 1);
        Rental moved = r;
        moved.start = p.dateD;
        moved.end = p.dateF;
        // The placement's QTime values are written back as "HH:mm:ss" strings, the form Rental
        // keeps its times in.
        moved.startTime = p.timeD.toString(QStringLiteral("HH:mm:ss"));
        moved.endTime = p.timeF.toString(QStringLiteral("HH:mm:ss"));
        // The expected left edge is xOf(12, 14, 28) = 11 × 29 + 14 + 2 = 335, the exact release x.
        QCOMPARE(PlanningGrid::Layout::barRect(moved, month, 28, 42).left(), xOf(12, 14, 28));
    }

    void filterKeepsMatchingCars()
    {
        const QVector<PlanningGrid::Car> cars = {
            {"001", "MÉGANE", "123-16"}, {"002", "CLIO", "777-31"}, {"013", "POLO", "555-16"}};
        // Collects the codes of the kept cars in the order filterCars returns them.
        const auto codes = [&](const QString &text) {
            QStringList kept;
            for (const PlanningGrid::Car &c : PlanningMove::filterCars(cars, text))
                kept << c.code;
            return kept;
        };
        // Lower-case, unaccented "megane" must match the designation "MÉGANE".
        QCOMPARE(codes(QStringLiteral("megane")), QStringList{"001"});
        // "-16" matches by registration, and two cars share it.
        QCOMPARE(codes(QStringLiteral("-16")), (QStringList{"001", "013"}));
        // "13" matches only the code 013; no registration or designation contains it.
        QCOMPARE(codes(QStringLiteral("13")), QStringList{"013"});
        // Text made only of blanks keeps all three cars.
        QCOMPARE(codes(QStringLiteral(" ")).size(), 3);
    }

    // On the screen: the database behind the drags (March 2026, today the 15th).
    //   car 001 CLIO: reservation 0001 5th 08:00 -> 7th 18:00; contract 0002 20th 08:00 -> 22nd 08:00
    //   car 002 POLO: contract 0003 10th 08:00 -> 12th 08:00, gone out (departure reading 12000)
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // Called before any screen is built in a test, since every screen test builds its form
        // after init.
        MainCommands::installScreenCommands();
        Clock::setFixed(QDateTime(march(15), QTime(9, 0)));
        Shared::setWorkYear(2026);
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK')"));
        m_db->exec(QStringLiteral(
            "INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF) VALUES ('001', 'CLIO', '111-16', 30000000), "
            "('002', 'POLO', '222-16', 40000000)"));
        // The state "R" or "C" decides which dialog a double-click opens: reservation or contract.
        addRental("0001", "R", "001", 5, "08:00:00", 7, "18:00:00", 0);
        addRental("0002", "C", "001", 20, "08:00:00", 22, "08:00:00", 0);
        addRental("0003", "C", "002", 10, "08:00:00", 12, "08:00:00", 12000);
    }
    void cleanup()
    {
        // The runner set in doubleClickOpensTheRecord captures a local list by reference. Clearing
        // it keeps a later test from calling into that destroyed list.
        setModalRunner(nullptr);
        Clock::reset();
        // The clock and work year are shared settings, so they are reset here or they would leak
        // into the next test.
        Shared::setWorkYear(0);
        m_db.reset();
    }

    // Yes: the row is saved where it was dropped; No: nothing changes.
    void dropAskedThenSaved()
    {
        PromptRecorder prompts;
        // Answers are queued in order: the first confirm gets No and the second gets Yes.
        prompts.answer(Prompt::Answer::No);
        prompts.answer(Prompt::Answer::Yes);
        TfrmNew_Plan plan;
        plan.resize(1200, 500);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        // Reservation 0001 dragged two days and three hours later onto POLO's row.
        drag(&plan, "0001", 2 * 29 + 3, PlanningGrid::RowPitch);
        // 2 × 29 + 3 px is two day columns and three 1-px hours: 5th 08:00 becomes 7th 11:00, and
        // 7th 18:00 becomes 9th 21:00. One RowPitch down is POLO's row.
        const QString question =
            QStringLiteral("confirm: Déplacer la location N° 0001 du 07/03/2026 à 11:00 au "
                           "09/03/2026 à 21:00 sur le véhicule POLO (222-16) ?");
        QCOMPARE(prompts.entries(), QStringList{question});
        QCOMPARE(stored("0001"), QStringLiteral("001 2026-03-05 08:00:00 2026-03-07 18:00:00 R"));
        // The row was left unchanged after the No, so the same drag from the same bar point gives
        // the same question again.
        drag(&plan, "0001", 2 * 29 + 3, PlanningGrid::RowPitch);
        QCOMPARE(prompts.entries(), (QStringList{question, question}));
        // After the Yes, the car, dates and times are written; the state stays R.
        QCOMPARE(stored("0001"), QStringLiteral("002 2026-03-07 11:00:00 2026-03-09 21:00:00 R"));
        // The grid shows it at once on its new row.
        QCOMPARE(plan.rowOfRental(indexOf(plan, "0001")), 1);
    }

    // Onto a busy period of the other car, and a contract whose car has gone out onto another car:
    // refused with their messages, nothing asked or written.
    void dropRefused()
    {
        // No answers are queued; the three drags below should raise only errors, never a confirm.
        PromptRecorder prompts;
        TfrmNew_Plan plan;
        plan.resize(1200, 500);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        // 0001 onto POLO on the 10th, over contract 0003.
        drag(&plan, "0001", 5 * 29, PlanningGrid::RowPitch);
        // 0003 (gone out) onto CLIO on the 14th, free there.
        drag(&plan, "0003", 4 * 29, -PlanningGrid::RowPitch);
        // 0002's right end pulled back before its start.
        dragRightEnd(&plan, "0002", -4 * 29);
        // One error per drag, in the order of the drags.
        QCOMPARE(
            prompts.entries(),
            (QStringList{
                "error: Le véhicule est loué pour cette période !",
                "error: Le véhicule de ce contrat est sorti (kilométrage de départ saisi) : le contrat ne "
                "peut pas changer de véhicule.",
                "error: La Date de retour doit être supérieure ou égale à la date de départ !"}));
        // None of the three rows changed.
        QCOMPARE(stored("0001"), QStringLiteral("001 2026-03-05 08:00:00 2026-03-07 18:00:00 R"));
        QCOMPARE(stored("0003"), QStringLiteral("002 2026-03-10 08:00:00 2026-03-12 08:00:00 C"));
        QCOMPARE(stored("0002"), QStringLiteral("001 2026-03-20 08:00:00 2026-03-22 08:00:00 C"));
    }

    // The gone-out contract still moves in time on its own car; its right end gives a new return.
    void contractMovesInTimeAndReturn()
    {
        PromptRecorder prompts;
        // One Yes for each of the two drags.
        prompts.answer(Prompt::Answer::Yes);
        prompts.answer(Prompt::Answer::Yes);
        TfrmNew_Plan plan;
        plan.resize(1200, 500);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        // 29 px is one day column on the same row: 10th–12th becomes 11th–13th.
        drag(&plan, "0003", 29, 0);
        QCOMPARE(stored("0003"), QStringLiteral("002 2026-03-11 08:00:00 2026-03-13 08:00:00 C"));
        // Pulling the right end 2 × 29 + 10 px moves the 13th 08:00 two days and ten hours, to the
        // 15th 18:00.
        dragRightEnd(&plan, "0003", 2 * 29 + 10);
        QCOMPARE(stored("0003"), QStringLiteral("002 2026-03-11 08:00:00 2026-03-15 18:00:00 C"));
        // Moving the contract leaves its departure reading as it was.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT KMDP FROM FCTR WHERE NUMCTR = '0003'")).toInt(), 12000);
        QCOMPARE(prompts.texts().size(), 2);
    }

    // Escape while dragging puts the bar back and keeps the screen; then Escape closes it,
    // wherever the focus is.
    void escape()
    {
        PromptRecorder prompts;
        TfrmNew_Plan plan;
        plan.resize(1200, 500);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        auto *box = child<QAbstractScrollArea>(&plan, "myScrollBox");
        const QPoint at = barPoint(plan, "0001");
        QTest::mousePress(box->viewport(), Qt::LeftButton, {}, at);
        // Built by hand so the move carries the held left button, which the grid needs to see a
        // drag.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(60, 0),
                         box->viewport()->mapToGlobal(at + QPoint(60, 0)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &move);
        // Escape during the drag cancels it; the window must stay open.
        QTest::keyClick(box->viewport(), Qt::Key_Escape);
        QVERIFY(plan.isVisible());
        // A release after the cancel must not drop the bar: no prompt is asked and the row is not
        // written.
        QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at + QPoint(60, 0));
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(stored("0001"), QStringLiteral("001 2026-03-05 08:00:00 2026-03-07 18:00:00 R"));

        auto *filter = child<QLineEdit>(&plan, "edFiltre");
        filter->setFocus();
        // Typing "pol" filters the cars down to POLO, which the checks below confirm.
        QTest::keyClicks(filter, QStringLiteral("pol"));
        QTest::keyClick(filter, Qt::Key_Left);
        QTest::keyClick(filter, Qt::Key_Home);
        QCOMPARE(plan.PlanMonth(), 3); // the filter's editing keys stay in the filter
        QCOMPARE(plan.cars().size(), 1);
        QCOMPARE(plan.cars().at(0).code, QStringLiteral("002"));
        // The same Escape now closes the screen, with the focus still in the filter.
        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY(!plan.isVisible());
    }

    // Escape typed on the window, as the keyboard delivers it to the focused control: the
    // screen closes from the year box, the filter and the grid alike.
    void escapeThroughTheWindow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("year box") << "UpDown1";
        QTest::newRow("filter") << "edFiltre";
        QTest::newRow("grid") << "myScrollBox";
    }
    void escapeThroughTheWindow()
    {
        QFETCH(QString, focus);
        TfrmNew_Plan plan;
        plan.show();
        // Waiting for the window to be active lets the key sent to the window handle reach the
        // focused widget.
        QVERIFY(QTest::qWaitForWindowActive(&plan));
        auto *target = plan.findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Focus can land on a child of the target, such as the scroll area's viewport, and may
        // settle only after events are processed.
        QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(plan.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!plan.isVisible());
    }

    // A double-click opens the record in the screen of its state; the grid reads it again after.
    void doubleClickOpensTheRecord()
    {
        QStringList opened;
        // Stands in for each modal dialog: it records which screen opened and which key, then
        // edits 0001's return date as a user would, and reports Accepted. The update runs for both
        // double-clicks.
        setModalRunner([&](QDialog *d) {
            if (auto *s = qobject_cast<TfrmReservation *>(d))
                opened << QStringLiteral("reservation ") + s->RecordKey;
            else if (auto *s = qobject_cast<TfrmContrat *>(d))
                opened << QStringLiteral("contract ") + s->RecordKey;
            m_db->exec(QStringLiteral("UPDATE FCTR SET DATEF_CTR = '2026-03-08' WHERE NUMCTR = '0001'"));
            return int(QDialog::Accepted);
        });
        TfrmNew_Plan plan;
        plan.resize(1200, 500);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        auto *box = child<QAbstractScrollArea>(&plan, "myScrollBox");
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, barPoint(plan, "0001"));
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, barPoint(plan, "0003"));
        QCOMPARE(opened, (QStringList{"reservation 0001", "contract 0003"}));
        // The grid read the rentals again after the dialog, so 0001 now ends on the 8th.
        QCOMPARE(plan.rentals().at(indexOf(plan, "0001")).end, march(8));
    }

    // Hovering a day of the monthly view names the rentals covering it, a reservation first;
    // a free day shows nothing.
    void monthlyViewTooltip()
    {
        // Contract 0004 starts on the 7th at 19:00, so that day is covered by both 0001 and 0004.
        addRental("0004", "C", "001", 7, "19:00:00", 9, "08:00:00", 0);
        using ReservationCalendar::dayTooltip;
        const QString reservation =
            QStringLiteral("Réservation N° 0001 - ZERROUK du 05/03/2026 08:00 au 07/03/2026 18:00");
        QCOMPARE(dayTooltip(m_db->db(), QStringLiteral("001"), march(5)), reservation);
        // On the 7th both rentals are listed, the reservation first, separated by a newline.
        QCOMPARE(dayTooltip(m_db->db(), QStringLiteral("001"), march(7)),
                 reservation +
                     QStringLiteral("\nContrat N° 0004 - ZERROUK du 07/03/2026 19:00 au 09/03/2026 08:00"));
        QCOMPARE(dayTooltip(m_db->db(), QStringLiteral("001"), march(10)), QString());
        // Contract 0003 is on car 002 from the 10th to the 12th, so the 5th is free for that car.
        QCOMPARE(dayTooltip(m_db->db(), QStringLiteral("002"), march(5)), QString());

        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view opens on the first car, 001.
        QCOMPARE(view.currentCar(), QStringLiteral("001"));
        // March 2026 begins on a Sunday: the 5th is in the first week, column 5 (Thursday).
        auto *grid = child<QWidget>(&view, "grdMonth1");
        const auto hover = [&](int row, int column) {
            // Aims at cell (row, column) with 30 px columns and 20 px rows. Example: hover(1, 5)
            // points at (166, 29).
            const QPoint at(column * 30 + 2 + 14, row * 20 + 9);
            QHelpEvent help(QEvent::ToolTip, at, grid->mapToGlobal(at));
            QApplication::sendEvent(grid, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hover(1, 5), reservation);
        // Retried until the tooltip shown for the 5th is no longer visible.
        QTRY_COMPARE(hover(2, 3), QString()); // the 10th
    }

private:
    void addRental(const QString &number, const QString &state, const QString &car, int dayD,
                   const QString &timeD, int dayF, const QString &timeF, int kmDp)
    {
        // Each row is for year 2026 and client 0001. Dates go through SqlValues::fromDate; times
        // are stored as given.
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR, KMDP) VALUES (?, '2026', ?, '0001', ?, ?, ?, ?, ?, ?)"),
                   {number, state, car, SqlValues::fromDate(march(dayD)), timeD,
                    SqlValues::fromDate(march(dayF)), timeF, kmDp});
    }
    QString stored(const QString &number) const
    {
        // The row is joined into one string "car dateD timeD dateF timeF state", the form the
        // tests compare against.
        return m_db
            ->scalar(QStringLiteral(
                         "SELECT CAR || ' ' || DATED_CTR || ' ' || HRED_CTR || ' ' || DATEF_CTR || ' ' || "
                         "HREF_CTR || ' ' || ETAT FROM FCTR WHERE NUMCTR = ?"),
                     {number})
            .toString();
    }
    static int indexOf(const TfrmNew_Plan &plan, const QString &number)
    {
        for (int i = 0; i < plan.rentals().size(); ++i)
            if (plan.rentals().at(i).number == number)
                return i;
        // Returns −1 when no rental in the grid has that number.
        return -1;
    }
    static QRect barRect(const TfrmNew_Plan &plan, const QString &number)
    {
        const int rental = indexOf(plan, number);
        // Only the bars of the rental's own row are searched; an empty QRect means no bar was
        // found.
        for (const PlanningGrid::Bar &bar : plan.layout().barsOfRow(plan.rowOfRental(rental)))
            if (bar.rental == rental)
                return bar.rect;
        return {};
    }
    // A viewport point inside the bar, away from its right end.
    static QPoint barPoint(const TfrmNew_Plan &plan, const QString &number)
    {
        const QRect bar = barRect(plan, number);
        // The point is 10 px inside the bar's left end, so it grabs the bar for a move rather than
        // its right end. Its y is shifted by FirstBandTop into viewport coordinates.
        return QPoint(bar.left() + 10, bar.center().y() - PlanningGrid::FirstBandTop);
    }
    static void dragFrom(TfrmNew_Plan *plan, const QPoint &from, int dx, int dy)
    {
        auto *viewport = child<QAbstractScrollArea>(plan, "myScrollBox")->viewport();
        const QPoint to = from + QPoint(dx, dy);
        // One press, one move with the left button held, and one release at the target, all on the
        // viewport.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    static void drag(TfrmNew_Plan *plan, const QString &number, int dx, int dy)
    {
        dragFrom(plan, barPoint(*plan, number), dx, dy);
    }
    static void dragRightEnd(TfrmNew_Plan *plan, const QString &number, int dx)
    {
        const QRect bar = barRect(*plan, number);
        // Pressing on bar.right() grabs the end edge, which makes the drag a resize; the vertical
        // offset is always 0.
        dragFrom(plan, QPoint(bar.right(), bar.center().y() - PlanningGrid::FirstBandTop), dx, 0);
    }

    // Created in init and dropped in cleanup, so each test starts from the same seeded rows.
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestPlanningMove)
#include "tst_planningmove.moc"
