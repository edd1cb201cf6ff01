// The planning screens of one counter while another counter saves on the agency server: the
// new rental shows without the user asking, where the user was looking.
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "planning/tfrmnew_plan.h"
#include "planning/tfrmviewreserve.h"
#include "promptrecorder.h"
#include "rentals/reservationentry.h"
#include "store/serverconnection.h"
#include "testdirs.h"
#include "widgets/widgetlistgrid.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace
{

// A reservation saved as another counter's screen saves it, on a connection of its own.
QString reserveElsewhere(const QString &car, const QDate &from, const QDate &to)
{
    ServerConnection other(DataSource::current(), QString());
    if (!other.isOpen())
        qFatal("second counter: %s", qPrintable(other.errorText()));
    Rentals::Reservation r;
    r.clientCode = QStringLiteral("0001");
    r.car = car;
    r.dateD = from;
    r.dateF = to;
    r.timeD = QTime(8, 0);
    r.timeF = QTime(18, 0);
    Rentals::ReservationTerms terms;
    terms.today = QDate(2017, 3, 15);
    terms.workYear = 2017;
    Rentals::Reservation saved;
    QString error;
    if (!Rentals::saveReservation(other.database(), r, terms, &saved, &error))
        qFatal("second counter: %s", qPrintable(error));
    return saved.number;
}

} // namespace

// Thirty cars (more bands than the grid shows at once) in March 2017, no rental yet.
class TestPlanningLive : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!TestServer::enabled())
            QSKIP("other counters save on the agency server only");
        m_prompts = std::make_unique<PromptRecorder>();
        m_db = std::make_unique<TestDatabase>();
        Clock::setFixed(QDateTime(QDate(2017, 3, 15), QTime(9, 0)));
        Shared::setWorkYear(2017);
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK')"));
        for (int i = 1; i <= 30; ++i) {
            const QString code = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            m_db->exec(
                QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF) VALUES (?, ?, ?, 45000000)"),
                {code, QStringLiteral("CAR ") + code, code + QStringLiteral("-16")});
        }
    }
    void cleanup()
    {
        Clock::reset();
        Shared::setWorkYear(0);
        m_db.reset();
        if (m_prompts)
            QVERIFY2(m_prompts->entries().isEmpty(),
                     qPrintable(m_prompts->entries().join(QLatin1Char('\n'))));
        m_prompts.reset();
    }

    // The grid scrolled down to the last cars: another counter's reservation of one of them
    // gets its bar, the view stays where it was; a burst of saves is drawn too.
    void gridShowsAnotherCountersSave()
    {
        TfrmNew_Plan plan;
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        QVERIFY(plan.rentals().isEmpty());
        auto *area = plan.findChild<QAbstractScrollArea *>(QStringLiteral("myScrollBox"));
        QVERIFY(area && area->verticalScrollBar()->maximum() > 0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        const int y = area->verticalScrollBar()->value();
        const int x = area->horizontalScrollBar()->value();

        const QString number =
            reserveElsewhere(QStringLiteral("029"), QDate(2017, 3, 20), QDate(2017, 3, 22));
        QTRY_COMPARE(plan.rentals().size(), 1);
        QCOMPARE(plan.rentals().at(0).number, number);
        QCOMPARE(plan.cars().at(plan.rowOfRental(0)).code, QStringLiteral("029"));
        QCOMPARE(area->verticalScrollBar()->value(), y);
        QCOMPARE(area->horizontalScrollBar()->value(), x);

        for (int i = 0; i < 5; ++i)
            reserveElsewhere(QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QDate(2017, 3, 1),
                             QDate(2017, 3, 2));
        QTRY_COMPARE(plan.rentals().size(), 6);
        QCOMPARE(area->verticalScrollBar()->value(), y);
    }

    // The monthly view of the car chosen: a day another counter books turns reserved; the car
    // and the day chosen stay.
    void viewShowsAnotherCountersSave()
    {
        TfrmViewReserve view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *cars = view.findChild<MasterGrid *>(QStringLiteral("grdCar"));
        QVERIFY(cars);
        cars->locateKey(QStringLiteral("007"));
        QCOMPARE(view.currentCar(), QStringLiteral("007"));
        const QDate day(2017, 4, 10);
        view.calendarClick(2, 2, 3);
        const QDate chosen = view.SelectedDay;
        QCOMPARE(view.dayState(day), ReservationCalendar::DayState::Free);

        reserveElsewhere(QStringLiteral("007"), day, day.addDays(1));
        QTRY_COMPARE(view.dayState(day), ReservationCalendar::DayState::Reservation);
        QCOMPARE(view.currentCar(), QStringLiteral("007"));
        QCOMPARE(view.SelectedDay, chosen);
    }

private:
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestPlanningLive)
#include "tst_planninglive.moc"
