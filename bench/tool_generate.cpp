// Fills <program directory>/D1000 with a generated agency:
//   tool_generate <program directory> <seed> [--small]
#include "agencydata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool seedOk = false;
    const quint64 seed = args.size() >= 3 ? args.at(2).toULongLong(&seedOk) : 0;
    if (args.size() < 3 || args.size() > 4 || !seedOk || (args.size() == 4 && args.at(3) != QLatin1String("--small"))) {
        std::fprintf(stderr, "usage: tool_generate <program directory> <seed> [--small]\n");
        return 2;
    }
    const QString dataDir = QDir(args.at(1)).filePath(QStringLiteral("D1000"));
    const AgencyDataSizes sizes = args.size() == 4 ? AgencyDataSizes::small() : AgencyDataSizes::large();
    QElapsedTimer timer;
    timer.start();
    const AgencyDataResult result = generateAgencyData(dataDir, seed, sizes);
    if (!result.ok) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%s: %d contracts, %d reservations, %d invoice lines, %s to %s, %.1f s\n", qPrintable(dataDir),
                result.contracts, result.reservations, result.invoiceLines, qPrintable(result.firstDay.toString(Qt::ISODate)),
                qPrintable(result.lastDay.toString(Qt::ISODate)), timer.elapsed() / 1000.0);
    QString report;
    const bool ok = verifyAgencyData(dataDir, &report);
    std::printf("%s\n", qPrintable(report));
    return ok ? 0 : 1;
}
