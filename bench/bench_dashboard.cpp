// The owner's dashboard on the large agency: every figure of one year (the last full year of
// the history) and of the whole history, as the screen computes them (targets 200 ms and 1 s),
// over ten and twenty years. The tables built from them are measured apart. The data
// directories come from KALVIS_BENCH_DIR and KALVIS_BENCH_DIR_20Y, generated there on first
// use; KALVIS_BENCH_SOURCE=serveur measures on the agency server.
#include "agencydata.h"
#include "bothsizes.h"

#include "core/sqlvalues.h"
#include "owner/dashboard.h"
#include "owner/dashboardtables.h"
#include "records/ownerreads.h"
#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

namespace
{

QDate g_first, g_last;

Owner::Period benchPeriod(int which)
{
    if (which == 0)
        return Owner::yearPeriod(g_last.year() - 1);
    return Owner::datesPeriod(g_first, g_last);
}

// Arg 0: one year; 1: the whole history. Last arg: the years of history.
void BM_Dashboard(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const Owner::Period period = benchPeriod(int(state.range(0)));
    Owner::Dashboard d;
    for (auto _ : state) {
        QString error;
        if (!Owner::computeDashboard(RentDb::database(), period, QStringLiteral("TTC * 0.01"), &d, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["invoices"] = d.takings.invoices;
    state.counters["months"] = d.months.size();
    state.counters["use_pct"] = d.fleetShare * 100;
}
BENCHMARK(BM_Dashboard)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMillisecond);

void BM_DashboardTables(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    Owner::Dashboard d;
    QString error;
    if (!Owner::computeDashboard(RentDb::database(), benchPeriod(int(state.range(0))), {}, &d, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Owner::dashboardTables(d));
}
BENCHMARK(BM_DashboardTables)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMillisecond);

// The statements alone, one year: 0 invoiced contracts, 1 contract seconds per car, 2 new clients,
// 3 expenses per day and per nature.
void BM_DashboardReads(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const Owner::Period period = benchPeriod(0);
    const QSqlDatabase db = RentDb::database();
    int rows = 0;
    for (auto _ : state) {
        QString error;
        bool ok = true;
        rows = 0;
        Records::ContractCodes codes;
        switch (state.range(0)) {
        case 0:
            ok = Records::visitInvoicedContracts(
                db, period.first, period.last, &codes, [&](const Records::InvoicedContract &) { ++rows; },
                &error);
            break;
        case 1: {
            const qint64 from = period.first.toJulianDay() * 86400,
                         to = period.last.addDays(1).toJulianDay() * 86400;
            Records::ContractSeconds seconds;
            ok = Records::readContractSeconds(db, period.first, period.last, from, to, {}, &codes, &seconds,
                                              &error);
            rows = int(seconds.perCar.size());
            break;
        }
        case 2: {
            QVector<std::pair<QDate, int>> days;
            ok = Records::readNewClientsPerDay(db, period.first, period.last, &days, &error);
            rows = days.size();
            break;
        }
        default: {
            QVector<std::pair<QDate, Money>> days;
            QVector<std::pair<QString, Money>> natures;
            ok = Records::readExpensesPerDay(db, period.first, period.last, &days, &error) &&
                 Records::readExpensesPerNature(db, period.first, period.last, &natures, &error);
            rows = days.size() + natures.size();
        }
        }
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_DashboardReads)->ArgsProduct({{0, 1, 2, 3}, {10, 20}})->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT MIN(DATECTR), MAX(DATECTR) FROM FCTR")) || !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_first = SqlValues::toDate(q.value(0));
    g_last = SqlValues::toDate(q.value(1));
    return g_first.isValid() && g_last.isValid();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BothSizes::setPrepare(prepareData);
    return BothSizes::run(argc, argv);
}
