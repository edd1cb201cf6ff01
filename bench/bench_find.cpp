// Finding on a large agency (300 cars, 20 000 clients, 400 000 rental records over ten years):
// the free cars of a three-day period near the end of the history, five and nine years
// earlier (target: under 50 ms); the search's names read once when its window opens; one
// search keystroke (target: under 50 ms); the check of a planning move. The data directory
// comes from KALVIS_BENCH_DIR, as for the other benchmarks.
#include "agencydata.h"

#include "app/globalsearch.h"
#include "core/appcontext.h"
#include "core/sqlvalues.h"
#include "planning/planningmove.h"
#include "rentals/freecars.h"
#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>

namespace {

QDate g_lastStart;

void BM_FreeCars(benchmark::State &state)
{
    RentalPeriod period;
    period.dateD = g_lastStart.addYears(state.range(0) == 0 ? 0 : state.range(0) == 1 ? -5 : -9);
    period.timeD = QTime(8, 0);
    period.dateF = period.dateD.addDays(3);
    period.timeF = QTime(10, 0);
    int free = 0;
    for (auto _ : state) {
        Rentals::FreeCarList list;
        QString error;
        if (!Rentals::FreeCars(RentDb::database(), period, QString(), &list, &error))
            state.SkipWithError(qPrintable(error));
        free = list.cars.size();
    }
    state.counters["free"] = free;
}
BENCHMARK(BM_FreeCars)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SearchIndexLoad(benchmark::State &state)
{
    for (auto _ : state) {
        GlobalSearch::Index index;
        QString error;
        if (!index.load(RentDb::database(), &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_SearchIndexLoad)->Unit(benchmark::kMillisecond);

// One keystroke: a letter (most names match), a part of a name, digits (telephones, documents,
// plates and a rental number).
void BM_SearchKeystroke(benchmark::State &state)
{
    static GlobalSearch::Index index;
    static bool loaded = false;
    QString error;
    if (!loaded)
        loaded = index.load(RentDb::database(), &error);
    const char *const typed[] = {"a", "ben", "0550", "12345"};
    const QString text = QString::fromLatin1(typed[state.range(0)]);
    int found = 0;
    for (auto _ : state) {
        QVector<GlobalSearch::Group> groups;
        if (!index.find(RentDb::database(), text, 8, &groups, &error))
            state.SkipWithError(qPrintable(error));
        found = 0;
        for (const GlobalSearch::Group &g : groups)
            found += g.total;
    }
    state.counters["matches"] = found;
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The checks on release of a dragged bar: the record read, then the new car's availability.
void BM_PlanningMoveCheck(benchmark::State &state)
{
    QSqlQuery q(RentDb::database());
    q.exec(QStringLiteral("SELECT NUMCTR, CAR, DATED_CTR, DATEF_CTR FROM FCTR WHERE DATED_CTR = (SELECT MAX(DATED_CTR) FROM FCTR)"));
    if (!q.next()) {
        state.SkipWithError("no rental");
        return;
    }
    const QString number = q.value(0).toString();
    const QString car = q.value(1).toString();
    PlanningMove::Placement to;
    to.dateD = SqlValues::toDate(q.value(2)).addDays(1);
    to.timeD = QTime(8, 0);
    to.dateF = SqlValues::toDate(q.value(3)).addDays(1);
    to.timeF = QTime(8, 0);
    q.finish();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanningMove::checkMove(RentDb::database(), number, car, to));
}
BENCHMARK(BM_PlanningMoveCheck)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    setAppContext(AppContext::forDirectory(benchProgramDir()));
    if (!openBenchAgency(error))
        return false;
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT MAX(DATED_CTR) FROM FCTR")) || !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_lastStart = SqlValues::toDate(q.value(0));
    return g_lastStart.isValid();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
