// The planning screens on a large agency (300 cars, 400 000 rental records over ten years).
// Planning grid: a month's redraw (both statements and every bar), as logic and through the
// screen with the visible area painted; the screen opened. Monthly view: one repaint of the
// six calendars, a change of car (its periods read once), the screen opened. The data
// directory comes from KALVIS_BENCH_DIR (a program directory holding D1000), generated there
// on first use; default /tmp/kalvis-bench-data.
#include "agencydata.h"

#include "core/appcontext.h"
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "widgets/widgetlistgrid.h"
#include "planning/planninggrid.h"
#include "planning/reservationcalendar.h"
#include "planning/tfrmnew_plan.h"
#include "planning/tfrmviewreserve.h"
#include "store/rentdb.h"
#include "store/structurecheck.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

namespace {

QDate g_lastStart;

// Arg 0: the month of the last start; 1: five years earlier; 2: nine years earlier.
PlanningGrid::Month benchMonth(int arg)
{
    const QDate d = g_lastStart.addYears(arg == 0 ? 0 : arg == 1 ? -5 : -9);
    return PlanningGrid::Month{d.year(), d.month()};
}

void BM_PlanningMonthLogic(benchmark::State &state)
{
    const PlanningGrid::Month month = benchMonth(int(state.range(0)));
    int bars = 0;
    for (auto _ : state) {
        QString error;
        const QVector<PlanningGrid::Rental> rentals = PlanningGrid::loadMonthRentals(RentDb::database(), month, &error);
        const QVector<PlanningGrid::Car> cars = PlanningGrid::loadCars(RentDb::database(), &error);
        const PlanningGrid::Layout layout(cars, rentals, month, 28);
        bars = layout.barCount();
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    state.counters["bars"] = bars;
}
BENCHMARK(BM_PlanningMonthLogic)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the clerk waits for after a month tab: both statements, every bar, the visible area
// painted.
void BM_PlanningMonthRedrawScreen(benchmark::State &state)
{
    const PlanningGrid::Month month = benchMonth(int(state.range(0)));
    TfrmNew_Plan plan;
    plan.resize(1280, 1000);
    plan.show();
    auto *box = plan.findChild<QAbstractScrollArea *>(QStringLiteral("myScrollBox"));
    for (auto _ : state) {
        plan.SetPeriod(month.year, month.month);
        plan.DrawPlanning();
        benchmark::DoNotOptimize(box->viewport()->grab());
    }
    state.counters["bars"] = plan.layout().barCount();
    plan.close();
}
BENCHMARK(BM_PlanningMonthRedrawScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PlanningOpen(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmNew_Plan plan;
        plan.resize(1280, 1000);
        plan.show();
        benchmark::DoNotOptimize(plan.grab());
        plan.close();
    }
}
BENCHMARK(BM_PlanningOpen)->Unit(benchmark::kMillisecond);

// The six calendars repainted for a car whose periods are already read, five years back.
void BM_ViewReserveRepaint(benchmark::State &state)
{
    TfrmViewReserve view;
    view.show();
    view.FillCalendars(g_lastStart.year() - 5, g_lastStart.month());
    view.RedrawCalendars();
    QList<QWidget *> grids;
    for (int i = 1; i <= 6; ++i)
        grids << view.findChild<QWidget *>(QStringLiteral("grdMonth%1").arg(i));
    for (QWidget *g : grids)
        benchmark::DoNotOptimize(g->grab());
    for (auto _ : state)
        for (QWidget *g : grids)
            benchmark::DoNotOptimize(g->grab());
    view.close();
}
BENCHMARK(BM_ViewReserveRepaint)->Unit(benchmark::kMicrosecond);

// The day questions alone: six months of cells for one car.
void BM_ViewReserveDayStates(benchmark::State &state)
{
    ReservationCalendar::CarPeriods periods;
    QString error;
    ReservationCalendar::loadCarPeriods(RentDb::database(), QStringLiteral("001"), &periods, &error);
    const QVector<ReservationCalendar::Calendar> months =
        ReservationCalendar::sixMonths(g_lastStart.year() - 5, g_lastStart.month());
    int reserved = 0;
    for (auto _ : state) {
        reserved = 0;
        for (const auto &m : months)
            for (int r = 0; r < ReservationCalendar::Weeks; ++r)
                for (int c = 0; c < 7; ++c)
                    if (m.day[r][c])
                        reserved += periods.state(QStringLiteral("001"), m.dateAt(r, c)) != ReservationCalendar::DayState::Free;
    }
    state.counters["busy_days"] = reserved;
}
BENCHMARK(BM_ViewReserveDayStates)->Unit(benchmark::kMicrosecond);

// Moving to another car: its periods read once, then the six calendars painted.
void BM_ViewReserveCarChange(benchmark::State &state)
{
    TfrmViewReserve view;
    view.show();
    view.FillCalendars(g_lastStart.year() - 5, g_lastStart.month());
    auto *grid = view.findChild<MasterGrid *>(QStringLiteral("grdCar"));
    QList<QWidget *> grids;
    for (int i = 1; i <= 6; ++i)
        grids << view.findChild<QWidget *>(QStringLiteral("grdMonth%1").arg(i));
    int row = 0;
    for (auto _ : state) {
        grid->goToRow(row++ % grid->model()->rowCount());
        for (QWidget *g : grids)
            benchmark::DoNotOptimize(g->grab());
    }
    view.close();
}
BENCHMARK(BM_ViewReserveCarChange)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ViewReserveOpen(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmViewReserve view;
        view.show();
        benchmark::DoNotOptimize(view.grab());
        view.close();
    }
}
BENCHMARK(BM_ViewReserveOpen)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    // The screens keep their window positions and column width in the bench directory.
    setAppContext(AppContext::forDirectory(benchProgramDir()));
    if (!openBenchAgency(error))
        return false;
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT MAX(DATED_CTR) FROM FCTR")) || !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_lastStart = SqlValues::toDate(q.value(0));
    // The screens open on the month of the last start.
    Clock::setFixed(QDateTime(g_lastStart, QTime(9, 0)));
    Shared::setWorkYear(g_lastStart.year());
    return g_lastStart.isValid();
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    if (!prepareData(&error)) {
        std::fprintf(stderr, "bench data: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RentDb::close();
    return 0;
}
