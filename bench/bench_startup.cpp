// Start-up to a ready main window (without the splash wait), on a data directory that exists.
#include "core/appcontext.h"
#include "core/prompt.h"
#include "app/tfrmmain.h"
#include "store/rentdb.h"
#include "store/structurecheck.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt
{
public:
    void error(const QString &) override {}
    void warning(const QString &) override {}
    void information(const QString &) override {}
    void message(const QString &) override {}
    bool confirm(const QString &) override { return false; }
    Answer confirmWithCancel(const QString &) override { return Answer::No; }
    bool input(const QString &, const QString &, QString *) override { return false; }
};

void BM_StartupToMainWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString programDir = qEnvironmentVariableIsSet("KALVIS_BENCH_DIR") ? qEnvironmentVariable("KALVIS_BENCH_DIR")
                                                                             : dir.path();
    const AppContext context = AppContext::forDirectory(programDir);
    setAppContext(context);
    QDir().mkpath(context.dataDir());
    checkStructure(context.dataDir());
    SilentPrompt prompt;
    setPrompt(&prompt);
    for (auto _ : state) {
        TfrmMain main(context);
        benchmark::DoNotOptimize(main.FormCreate());
        main.show();
        QApplication::processEvents();
        state.PauseTiming();
        main.FormClose();
        state.ResumeTiming();
    }
    setPrompt(nullptr);
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
