#pragma once

// Every benchmark on both sizes of history, ten and twenty years of the large agency, so
// that growth shows in one run: a benchmark's size is one of its arguments (10 or 20), it
// calls BothSizes::use(state, that argument's position) first, and BothSizes::run prints,
// after the usual report, one line per benchmark with its best CPU time at each size and
// their ratio.
#include "agencydata.h"

#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QMap>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace BothSizes
{

inline std::function<bool(QString *)> &prepareHook()
{
    static std::function<bool(QString *)> hook;
    return hook;
}

inline int &openYears()
{
    static int years = 0;
    return years;
}

// What a benchmark file reads from the agency once it is open (its busy month, ...).
inline void setPrepare(std::function<bool(QString *)> prepare)
{
    prepareHook() = std::move(prepare);
}

// Opens the agency of the state's size argument unless it is the one open.
inline bool use(benchmark::State &state, int sizeArgument)
{
    const int years = int(state.range(sizeArgument));
    if (years == openYears())
        return true;
    RentDb::close();
    openYears() = 0;
    QString error;
    if (!openBenchAgency(years, &error) || (prepareHook() && !prepareHook()(&error))) {
        state.SkipWithError(qPrintable(error));
        return false;
    }
    openYears() = years;
    return true;
}

// The sizes as the benchmark's only argument, or its last after the given ones.
inline void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10)->Arg(20);
}

// Collects the runs and prints them by size at the end.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // "BM_X/0/10", or with a fixed count "BM_X/10/iterations:200".
            QStringList parts = QString::fromStdString(run.run_name.str()).split(QLatin1Char('/'));
            parts.erase(std::remove_if(parts.begin(), parts.end(),
                                       [](const QString &p) { return p.contains(QLatin1Char(':')); }),
                        parts.end());
            const QString name = parts.join(QLatin1Char('/'));
            const int slash = name.lastIndexOf(QLatin1Char('/'));
            const int years = name.mid(slash + 1).toInt();
            if (slash < 0 || (years != 10 && years != 20))
                continue;
            Figures &f = m_figures[name.left(slash)];
            double &best = years == 10 ? f.ten : f.twenty;
            best = std::min(best, run.GetAdjustedCPUTime());
            f.unit = benchmark::GetTimeUnitString(run.time_unit);
            if (!m_order.contains(name.left(slash)))
                m_order << name.left(slash);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %14s %14s %7s\n", "CPU time, best run", "10 years", "20 years", "ratio");
        for (const QString &name : m_order) {
            const Figures &f = m_figures.value(name);
            const auto text = [&](double v) {
                return v == std::numeric_limits<double>::max() ? QStringLiteral("-")
                                                               : QStringLiteral("%1 %2")
                                                                     .arg(v, 0, 'f', v < 10 ? 2 : 1)
                                                                     .arg(QString::fromStdString(f.unit));
            };
            const bool both =
                f.ten != std::numeric_limits<double>::max() && f.twenty != std::numeric_limits<double>::max();
            std::printf("%-44s %14s %14s %7s\n", qPrintable(name), qPrintable(text(f.ten)),
                        qPrintable(text(f.twenty)),
                        both ? qPrintable(QStringLiteral("%1x").arg(f.twenty / f.ten, 0, 'f', 2)) : "-");
        }
    }

private:
    struct Figures {
        double ten = std::numeric_limits<double>::max();
        double twenty = std::numeric_limits<double>::max();
        std::string unit;
    };
    QMap<QString, Figures> m_figures;
    QStringList m_order;
};

inline int run(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    RentDb::close();
    return 0;
}

} // namespace BothSizes
