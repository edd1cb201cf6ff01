// Loads a D1000 into an empty server database, as "Transférer les fichiers locaux vers le
// serveur" does, and prints the time it took:
//   tool_transfer D1000_DIR HOST PORT DATABASE USER
// (password from ~/.pgpass, the service file or PGPASSWORD). The company parameters and agency
// name go with the tables from the KALVIS.INI and settings file beside D1000_DIR.
#include "app/installationsettings.h"
#include "core/appcontext.h"
#include "core/companyparams.h"
#include "store/servertransfer.h"

#include <QDir>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() != 6) {
        out << "usage: tool_transfer D1000_DIR HOST PORT DATABASE USER\n";
        return 2;
    }
    ServerSettings settings;
    settings.useServer = true;
    settings.host = args.at(2);
    settings.port = args.at(3).toInt();
    settings.database = args.at(4);
    settings.user = args.at(5);
    const AppContext program =
        AppContext::forDirectory(QDir(args.at(1)).absoluteFilePath(QStringLiteral("..")));
    const InstallationSettings installation(program.settingsFile());
    const QMap<QString, QString> parameters = CompanyParameterValues::ofLocalFiles(
        program.paramsFilePath(), installation.companyNameIsSet() ? installation.companyName() : QString());
    QElapsedTimer timer;
    timer.start();
    int lastPercent = -1;
    ServerTransfer::Result result;
    QString error;
    const bool ok = ServerTransfer::run(
        args.at(1), settings, QString(),
        [&](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent / 10 != lastPercent / 10) {
                out << percent << "% " << timer.elapsed() / 1000.0 << " s\n";
                out.flush();
            }
            lastPercent = percent;
        },
        &result, &error, parameters);
    if (!ok) {
        out << error << '\n';
        return 1;
    }
    out << ServerTransfer::summary(result) << '\n' << "seconds: " << timer.elapsed() / 1000.0 << '\n';
    return 0;
}
