// The planning screens on a large agency (300 cars, 400 000 rental records over ten years,
// and 800 000 over twenty). Planning grid: a month's redraw (both statements and every bar),
// as logic and through the screen with the visible area painted; the screen opened. Monthly
// view: one repaint of the six calendars, a change of car (its periods read once), the screen
// opened. The data directories come from KALVIS_BENCH_DIR and KALVIS_BENCH_DIR_20Y (program
// directories holding D1000), generated there on first use.
#include "agencydata.h"
#include "bothsizes.h"

#include "core/appcontext.h"
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "planning/planninggrid.h"
#include "planning/reservationcalendar.h"
#include "planning/tfrmnew_plan.h"
#include "planning/tfrmviewreserve.h"
#include "records/rentalrecord.h"
#include "store/rentdb.h"
#include "store/structurecheck.h"
#include "widgets/widgetlistgrid.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

namespace
{

QDate g_firstStart;
QDate g_lastStart;

// Arg 0: a busy month in the middle of the history; 1: the month of the last start (nearly
// empty); 2: the second month of the history.
PlanningGrid::Month benchMonth(int arg)
{
    const QDate d = arg == 0   ? g_firstStart.addDays(g_firstStart.daysTo(g_lastStart) / 2)
                    : arg == 1 ? g_lastStart
                               : g_firstStart.addMonths(1);
    return PlanningGrid::Month{d.year(), d.month()};
}

// On the agency server the wall time of a loaded machine says little: the server process's own
// CPU time (its scheduler statistics, the benchmark running beside the server as root) is
// given per iteration beside the client's CPU time, their sum being what an idle machine waits.
qint64 g_serverPid = 0;

qint64 serverCpuNs()
{
    if (!g_serverPid)
        return 0;
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(g_serverPid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(0).toLongLong();
}

class ServerCpu
{
public:
    explicit ServerCpu(benchmark::State &state) : m_state(state), m_start(serverCpuNs()) {}
    ~ServerCpu()
    {
        if (g_serverPid && m_state.iterations() > 0)
            m_state.counters["server_ms"] =
                double(serverCpuNs() - m_start) / 1e6 / double(m_state.iterations());
    }

private:
    benchmark::State &m_state;
    qint64 m_start;
};

void monthLabel(benchmark::State &state, const PlanningGrid::Month &month)
{
    state.SetLabel(
        QStringLiteral("%1-%2").arg(month.year).arg(month.month, 2, 10, QLatin1Char('0')).toStdString());
}

void BM_PlanningMonthLogic(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const PlanningGrid::Month month = benchMonth(int(state.range(0)));
    monthLabel(state, month);
    int bars = 0;
    const ServerCpu server(state);
    for (auto _ : state) {
        QString error;
        const QVector<PlanningGrid::Rental> rentals =
            PlanningGrid::loadMonthRentals(RentDb::database(), month, &error);
        const QVector<PlanningGrid::Car> cars = PlanningGrid::loadCars(RentDb::database(), &error);
        const PlanningGrid::Layout layout(cars, rentals, month, 28);
        bars = layout.barCount();
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    state.counters["bars"] = bars;
}
BENCHMARK(BM_PlanningMonthLogic)->ArgsProduct({{0, 1, 2}, {10, 20}})->Unit(benchmark::kMillisecond);

// What the clerk waits for after a month tab: both statements, every bar, the visible area
// painted.
void BM_PlanningMonthRedrawScreen(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const PlanningGrid::Month month = benchMonth(int(state.range(0)));
    monthLabel(state, month);
    TfrmNew_Plan plan;
    plan.resize(1280, 1000);
    plan.show();
    auto *box = plan.findChild<QAbstractScrollArea *>(QStringLiteral("myScrollBox"));
    const ServerCpu server(state);
    for (auto _ : state) {
        plan.SetPeriod(month.year, month.month);
        plan.DrawPlanning();
        benchmark::DoNotOptimize(box->viewport()->grab());
    }
    state.counters["bars"] = plan.layout().barCount();
    plan.close();
}
BENCHMARK(BM_PlanningMonthRedrawScreen)->ArgsProduct({{0, 1, 2}, {10, 20}})->Unit(benchmark::kMillisecond);

void BM_PlanningOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const ServerCpu server(state);
    for (auto _ : state) {
        TfrmNew_Plan plan;
        plan.resize(1280, 1000);
        plan.show();
        benchmark::DoNotOptimize(plan.grab());
        plan.close();
    }
}
BENCHMARK(BM_PlanningOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// The six calendars repainted for a car whose periods are already read, five years back.
void BM_ViewReserveRepaint(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    TfrmViewReserve view;
    view.show();
    view.FillCalendars(benchMonth(0).year, benchMonth(0).month);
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
BENCHMARK(BM_ViewReserveRepaint)->Apply(BothSizes::sizes)->Unit(benchmark::kMicrosecond);

// The day questions alone: six months of cells for one car.
void BM_ViewReserveDayStates(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    ReservationCalendar::CarPeriods periods;
    QString error;
    ReservationCalendar::loadCarPeriods(RentDb::database(), QStringLiteral("001"), &periods, &error);
    const QVector<ReservationCalendar::Calendar> months =
        ReservationCalendar::sixMonths(benchMonth(0).year, benchMonth(0).month);
    int reserved = 0;
    for (auto _ : state) {
        reserved = 0;
        for (const auto &m : months)
            for (int r = 0; r < ReservationCalendar::Weeks; ++r)
                for (int c = 0; c < 7; ++c)
                    if (m.day[r][c])
                        reserved += periods.state(QStringLiteral("001"), m.dateAt(r, c)) !=
                                    ReservationCalendar::DayState::Free;
    }
    state.counters["busy_days"] = reserved;
}
BENCHMARK(BM_ViewReserveDayStates)->Apply(BothSizes::sizes)->Unit(benchmark::kMicrosecond);

// Moving to another car: its periods read once, then the six calendars painted.
void BM_ViewReserveCarChange(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    TfrmViewReserve view;
    view.show();
    view.FillCalendars(benchMonth(0).year, benchMonth(0).month);
    auto *grid = view.findChild<MasterGrid *>(QStringLiteral("grdCar"));
    QList<QWidget *> grids;
    for (int i = 1; i <= 6; ++i)
        grids << view.findChild<QWidget *>(QStringLiteral("grdMonth%1").arg(i));
    int row = 0;
    const ServerCpu server(state);
    for (auto _ : state) {
        grid->goToRow(row++ % grid->model()->rowCount());
        for (QWidget *g : grids)
            benchmark::DoNotOptimize(g->grab());
    }
    view.close();
}
BENCHMARK(BM_ViewReserveCarChange)->Apply(BothSizes::sizes)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ViewReserveOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const ServerCpu server(state);
    for (auto _ : state) {
        TfrmViewReserve view;
        view.show();
        benchmark::DoNotOptimize(view.grab());
        view.close();
    }
}
BENCHMARK(BM_ViewReserveOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT MIN(DATED_CTR), MAX(DATED_CTR) FROM FCTR")) || !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_firstStart = SqlValues::toDate(q.value(0));
    g_lastStart = SqlValues::toDate(q.value(1));
    // The screens open on the month of the last start.
    Clock::setFixed(QDateTime(g_lastStart, QTime(9, 0)));
    Shared::setWorkYear(g_lastStart.year());
    g_serverPid = 0;
    if (qEnvironmentVariable("KALVIS_BENCH_SOURCE") == QLatin1String("serveur") &&
        q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
        g_serverPid = q.value(0).toLongLong();
    // Read once per connection, not part of a redraw.
    int longest = 0;
    return g_lastStart.isValid() && Records::longestRentalDays(RentDb::database(), &longest, error);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The screens keep their window positions and column width in the bench directory.
    setAppContext(AppContext::forDirectory(benchProgramDir()));
    BothSizes::setPrepare(prepareData);
    return BothSizes::run(argc, argv);
}
