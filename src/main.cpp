/*
 * Creates the Qt application, sets its name and runs the program's launcher until exit.
 */
#include "app/widgetlauncher.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvis"));
    return runKalvis(app);
}
