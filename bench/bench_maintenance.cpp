// "Réindexation" on a copy of the ten-year data directory (the command rebuilds every index,
// so the shared data is never worked on): how long the check and rebuild take, which is what
// the window's thread was held for while they ran on it, and the longest the window's thread
// goes without running a 5 ms timer while the command runs on its worker.
//   KALVIS_BENCH_DIR=<program directory with a generated D1000> bench_maintenance
// Local files only: on the server the command would rebuild the shared benchmark database.
#include "agencydata.h"
#include "core/appcontext.h"
#include "core/prompt.h"
#include "maintenance/reindex.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "store/rentdb.h"
#include "store/schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

class SilentPrompt : public Prompt
{
public:
    void error(const QString &text) override { qWarning("%s", qPrintable(text)); }
    void warning(const QString &) override {}
    void information(const QString &) override {}
    void message(const QString &text) override { qWarning("%s", qPrintable(text)); }
    bool confirm(const QString &) override { return false; }
    Answer confirmWithCancel(const QString &) override { return Answer::No; }
    bool input(const QString &, const QString &, QString *) override { return false; }
};

struct Copy {
    QTemporaryDir scratch;
    QString dataDir;

    Copy()
    {
        const AppContext shared = AppContext::forDirectory(benchProgramDir(10));
        const AppContext own = AppContext::forDirectory(scratch.path());
        QDir().mkpath(own.dataDir());
        QDir().mkpath(own.tempDir());
        for (const Schema::Table &table : Schema::tables()) {
            const QString from = shared.dataDir() + table.fileName;
            if (QFile::exists(from) && !QFile::copy(from, own.dataDir() + table.fileName))
                qFatal("cannot copy %s", qPrintable(from));
        }
        setAppContext(own);
        dataDir = own.dataDir();
        QStringList problems;
        QString error;
        if (!RentDb::open(dataDir, own.tempDir(), &problems, &error))
            qFatal("RentDB: %s", qPrintable(error));
    }
};

Copy &copy()
{
    static Copy c;
    return c;
}

// The check and rebuild as the command runs them, here on the calling (window) thread.
void BM_CheckAndRebuildOnCallingThread(benchmark::State &state)
{
    const QString dataDir = copy().dataDir;
    RentDb::close();
    for (auto _ : state) {
        QString error;
        if (!Reindex::checkAndRebuild(dataDir, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The whole command from the main window; the counter is the window thread's longest wait.
void BM_ReindexCommandWindowThreadGap(benchmark::State &state)
{
    copy();
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, &ticks,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticks.start();
        MaintenanceCommands::reindexDataDir(nullptr, false);
        ticks.stop();
    }
    state.counters["longest_gap_ms"] = double(longest);
}

} // namespace

BENCHMARK(BM_CheckAndRebuildOnCallingThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReindexCommandWindowThreadGap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPrompt prompt;
    setPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
