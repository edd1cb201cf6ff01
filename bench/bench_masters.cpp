// The master lists on the large agency (20 000 clients, 300 cars) at both sizes of history
// (BothSizes: ten and twenty years, on the files or with KALVIS_BENCH_SOURCE=serveur on the
// server): opening the list with its first screenful painted, moving the current row from
// the search box, and the client and driver delete guards, which read the rental records.
#include "agencydata.h"
#include "bothsizes.h"

#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "store/rentdb.h"
#include "widgets/widgetlistgrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

namespace
{

QStringList g_prefixes;
QString g_lastName;
QString g_busyClient;
QString g_busyDriver;
QString g_idleClient;

void BM_ClientListOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientListOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// The first keystroke after opening also reads the names once for the search.
void BM_ClientListOpenAndFirstSearch(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    int i = 0;
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        list.findChild<QLineEdit *>(QStringLiteral("rNom"))->setText(g_prefixes.at(i++ % g_prefixes.size()));
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientListOpenAndFirstSearch)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// Each later keystroke, the grid repainted at the row found.
void BM_ClientSearchKeystroke(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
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
BENCHMARK(BM_ClientSearchKeystroke)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// The worst keystroke: the last name of the list, with the rows loaded up to it.
void BM_ClientSearchLastName(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QString last = g_lastName;
    for (auto _ : state) {
        TfrmListClient list;
        list.show();
        list.findChild<QLineEdit *>(QStringLiteral("rNom"))->setText(last);
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ClientSearchLastName)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// Typing the last name of the list a letter at a time into the open list: each keystroke
// (one iteration) moves the current row and repaints the grid; after the whole name the
// box starts again from its first letter.
void BM_ClientTypingToLastName(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QString last = g_lastName;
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
BENCHMARK(BM_ClientTypingToLastName)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// The dearest keystroke alone: the last name typed at once into a list just opened (not
// timed), from the first row to the last.
void BM_ClientLastNameKeystroke(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QString last = g_lastName;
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
BENCHMARK(BM_ClientLastNameKeystroke)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// "Supprimer" in the client list refuses a client with rental records: the busiest client
// (arg 0) and one without any (1; a code no client has when every client has some).
void BM_ClientDeleteGuard(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QString code = state.range(0) == 0 ? g_busyClient : g_idleClient;
    bool has = false;
    QString error;
    for (auto _ : state) {
        if (!Records::ClientHasRentals(RentDb::database(), code, &has, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    if (has != (state.range(0) == 0))
        state.SkipWithError("unexpected answer");
}
BENCHMARK(BM_ClientDeleteGuard)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

// The driver delete guard: a driver of the busiest client named in its records (arg 0), and
// a code none of them names (1).
void BM_DriverDeleteGuard(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QString driver = state.range(0) == 0 ? g_busyDriver : QStringLiteral("ZZ");
    bool used = false;
    QString error;
    for (auto _ : state) {
        if (!Records::DriverIsUsed(RentDb::database(), g_busyClient, driver, &used, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    if (used != (state.range(0) == 0))
        state.SkipWithError("unexpected answer");
}
BENCHMARK(BM_DriverDeleteGuard)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

void BM_CarListOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    for (auto _ : state) {
        TfrmListCars list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_CarListOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    const QSqlDatabase db = RentDb::database();
    QSqlQuery q(db);
    g_prefixes.clear();
    // Two-letter prefixes of names that exist, in random order.
    if (!q.exec(QStringLiteral("SELECT DISTINCT SUBSTR(NOM, 1, 2) FROM FCLD"))) {
        *error = QStringLiteral("no clients");
        return false;
    }
    while (q.next())
        g_prefixes << q.value(0).toString();
    if (g_prefixes.isEmpty()) {
        *error = QStringLiteral("no clients");
        return false;
    }
    std::shuffle(g_prefixes.begin(), g_prefixes.end(), *QRandomGenerator::global());
    q.finish();
    if (!q.exec(QStringLiteral("SELECT MAX(NOM) FROM FCLD")) || !q.next()) {
        *error = QStringLiteral("no clients");
        return false;
    }
    g_lastName = q.value(0).toString();
    q.finish();
    if (!q.exec(
            QStringLiteral("SELECT CLIENT, DRIVER_1 FROM FCTR WHERE DRIVER_1 <> '' GROUP BY CLIENT, DRIVER_1 "
                           "ORDER BY COUNT(*) DESC LIMIT 1")) ||
        !q.next()) {
        *error = QStringLiteral("no rentals with a driver");
        return false;
    }
    g_busyClient = q.value(0).toString();
    g_busyDriver = q.value(1).toString();
    q.finish();
    // A client without records, or a code no client has: the same probe of the index.
    g_idleClient = QStringLiteral("ZZZZ");
    if (q.exec(QStringLiteral("SELECT MIN(C.CODE) FROM FCLD C WHERE NOT EXISTS (SELECT 1 FROM FCTR A WHERE "
                              "A.CLIENT = C.CODE)")) &&
        q.next() && !q.value(0).isNull())
        g_idleClient = q.value(0).toString();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BothSizes::setPrepare(prepareData);
    return BothSizes::run(argc, argv);
}
