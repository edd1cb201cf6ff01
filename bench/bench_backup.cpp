// Backup and restore of a ten-year data directory, side by side with zip -9 and unzip on
// the same files. Real time counts (the reference tools run as child processes).
//   KALVIS_BENCH_DIR=<program directory with a generated D1000> bench_backup
// Without it a large agency is generated into a temporary directory first.
#include "agencydata.h"
#include "core/appcontext.h"
#include "maintenance/backuparchive.h"
#include "maintenance/restorearchive.h"
#include "maintenance/tablefilecheck.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Shared state for every benchmark, built once by setup(). The scratch folder holds the generated
// program directory when none is given, the work folder, the archives and the extracted copies, so
// all of them go when it is destroyed.
struct Setup {
    QTemporaryDir scratch;
    QString programDir;
    QString dataDir;
    QString workDir;
    QStringList tableFiles;

    Setup()
    {
        // A given KALVIS_BENCH_DIR is used as it stands. Otherwise a "program" folder inside the
        // scratch folder is used, and it is filled by the generation below.
        programDir = qEnvironmentVariableIsSet("KALVIS_BENCH_DIR")
                         ? qEnvironmentVariable("KALVIS_BENCH_DIR")
                         : scratch.filePath(QStringLiteral("program"));
        // dataDir is read back from the context installed on this line, so these two lines must
        // stay in this order.
        setAppContext(AppContext::forDirectory(programDir));
        dataDir = appContext().dataDir();
        workDir = scratch.filePath(QStringLiteral("work"));
        QDir().mkpath(workDir);
        // A missing FCTR.DB is taken as "no agency yet". Generation then runs into dataDir, and
        // any failure ends the whole program through qFatal.
        if (!QFile::exists(dataDir + QStringLiteral("FCTR.DB"))) {
            const AgencyDataResult result = generateAgencyData(dataDir, 7);
            if (!result.ok)
                qFatal("generation failed: %s", qPrintable(result.error));
        }
        // These are the same files the backup archives, so zip -9 compresses exactly the set that
        // BM_Backup does.
        for (const BackupArchive::SourceFile &file : BackupArchive::sourceFiles(dataDir))
            tableFiles << file.path;
    }
    QString path(const QString &name) const { return scratch.filePath(name); }
    // The archive the extraction benchmarks read, made once when missing.
    QString archive()
    {
        // This is the name BM_Backup writes to and restores at its end. When BM_Backup has run
        // first, its archive is reused here and no extra backup is made.
        const QString path = scratch.filePath(QStringLiteral("Kalvis.zip"));
        QString error;
        if (!QFile::exists(path) && !BackupArchive::makeBackup(dataDir, workDir, path, {}, &error))
            qFatal("backup failed: %s", qPrintable(error));
        return path;
    }
};

// A function-local static, so the first benchmark that runs pays for the setup and any generation,
// before its timed loop. Every benchmark calls setup() before entering its loop.
Setup &setup()
{
    static Setup s;
    return s;
}

// Runs the tool and waits for it. Any exit code other than 0, including failure to start or a
// crash, marks the benchmark skipped under the program's name, and the caller leaves its loop.
bool runTool(benchmark::State &state, const QString &program, const QStringList &args)
{
    if (QProcess::execute(program, args) == 0)
        return true;
    state.SkipWithError(qPrintable(program + QStringLiteral(" failed")));
    return false;
}

void BM_ZipMinus9(benchmark::State &state)
{
    const QString archive = setup().path(QStringLiteral("reference.zip"));
    for (auto _ : state) {
        // Removing the archive each round makes zip build it anew rather than add to an existing
        // one. The removal counts in the time.
        QFile::remove(archive);
        if (!runTool(state, QStringLiteral("zip"),
                     QStringList{QStringLiteral("-9"), QStringLiteral("-q"), QStringLiteral("-j"), archive} +
                         setup().tableFiles))
            break;
    }
    // Size of the last archive in megabytes (1e6 bytes). It reads 0 if zip never produced the
    // file.
    state.counters["MB"] = double(QFileInfo(archive).size()) / 1e6;
}

void BM_Backup(benchmark::State &state)
{
    const QString archive = setup().path(QStringLiteral("Kalvis.zip"));
    for (auto _ : state) {
        QString error;
        if (!BackupArchive::makeBackup(setup().dataDir, setup().workDir, archive, {}, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        // The earlier archive goes to the trash on the next round: keep the trash out of it.
        QFile::remove(archive + QStringLiteral(".kept"));
        // QFile::rename does not overwrite an existing file, which is why the previous ".kept"
        // copy is removed first.
        QFile::rename(archive, archive + QStringLiteral(".kept"));
        state.ResumeTiming();
    }
    // Puts the last archive back under its own name, so archive() finds it for BM_Unzip and
    // BM_Restore.
    QFile::rename(archive + QStringLiteral(".kept"), archive);
    state.counters["MB"] = double(QFileInfo(archive).size()) / 1e6;
}

void BM_Unzip(benchmark::State &state)
{
    const QString archive = setup().archive();
    const QString target = setup().path(QStringLiteral("unzipped"));
    for (auto _ : state) {
        // The target is emptied and recreated outside the timing, so each round's unzip writes
        // every file afresh.
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        if (!runTool(state, QStringLiteral("unzip"),
                     {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), target}))
            break;
    }
}

void BM_Restore(benchmark::State &state)
{
    const QString archive = setup().archive();
    const QString target = setup().path(QStringLiteral("restored/"));
    QDir().mkpath(target);
    for (auto _ : state) {
        // Every round restores into the same target, with a fresh options value each time.
        RestoreArchive::Options options{archive, setup().path(QStringLiteral("restore-work/")), target,
                                        QString()};
        QString error;
        if (!RestoreArchive::restore(options, {}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

// The checks the restore runs on every table file before anything is replaced, alone, to
// set against BM_Restore.
void BM_RestoreChecks(benchmark::State &state)
{
    // The checks run on copies in their own folder, never on the data directory's files.
    const QString copies = setup().path(QStringLiteral("checked/"));
    QDir().mkpath(copies);
    QVector<QPair<QString, Schema::Table>> files;
    for (const Schema::Table &table : Schema::tables()) {
        const QString copy = copies + table.fileName;
        // A table whose file was neither copied earlier nor copyable now is left out without a
        // message. Fewer files than Schema::tables() may therefore be checked.
        if (!QFile::exists(copy) && !QFile::copy(setup().dataDir + table.fileName, copy))
            continue;
        files.append({copy, table});
    }
    for (auto _ : state) {
        for (const auto &file : files) {
            QString error;
            // The first file that fails the check ends the benchmark, naming that file; return
            // leaves both loops.
            if (!TableFileCheck::check(file.first, file.second, &error)) {
                state.SkipWithError(qPrintable(file.second.fileName + QStringLiteral(" : ") + error));
                return;
            }
        }
    }
}

// Registration order is run order, so BM_Backup leaves its archive for the extraction benchmarks.
// Real time is used because the reference tools' work happens in child processes.
BENCHMARK(BM_ZipMinus9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RestoreChecks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
