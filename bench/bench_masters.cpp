// The master lists on a large agency (20 000 clients, 300 cars): opening the list with its
// first screenful painted, and moving the current row from the search box. The data
// directory comes from KALVIS_MASTERS_BENCH_DIR (a program directory holding D1000),
// generated there on first use; default /tmp/kalvis-bench-masters.
#include "agencydata.h"

#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "widgets/widgetlistgrid.h"
#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

namespace {

QStringList g_prefixes;

void BM_ClientListOpen(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientListOpen)->Unit(benchmark::kMillisecond);

// The first keystroke after opening also reads the names once for the search.
void BM_ClientListOpenAndFirstSearch(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        list.findChild<QLineEdit *>(QStringLiteral("rNom"))->setText(g_prefixes.at(i++ % g_prefixes.size()));
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientListOpenAndFirstSearch)->Unit(benchmark::kMillisecond);

// Each later keystroke, the grid repainted at the row found.
void BM_ClientSearchKeystroke(benchmark::State &state)
{
    TfrmListClient list;
    list.show();
    auto *rNom = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
    auto *grid = list.findChild<MasterGrid *>(QStringLiteral("grdClient"));
    rNom->setText(QStringLiteral("A"));
    int i = 0;
    for (auto _ : state) {
        rNom->setText(g_prefixes.at(i++ % g_prefixes.size()));
        benchmark::DoNotOptimize(grid->grab());
    }
    list.close();
}
BENCHMARK(BM_ClientSearchKeystroke)->Unit(benchmark::kMillisecond);

// The worst keystroke: the last name of the list, with the rows loaded up to it.
void BM_ClientSearchLastName(benchmark::State &state)
{
    QString last;
    {
        QSqlQuery q(RentDb::database());
        q.exec(QStringLiteral("SELECT MAX(NOM) FROM FCLD"));
        if (q.next())
            last = q.value(0).toString();
    }
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        list.findChild<QLineEdit *>(QStringLiteral("rNom"))->setText(last);
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientSearchLastName)->Unit(benchmark::kMillisecond);

// Typing the last name of the list a letter at a time into the open list: each keystroke
// (one iteration) moves the current row and repaints the grid; after the whole name the
// box starts again from its first letter.
void BM_ClientTypingToLastName(benchmark::State &state)
{
    QString last;
    {
        QSqlQuery q(RentDb::database());
        q.exec(QStringLiteral("SELECT MAX(NOM) FROM FCLD"));
        if (q.next())
            last = q.value(0).toString();
    }
    TfrmListClient list;
    list.show();
    auto *rNom = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
    auto *grid = list.findChild<MasterGrid *>(QStringLiteral("grdClient"));
    int typed = 0;
    for (auto _ : state) {
        typed = typed % last.size() + 1;
        rNom->setText(last.left(typed));
        benchmark::DoNotOptimize(grid->grab());
    }
    list.close();
}
BENCHMARK(BM_ClientTypingToLastName)->Unit(benchmark::kMillisecond);

// The dearest keystroke alone: the last name typed at once into a list just opened (not
// timed), from the first row to the last.
void BM_ClientLastNameKeystroke(benchmark::State &state)
{
    QString last;
    {
        QSqlQuery q(RentDb::database());
        q.exec(QStringLiteral("SELECT MAX(NOM) FROM FCLD"));
        if (q.next())
            last = q.value(0).toString();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TfrmListClient>();
        list->show();
        auto *rNom = list->findChild<QLineEdit *>(QStringLiteral("rNom"));
        auto *grid = list->findChild<MasterGrid *>(QStringLiteral("grdClient"));
        benchmark::DoNotOptimize(grid->grab());
        state.ResumeTiming();
        rNom->setText(last);
        benchmark::DoNotOptimize(grid->grab());
        state.PauseTiming();
        list->close();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClientLastNameKeystroke)->Unit(benchmark::kMillisecond);

void BM_CarListOpen(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmListCars list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_CarListOpen)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    const QString programDir = qEnvironmentVariableIsSet("KALVIS_MASTERS_BENCH_DIR")
                                   ? qEnvironmentVariable("KALVIS_MASTERS_BENCH_DIR")
                                   : QStringLiteral("/tmp/kalvis-bench-masters");
    const QString dataDir = QDir(programDir).filePath(QStringLiteral("D1000"));
    if (!QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("FCLD.DB")))) {
        std::fprintf(stderr, "generating %s ...\n", qPrintable(dataDir));
        // The lists need the clients and cars at full size; rentals only a few.
        AgencyDataSizes sizes;
        sizes.rentals = 2000;
        sizes.invoiceLines = 2000;
        const AgencyDataResult result = generateAgencyData(dataDir, 20261212, sizes);
        if (!result.ok) {
            *error = result.error;
            return false;
        }
    }
    const QString workDir = QDir(programDir).filePath(QStringLiteral("Temp"));
    QDir().mkpath(workDir);
    QStringList problems;
    if (!RentDb::open(dataDir, workDir, &problems, error) || !problems.isEmpty()) {
        *error += problems.join(QLatin1Char('\n'));
        return false;
    }
    // Two-letter prefixes of names that exist, in random order.
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT DISTINCT SUBSTR(NOM, 1, 2) FROM FCLD")))
        return false;
    while (q.next())
        g_prefixes << q.value(0).toString();
    if (g_prefixes.isEmpty()) {
        *error = QStringLiteral("no clients");
        return false;
    }
    std::shuffle(g_prefixes.begin(), g_prefixes.end(), *QRandomGenerator::global());
    return true;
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
