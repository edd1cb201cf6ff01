// Finding on a large agency (300 cars, 20 000 clients, 400 000 rental records over ten years):
// the free cars of a three-day period near the end of the history, five and nine years
// earlier (target: under 50 ms); the search's names read once when its window opens, and one
// client read again after it was opened from there; one search keystroke (target: under 50 ms); the check of
// a planning move; over ten and twenty years. The data directories come from KALVIS_BENCH_DIR and
// KALVIS_BENCH_DIR_20Y, as for the other benchmarks; KALVIS_BENCH_SOURCE=serveur measures on the agency
// server.
#include "agencydata.h"
#include "bothsizes.h"

#include "app/globalsearch.h"
#include "core/appcontext.h"
#include "core/sqlvalues.h"
#include "planning/planningmove.h"
#include "rentals/freecars.h"
#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

namespace
{

QDate g_lastStart;

void BM_FreeCars(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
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
BENCHMARK(BM_FreeCars)->ArgsProduct({{0, 1, 2}, {10, 20}})->Unit(benchmark::kMillisecond);

void BM_SearchIndexLoad(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    for (auto _ : state) {
        GlobalSearch::Index index;
        QString error;
        if (!index.load(RentDb::database(), &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_SearchIndexLoad)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// What follows a record opened from the search window: that client and its drivers read again.
void BM_SearchClientRefresh(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    GlobalSearch::Index index;
    QString error;
    if (!index.load(RentDb::database(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlQuery q(RentDb::database());
    q.exec(QStringLiteral("SELECT MAX(CLIENT) FROM FDRIVER"));
    const QString client = q.next() ? q.value(0).toString() : QString();
    for (auto _ : state)
        if (!index.refreshClient(RentDb::database(), client, &error))
            state.SkipWithError(qPrintable(error));
}
BENCHMARK(BM_SearchClientRefresh)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// One keystroke: a letter (most names match), a part of a name, digits (telephones, documents,
// plates and a rental number).
void BM_SearchKeystroke(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    static GlobalSearch::Index index;
    static int loaded = 0; // the years of the agency the index holds
    QString error;
    if (loaded != state.range(1)) {
        if (!index.load(RentDb::database(), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        loaded = int(state.range(1));
    }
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
BENCHMARK(BM_SearchKeystroke)->ArgsProduct({{0, 1, 2, 3}, {10, 20}})->Unit(benchmark::kMillisecond);

// The checks on release of a dragged bar: the record read, then the new car's availability.
void BM_PlanningMoveCheck(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    QSqlQuery q(RentDb::database());
    q.exec(QStringLiteral("SELECT NUMCTR, CAR, DATED_CTR, DATEF_CTR FROM FCTR WHERE DATED_CTR = (SELECT "
                          "MAX(DATED_CTR) FROM FCTR)"));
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
BENCHMARK(BM_PlanningMoveCheck)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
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
    setAppContext(AppContext::forDirectory(benchProgramDir()));
    BothSizes::setPrepare(prepareData);
    return BothSizes::run(argc, argv);
}
