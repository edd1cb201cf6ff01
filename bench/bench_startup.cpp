// Start-up to a ready main window (without the splash wait), on a data directory that exists:
// the large agency of KALVIS_BENCH_DIR (ten years) or KALVIS_BENCH_DIR_20Y (twenty), or with
// KALVIS_BENCH_SOURCE=serveur that agency on the agency server, named in the settings of a
// program directory of the benchmark's own.
#include "agencydata.h"

#include "app/tfrmmain.h"
#include "core/appcontext.h"
#include "core/prompt.h"
#include "store/datasource.h"
#include "store/rentdb.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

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
    const int years = int(state.range(0));
    const bool server = qEnvironmentVariable("KALVIS_BENCH_SOURCE") == QLatin1String("serveur");
    QString error;
    // Generates the files or loads the server database when missing, then leaves it closed.
    if (!openBenchAgency(years, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    RentDb::close();
    DataSource::use(ServerSettings());
    QTemporaryDir dir;
    const AppContext context = AppContext::forDirectory(server ? dir.path() : benchProgramDir(years));
    setAppContext(context);
    QDir().mkpath(context.dataDir());
    if (server && !DataSource::write(context.settingsFile(),
                                     benchServerSettings(QStringLiteral("kalvis_bench_%1y").arg(years)))) {
        state.SkipWithError("settings not written");
        return;
    }
    SilentPrompt prompt;
    setPrompt(&prompt);
    for (auto _ : state) {
        TfrmMain main(context);
        if (main.FormCreate() != TfrmMain::StartResult::Ready) {
            state.SkipWithError("start-up refused");
            break;
        }
        main.show();
        QApplication::processEvents();
        state.PauseTiming();
        main.FormClose();
        state.ResumeTiming();
    }
    setPrompt(nullptr);
}
BENCHMARK(BM_StartupToMainWindow)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
