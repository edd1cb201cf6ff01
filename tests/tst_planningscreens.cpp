#include "app/tfrmmaincommands.h"
#include "core/appcontext.h"
#include "core/clock.h"
#include "core/formplacement.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "planning/tfrmnew_plan.h"
#include "planning/tfrmviewreserve.h"
#include "promptrecorder.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmreservation.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Both planning screens on a small fleet in March 2017: car 001 CLIO has a reservation from
// 5 to 7 March and a contract from 6 to 10 March; car 002 POLO a contract through the whole
// month.
class TestPlanningScreens : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        MainCommands::installScreenCommands();
        Clock::setFixed(QDateTime(QDate(2017, 3, 15), QTime(9, 0)));
        Shared::setWorkYear(2017);
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK')"));
        m_db->exec(QStringLiteral(
            "INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF) VALUES ('001', 'CLIO', '111-16', 45000000), "
            "('002', 'POLO', '222-16', 50000000)"));
        addRental("0001", "R", "001", QDate(2017, 3, 5), QDate(2017, 3, 7));
        addRental("0002", "C", "001", QDate(2017, 3, 6), QDate(2017, 3, 10));
        addRental("0003", "C", "002", QDate(2017, 2, 20), QDate(2017, 4, 5));
    }
    void cleanup()
    {
        setModalRunner(nullptr);
        Clock::reset();
        Shared::setWorkYear(0);
        m_db.reset();
    }

    // Opening on today's month of the work year; every bar of the month, the long one too.
    void planningOpensOnTodaysMonth()
    {
        TfrmNew_Plan plan;
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        QCOMPARE(plan.windowTitle(), QStringLiteral("Planning"));
        QCOMPARE(plan.PlanYear(), 2017);
        QCOMPARE(plan.PlanMonth(), 3);
        QCOMPARE(plan.layout().rowCount(), 2);
        QCOMPARE(plan.layout().barCount(), 3);
        QCOMPARE(plan.layout().barsOfRow(1).at(0).rect.left(), 2);
        QCOMPARE(child<QLabel>(&plan, "pnlExer")->text(), QStringLiteral("2017"));
        QCOMPARE(child<QLabel>(&plan, "lColWidth")->text(), QStringLiteral("28"));

        // Hovering a bar (where the next one does not overlap it) writes its text in the information line,
        // where it stays.
        auto *box = child<QAbstractScrollArea>(&plan, "myScrollBox");
        const QRect bar = plan.layout().barsOfRow(0).at(0).rect;
        QTest::mouseMove(box->viewport(), QPoint(bar.left() + 3, bar.center().y() - 42));
        const QString text =
            QStringLiteral("Véh.: CLIO - Client : ZERROUK du 05/03/2017 à 08:00 au 07/03/2017 à 18:00");
        QTRY_COMPARE(child<QLabel>(&plan, "lInfos")->text(), text);
        QTest::mouseMove(box->viewport(), QPoint(1, 1));
        QCOMPARE(child<QLabel>(&plan, "lInfos")->text(), text);
    }

    // On screen, CLIO's contract (6 to 10) overlaps its reservation (5 to 7): the reservation's
    // text stays over the contract's bar; the day separators show from the header's second row.
    void planningDrawsLabelsOverBars()
    {
        TfrmNew_Plan plan;
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        const QVector<PlanningGrid::Bar> &bars = plan.layout().barsOfRow(0);
        const QRect covered = PlanningGrid::Layout::labelRect(bars.at(0).rect).intersected(bars.at(1).rect);
        QVERIFY(!covered.isEmpty());
        auto *box = child<QAbstractScrollArea>(&plan, "myScrollBox");
        const QImage shown = box->viewport()->grab().toImage();
        const QPoint toViewport(0, -PlanningGrid::FirstBandTop);
        for (int x = covered.left(); x <= covered.right(); ++x)
            for (int y = covered.top(); y <= covered.bottom(); ++y)
                QVERIFY2(shown.pixel(QPoint(x, y) + toViewport) != Shared::ContractColor.rgb(),
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        QTest::mouseMove(box->viewport(), QPoint(covered.left(), covered.center().y()) + toViewport);
        QTRY_VERIFY(child<QLabel>(&plan, "lInfos")->text().contains(QStringLiteral("au 07/03/2017")));

        const QImage header = child<QWidget>(&plan, "grdDays")->grab().toImage();
        const QRgb green = QColor(225, 254, 222).rgb();
        for (int p : {1, 15, 25}) {
            const int x = plan.layout().separatorLeft(p);
            QVERIFY(header.pixel(x, PlanningGrid::SeparatorTop - 1) != green);
            for (int y = PlanningGrid::SeparatorTop; y < header.height(); ++y)
                QVERIFY2(header.pixel(x, y) == green, qPrintable(QStringLiteral("%1, %2").arg(p).arg(y)));
        }
    }

    // The table's keys, whatever control has the focus.
    void planningKeys()
    {
        TfrmNew_Plan plan;
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        QWidget *focus = child<QWidget>(&plan, "UpDown1");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Home);
        QCOMPARE(plan.PlanMonth(), 1);
        QTest::keyClick(focus, Qt::Key_Left);
        QCOMPARE(plan.PlanMonth(), 12);
        QCOMPARE(plan.PlanYear(), 2017);
        QTest::keyClick(focus, Qt::Key_Right);
        QCOMPARE(plan.PlanMonth(), 1);
        QTest::keyClick(focus, Qt::Key_End);
        QCOMPARE(plan.PlanMonth(), 12);
        QTest::keyClick(focus, Qt::Key_Up);
        QCOMPARE(plan.PlanYear(), 2018);
        QCOMPARE(child<QLabel>(&plan, "pnlExer")->text(), QStringLiteral("2018"));
        QTest::keyClick(focus, Qt::Key_Down);
        QTest::keyClick(focus, Qt::Key_Down);
        QCOMPARE(plan.PlanYear(), 2016);
        QTest::keyClick(focus, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(plan.PlanColWidth(), 29);
        QTest::keyClick(focus, Qt::Key_Minus, Qt::KeypadModifier);
        QTest::keyClick(focus, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(plan.PlanColWidth(), 28);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!plan.isVisible());
    }

    void planningYearStaysInItsRange()
    {
        Shared::setWorkYear(2100);
        TfrmNew_Plan plan;
        plan.show();
        QTest::keyClick(&plan, Qt::Key_Up);
        QCOMPARE(plan.PlanYear(), 2100);
    }

    // A stored width outside 28..100 is used as it is; the buttons move it only within them;
    // the width is kept for the next opening.
    void planningZoomAndStoredWidth()
    {
        const QString ini = appContext().formPlacementFile();
        FormPlacement::writeInt(ini, "INFOS", "PLAN_COLWIDTH", 120);
        {
            TfrmNew_Plan plan;
            plan.show();
            QCOMPARE(plan.PlanColWidth(), 120);
            QCOMPARE(plan.layout().bandRect(0).width(), 31 * 121);
            child<QToolButton>(&plan, "btn_Plus")->click();
            QCOMPARE(plan.PlanColWidth(), 120);
            child<QToolButton>(&plan, "btn_Minus")->click();
            QCOMPARE(plan.PlanColWidth(), 119);
            QCOMPARE(child<QLabel>(&plan, "lColWidth")->text(), QStringLiteral("119"));
            child<QPushButton>(&plan, "btnClose")->click();
        }
        QCOMPARE(FormPlacement::readInt(ini, "INFOS", "PLAN_COLWIDTH", 0), 119);
        FormPlacement::writeInt(ini, "INFOS", "PLAN_COLWIDTH", 28);
        TfrmNew_Plan plan;
        plan.show();
        child<QToolButton>(&plan, "btn_Minus")->click();
        QCOMPARE(plan.PlanColWidth(), 28);
        for (int i = 0; i < 80; ++i)
            child<QToolButton>(&plan, "btn_Plus")->click();
        QCOMPARE(plan.PlanColWidth(), 100);
        // A month tab click changes the month; a new year keeps it.
        QTest::mouseClick(child<QLabel>(&plan, "lMonth4"), Qt::LeftButton);
        QCOMPARE(plan.PlanMonth(), 4);
        QCOMPARE(plan.layout().barCount(), 1);
        QCOMPARE(plan.layout().bandRect(0).width(), 30 * 101);
    }

    void viewOpensOnSixMonthsWithTodaySelected()
    {
        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.windowTitle(), QStringLiteral("Consultation des Réservations"));
        QCOMPARE(child<QLabel>(&view, "lMonth1")->text(), QStringLiteral("Mars  2017"));
        QCOMPARE(child<QLabel>(&view, "lMonth6")->text(), QStringLiteral("Août  2017"));
        QCOMPARE(child<QLineEdit>(&view, "edYear")->text(), QStringLiteral("2017"));
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 15));
        QCOMPARE(view.currentCar(), QStringLiteral("001"));
        using ReservationCalendar::DayState;
        QCOMPARE(view.dayState(QDate(2017, 3, 6)), DayState::Reservation);
        QCOMPARE(view.dayState(QDate(2017, 3, 8)), DayState::Contract);
        QCOMPARE(view.dayState(QDate(2017, 3, 11)), DayState::Free);
        // Another car: the colours follow it.
        child<MasterGrid>(&view, "grdCar")->goToRow(1);
        QCOMPARE(view.currentCar(), QStringLiteral("002"));
        QCOMPARE(view.dayState(QDate(2017, 3, 11)), DayState::Contract);
    }

    // November goes on into the next year; the year buttons stay within 2000..2100.
    void viewPeriodControls()
    {
        TfrmViewReserve view;
        view.show();
        child<QComboBox>(&view, "cmbMonth")->setCurrentIndex(10);
        QCOMPARE(child<QLabel>(&view, "lMonth1")->text(), QStringLiteral("Novembre  2017"));
        QCOMPARE(child<QLabel>(&view, "lMonth3")->text(), QStringLiteral("Janvier  2018"));
        QCOMPARE(child<QLabel>(&view, "lMonth6")->text(), QStringLiteral("Avril  2018"));
        child<QToolButton>(&view, "spinYearUp")->click();
        QCOMPARE(child<QLabel>(&view, "lMonth1")->text(), QStringLiteral("Novembre  2018"));
        for (int i = 0; i < 100; ++i)
            child<QToolButton>(&view, "spinYearUp")->click();
        QCOMPARE(child<QLineEdit>(&view, "edYear")->text(), QStringLiteral("2100"));
        for (int i = 0; i < 200; ++i)
            child<QToolButton>(&view, "spinYearDown")->click();
        QCOMPARE(child<QLineEdit>(&view, "edYear")->text(), QStringLiteral("2000"));
    }

    // Clicks choose the day (an empty cell: today); the pop-up offers a new reservation only on
    // a free day of the current car; "Fermer" closes.
    void viewClicksAndPopup()
    {
        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *march = child<QWidget>(&view, "grdMonth1");
        // 1 March 2017 is a Wednesday: column 4 of the first week; 6 March is in week 2, column 2.
        QTest::mouseClick(march, Qt::LeftButton, {}, cellCentre(2, 2));
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 6));
        QMenu *menu = child<QMenu>(&view, "PopMnRsrv");
        QAction *add = child<QAction>(&view, "mnAdd");
        emit menu->aboutToShow();
        QVERIFY(!add->isEnabled());
        QTest::mouseClick(march, Qt::LeftButton, {}, cellCentre(1, 0));
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 15));
        QTest::mouseClick(march, Qt::LeftButton, {}, cellCentre(3, 4));
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 15));
        emit menu->aboutToShow();
        QVERIFY(add->isEnabled());
        child<QAction>(&view, "mnClose")->trigger();
        QVERIFY(!view.isVisible());
    }

    // A right click chooses its day before the pop-up judges it: after a left click on a free
    // day, a right click on a booked day offers no reservation; one on a free day books that day.
    void viewRightClickChoosesTheDay()
    {
        QStringList opened;
        setModalRunner([&](QDialog *d) {
            if (qobject_cast<TfrmReservation *>(d))
                opened << child<DateEdit>(d, "edDateD")->date().toString(Qt::ISODate);
            return int(QDialog::Rejected);
        });
        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *march = child<QWidget>(&view, "grdMonth1");
        QMenu *menu = child<QMenu>(&view, "PopMnRsrv");
        QAction *add = child<QAction>(&view, "mnAdd");
        QTest::mouseClick(march, Qt::LeftButton, {}, cellCentre(3, 0));
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 11));

        // Through the window, as the platform delivers it: the press, then the context menu.
        QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, march->mapTo(&view, cellCentre(2, 4)));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 8));
        QVERIFY(!add->isEnabled());
        menu->hide();

        QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, march->mapTo(&view, cellCentre(4, 2)));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(view.SelectedDay, QDate(2017, 3, 20));
        QVERIFY(add->isEnabled());
        add->trigger();
        menu->hide();
        QCOMPARE(opened, QStringList{QStringLiteral("2017-03-20")});
    }

    // A double-click on a free day opens the reservation screen on that car and day; what it
    // saves shows at once. On a booked day nothing opens.
    void viewDoubleClickMakesAReservation()
    {
        QStringList opened;
        setModalRunner([&](QDialog *d) {
            auto *s = qobject_cast<TfrmReservation *>(d);
            if (!s)
                return int(QDialog::Rejected);
            opened << child<QLineEdit>(d, "edCarId")->text() + QLatin1Char(' ') +
                          child<DateEdit>(d, "edDateD")->date().toString(Qt::ISODate) + QLatin1Char(' ') +
                          child<QLineEdit>(d, "edTarif")->text() + QLatin1Char(' ') +
                          child<QLineEdit>(d, "edAvance")->text();
            addRental("0009", "R", "001", QDate(2017, 3, 20), QDate(2017, 3, 21));
            return int(QDialog::Accepted);
        });
        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *march = child<QWidget>(&view, "grdMonth1");
        QTest::mouseDClick(march, Qt::LeftButton, {}, cellCentre(2, 3));
        QVERIFY(opened.isEmpty());
        QCOMPARE(view.dayState(QDate(2017, 3, 20)), ReservationCalendar::DayState::Free);
        QTest::mouseClick(march, Qt::LeftButton, {}, cellCentre(4, 0));
        QTest::mouseDClick(march, Qt::LeftButton, {}, cellCentre(4, 0));
        QCOMPARE(opened, QStringList{QStringLiteral("001 2017-03-18 4 500.00 3 000.00")});
        QCOMPARE(view.dayState(QDate(2017, 3, 20)), ReservationCalendar::DayState::Reservation);
    }

    // The rental screens' planning buttons open the planning screens.
    void rentalScreensOpenThePlanning()
    {
        QStringList opened;
        setModalRunner([&](QDialog *d) {
            opened << d->windowTitle();
            return int(QDialog::Rejected);
        });
        TfrmContrat contract;
        contract.show();
        child<QPushButton>(&contract, "btnPlan")->click();
        child<QPushButton>(&contract, "btnPlanning1")->click();
        TfrmReservation reservation;
        reservation.show();
        child<QPushButton>(&reservation, "btnPlanning")->click();
        QCOMPARE(opened, QStringList({"Planning", "Consultation des Réservations", "Planning"}));
    }

private:
    // Centre of a calendar cell (row 0 holds the titles).
    static QPoint cellCentre(int row, int column) { return QPoint(column * 30 + 2 + 14, row * 20 + 9); }

    void addRental(const QString &number, const QString &state, const QString &car, const QDate &start,
                   const QDate &end)
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR) VALUES (?, '2017', ?, '0001', ?, ?, '08:00:00', ?, '18:00:00')"),
                   {number, state, car, SqlValues::fromDate(start), SqlValues::fromDate(end)});
    }

    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestPlanningScreens)
#include "tst_planningscreens.moc"
