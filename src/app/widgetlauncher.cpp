/*
 * Starts the program: sets the C locale and Qt's French translations, fixes the application
 * context from the executable's folder, installs message boxes as the prompt and registers screen
 * commands. A splash stays up for 1200 ms before the main window is built and centred. If
 * FormCreate asks to quit, 0 is returned without entering the event loop; otherwise missing
 * parameters and due alerts open once the loop runs.
 */
#include "widgetlauncher.h"

#include "core/appcontext.h"
#include "core/prompt.h"
#include "tfrmmain.h"
#include "tfrmmaincommands.h"
#include "tfrmsplash.h"
#include "widgets/widgetmessageboxprompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>

int runKalvis(QApplication &app)
{
    // The program's own formats ("." decimals; dates are always formatted explicitly).
    QLocale::setDefault(QLocale::c());
    // Qt's own dialogs (folders, files) in French when the translations are installed.
    static QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    setAppContext(AppContext::forDirectory(QCoreApplication::applicationDirPath()));
    static MessageBoxPrompt messageBoxes;
    setPrompt(&messageBoxes);
    MainCommands::installScreenCommands();

    {
        TfrmSplash splash;
        splash.show();
        if (QScreen *screen = splash.screen())
            splash.move(screen->geometry().center() - splash.rect().center());
        QApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        // Events are pumped in short slices so the splash keeps painting during the wait, and the
        // sleep keeps the loop from spinning.
        while (waited.elapsed() < 1200) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }
    QApplication::processEvents();

    TfrmMain mainWindow(appContext());
    if (QScreen *screen = mainWindow.screen())
        mainWindow.move(screen->geometry().center() - mainWindow.rect().center());
    if (mainWindow.FormCreate() == TfrmMain::StartResult::Quit)
        return 0;
    mainWindow.show();
    // The missing company parameters first, then what falls due, only when there is something.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        mainWindow.openMissingParameters();
        ScreenArgs args;
        args.onlyWhenDue = true;
        openScreen(ScreenCommand::Alerts, &mainWindow, args);
    });
    return app.exec();
}
