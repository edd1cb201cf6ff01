// The rental lists on a large agency (400 000 rental records over ten years, 800 000 over
// twenty). Reservation list: the list statement opened over 183 days and its first 256 rows
// read as the grid shows them, and the screen opened with its first screenful painted.
// Contract list: the listing of every record opened with its first screenful, the same sorted
// on a column, the screen opened and painted, and a search by number through the screen. The
// data directories come from KALVIS_BENCH_DIR and KALVIS_BENCH_DIR_20Y (program directories
// holding D1000), generated there on first use and brought to the described indexes.
#include "agencydata.h"
#include "bothsizes.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "core/sqlvalues.h"
#include "rentals/contractlist.h"
#include "rentals/reservationlist.h"
#include "rentals/tfrmlistcontrat.h"
#include "rentals/tfrmlistreserv.h"
#include "store/rentdb.h"
#include "store/sqllistmodel.h"
#include "store/structurecheck.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <cstdio>

namespace
{

QDate g_firstStart;
QDate g_lastStart;
QString g_busyClient;

// Opens the list and reads the first screenful's cells; the rows listed.
int openFirstScreenful(MasterListModel &model, const QDate &to, const QString &client)
{
    ReservationList::prepare(&model, RentDb::database(), to.addDays(-183), to, client);
    QString error;
    if (!model.open(&error))
        return -1;
    const int rows = qMin(256, model.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
    return model.recordCount();
}

// Arg 0: the last 183 days (the list as it opens); 1: half a year in the middle of the history.
void BM_ReservationList183Days(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QDate to =
        state.range(0) == 0 ? g_lastStart : g_firstStart.addDays(g_firstStart.daysTo(g_lastStart) / 2);
    int listed = 0;
    for (auto _ : state) {
        MasterListModel model;
        listed = openFirstScreenful(model, to, QString());
    }
    if (listed < 0)
        state.SkipWithError("list statement failed");
    state.counters["rows"] = listed;
}
BENCHMARK(BM_ReservationList183Days)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMillisecond);

// The same period restricted to the client with the most rentals.
void BM_ReservationList183DaysOneClient(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    int listed = 0;
    for (auto _ : state) {
        MasterListModel model;
        listed = openFirstScreenful(model, g_lastStart, g_busyClient);
    }
    if (listed < 0)
        state.SkipWithError("list statement failed");
    state.counters["rows"] = listed;
}
BENCHMARK(BM_ReservationList183DaysOneClient)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// The screen as the clerk opens it on the last start date: 183 days, all clients.
void BM_ReservationListScreenOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    Clock::setFixed(QDateTime(g_lastStart, QTime(9, 0)));
    for (auto _ : state) {
        TfrmListReserv list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
    Clock::reset();
}
BENCHMARK(BM_ReservationListScreenOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// Reads the cells of the rows a grid of that many rows shows from the first one.
void readScreenful(const QAbstractItemModel &model, int first, int rows = 30)
{
    for (int r = first; r < qMin(first + rows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

// The contract list's listing of every record, newest first, and its first screenful.
void BM_ContractListFirstScreenful(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    int listed = 0;
    for (auto _ : state) {
        ContractListModel model;
        model.setDatabase(RentDb::database());
        QString error;
        if (!model.open(&error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        readScreenful(model, 0);
        listed = model.recordCount();
    }
    state.counters["rows"] = listed;
}
BENCHMARK(BM_ContractListFirstScreenful)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// A title click: every record sorted on one column, and the first screenful. Arg: the column.
void BM_ContractListSorted(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QString field = ContractListModel::sortField(int(state.range(0)));
    state.SetLabel(field.toStdString());
    for (auto _ : state) {
        ContractListModel model;
        model.setDatabase(RentDb::database());
        model.sortBy(field);
        QString error;
        if (!model.open(&error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        readScreenful(model, 0);
    }
}
BENCHMARK(BM_ContractListSorted)
    ->ArgsProduct({{ContractListModel::Deposit, ContractListModel::Date, ContractListModel::StartDate,
                    ContractListModel::EndDate, ContractListModel::StartTime, ContractListModel::EndTime},
                   {10, 20}})
    ->Unit(benchmark::kMillisecond);

// The screen as the clerk opens it: shown, listing run, first screenful painted.
void BM_ContractListScreenOpen(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    for (auto _ : state) {
        TfrmListContrat list;
        list.show();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
}
BENCHMARK(BM_ContractListScreenOpen)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// Answers every input box with the next number of a list.
class NumberPrompt : public Prompt
{
public:
    QStringList numbers;
    int next = 0;
    int errors = 0;
    void error(const QString &) override { ++errors; }
    void warning(const QString &) override {}
    void information(const QString &) override {}
    void message(const QString &) override {}
    bool confirm(const QString &) override { return false; }
    Answer confirmWithCancel(const QString &) override { return Answer::Cancel; }
    bool input(const QString &, const QString &, QString *value) override
    {
        *value = numbers.at(next++ % numbers.size());
        return true;
    }
};

// "Chercher" on the open screen: the number typed, its row found and made current, the rows
// around it read as the grid shows them. Each search lands on a page not read yet. Arg 0:
// numbers spread over the whole list; 1: the oldest records (the end of the list).
void BM_ContractListSearch(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    TfrmListContrat list;
    list.show();
    ContractListModel *model = list.listModel();
    NumberPrompt prompt;
    const int rows = model->recordCount();
    for (int i = 0; i < 2000; ++i) {
        const int row = state.range(0) == 0 ? int((qint64(i) * 7919 * ContractListModel::PageSize) % rows)
                                            : rows - 1 - (i * ContractListModel::PageSize) % (rows / 4);
        prompt.numbers << model->keyAt(row);
    }
    setPrompt(&prompt);
    auto *find = list.findChild<QToolButton *>(QStringLiteral("btnFind"));
    for (auto _ : state) {
        find->click();
        readScreenful(*model, qMax(0, list.currentRow() - 15));
    }
    setPrompt(nullptr);
    if (prompt.errors > 0)
        state.SkipWithError("number not found");
    list.close();
}
BENCHMARK(BM_ContractListSearch)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

// The first "Chercher" after the screen opens, which also counts the rows of each record date
// once for the later searches: the screen opened and painted, then one number searched in the
// middle of the list. Set against BM_ContractListScreenOpen.
void BM_ContractListOpenAndFirstSearch(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    NumberPrompt prompt;
    {
        TfrmListContrat list;
        list.show();
        prompt.numbers << list.listModel()->keyAt(list.listModel()->recordCount() / 2);
        list.close();
    }
    setPrompt(&prompt);
    for (auto _ : state) {
        TfrmListContrat list;
        list.show();
        list.findChild<QToolButton *>(QStringLiteral("btnFind"))->click();
        benchmark::DoNotOptimize(list.grab());
        list.close();
    }
    setPrompt(nullptr);
    if (prompt.errors > 0)
        state.SkipWithError("number not found");
}
BENCHMARK(BM_ContractListOpenAndFirstSearch)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

bool prepareData(QString *error)
{
    QSqlQuery q(RentDb::database());
    if (!q.exec(QStringLiteral("SELECT MIN(DATED_CTR), MAX(DATED_CTR) FROM FCTR")) || !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_firstStart = SqlValues::toDate(q.value(0));
    g_lastStart = SqlValues::toDate(q.value(1));
    q.finish();
    if (!q.exec(QStringLiteral("SELECT CLIENT FROM FCTR GROUP BY CLIENT ORDER BY COUNT(*) DESC LIMIT 1")) ||
        !q.next()) {
        *error = QStringLiteral("no clients");
        return false;
    }
    g_busyClient = q.value(0).toString();
    return g_lastStart.isValid();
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
