// Fills <program directory>/D1000 with a generated agency:
//   tool_generate <program directory> <seed> [--small | [--scale N] [--years N]]
// --scale multiplies the fleet, the clients and the rentals; --years sets the span (10).
#include "agencydata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace
{

// Exit status 2 marks a malformed command line; generation or verification failures return 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: tool_generate <program directory> <seed> [--small | [--scale N] [--years N]]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool seedOk = false;
    // Arguments 1 and 2 are the program directory and the seed; an unparsable seed leaves seedOk
    // false and is refused like a missing one.
    const quint64 seed = args.size() >= 3 ? args.at(2).toULongLong(&seedOk) : 0;
    if (args.size() < 3 || !seedOk)
        return usage();
    bool small = false;
    int scale = 1;
    int years = 10;
    for (int i = 3; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--small")) {
            small = true;
            continue;
        }
        // An unknown option gets no target, so it falls to usage below.
        int *target = args.at(i) == QLatin1String("--scale")   ? &scale
                      : args.at(i) == QLatin1String("--years") ? &years
                                                               : nullptr;
        bool ok = false;
        // The comma expression stores the parsed value before testing ok, so "--scale 0", "--years
        // x" or an option without a value all end in usage.
        if (!target || i + 1 >= args.size() || (*target = args.at(i + 1).toInt(&ok), !ok) || *target < 1)
            return usage();
        // Skips the value just consumed.
        ++i;
    }
    // The small sizes are fixed, so --small refuses other scale or years; "--small --years 10"
    // still passes, being the default.
    if (small && (scale != 1 || years != 10))
        return usage();
    const QString dataDir = QDir(args.at(1)).filePath(QStringLiteral("D1000"));
    const AgencyDataSizes sizes = small ? AgencyDataSizes::small() : AgencyDataSizes::grown(scale, years);
    QElapsedTimer timer;
    // Only generation is timed; the verification below is outside the printed seconds.
    timer.start();
    const AgencyDataResult result = generateAgencyData(dataDir, seed, sizes);
    if (!result.ok) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%s: %d contracts, %d reservations, %d invoice lines, %s to %s, %.1f s\n",
                qPrintable(dataDir), result.contracts, result.reservations, result.invoiceLines,
                qPrintable(result.firstDay.toString(Qt::ISODate)),
                qPrintable(result.lastDay.toString(Qt::ISODate)), timer.elapsed() / 1000.0);
    QString report;
    // The data stays written when verification fails; only the exit status becomes 1.
    const bool ok = verifyAgencyData(dataDir, &report);
    std::printf("%s\n", qPrintable(report));
    return ok ? 0 : 1;
}
