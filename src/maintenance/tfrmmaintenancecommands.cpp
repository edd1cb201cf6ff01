/*
 * Registers the backup, restore and reindex commands of the main window, and the automatic backup
 * at exit. Backup and restore open the same TfrmSaveRestore dialog, each in its own mode.
 * Reindexing closes "RentDB" and runs Reindex on a worker behind an application-wide input filter.
 * A progress window is created on demand from the worker's notices, and a scope guard reopens the
 * database whatever the outcome.
 */
#include "tfrmmaintenancecommands.h"

#include "backgroundwork.h"
#include "core/appcontext.h"
#include "core/prompt.h"
#include "reindex.h"
#include "store/rentdb.h"
#include "tfrmautosave.h"
#include "tfrmprogress.h"
#include "tfrmsaverestore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace MaintenanceCommands
{

namespace
{

// While maintenance works off the window's thread, the windows keep painting but take no
// key, click or close: the main window behind must not start another command meanwhile.
class InputRefusal : public QObject
{
public:
    // Filters every object of the application from construction until destruction, so the refusal
    // lasts exactly as long as the scope that holds it.
    InputRefusal() { qApp->installEventFilter(this); }
    ~InputRefusal() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // Close and shortcut events are ignored and consumed, so no window closes and no
        // accelerator fires.
        case QEvent::Close:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            event->ignore();
            return true;
        default:
            // Every other input event (keys, mouse, wheel, touch) is swallowed, while paint and
            // timer events pass through, so windows keep drawing.
            return event->isInputEvent();
        }
    }
};

} // namespace

void setSaveMode(TfrmSaveRestore *screen)
{
    screen->setWindowTitle(QStringLiteral("Sauvegarde"));
    screen->findChild<QPushButton *>(QStringLiteral("btnSave"))->setVisible(true);
    screen->findChild<QPushButton *>(QStringLiteral("btnRestore"))->setVisible(false);
}

void setRestoreMode(TfrmSaveRestore *screen)
{
    auto *dirList = screen->findChild<QAbstractItemView *>(QStringLiteral("DirList"));
    QPalette palette = dirList->palette();
    // In restore mode the list, the drive combo and the folder button are all disabled, so the
    // archive is read from the directory the screen opened with.
    palette.setColor(QPalette::Base, QColor(168, 221, 253));
    dirList->setPalette(palette);
    dirList->setEnabled(false);
    screen->setWindowTitle(QStringLiteral("Restaure"));
    screen->findChild<QPushButton *>(QStringLiteral("btnSave"))->setVisible(false);
    screen->findChild<QPushButton *>(QStringLiteral("btnRestore"))->setVisible(true);
    screen->findChild<QComboBox *>(QStringLiteral("cmbDrive"))->setEnabled(false);
    screen->findChild<QPushButton *>(QStringLiteral("btnGetDir"))->setEnabled(false);
}

void reindexDataDir(QWidget *parent, bool checkFirst)
{
    const QString dataDir = appContext().dataDir();
    // Remembered so that the database is reopened only when it was open before. Closing it first
    // leaves the files to Reindex's own connections.
    const bool wasOpen = RentDb::isOpen();
    RentDb::close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // Runs when the function returns, after the outcome boxes below. It therefore sees the error
    // set from checkError or rebuildError, and it reopens only after the cursor is restored.
    auto finish = qScopeGuard([&] {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
        if (!wasOpen)
            return;
        QStringList problems;
        QString openError;
        const bool opened = RentDb::open(dataDir, appContext().tempDir(), &problems, &openError);
        // A table already named as damaged is not reported a second time.
        problems.removeIf([&](const QString &problem) {
            return error.contains(QStringLiteral("(fichier ") + problem.section(QStringLiteral(" : "), 0, 0) +
                                  QLatin1Char(')'));
        });
        if (!opened || !problems.isEmpty())
            ShowError(QStringLiteral("Impossible de se connecter à la base de données RentDB\n") + openError +
                      problems.join(QLatin1Char('\n')));
    });

    // The work runs on a worker with connections of its own: the windows stay painted, and
    // nothing the user does reaches them until it is over ("RentDB" is closed meanwhile).
    Reindex::Outcome outcome;
    {
        // The filter lives for this block only. It is removed before the outcome boxes below, so
        // they can take clicks.
        InputRefusal refusal;
        std::unique_ptr<TfrmProgress> progress;
        ArchiveProgress deletion;
        // The progress window is created only when the worker announces a total, so a run that
        // announces none shows no window. Each new total replaces the previous window.
        deletion.total = [&](qint64 lines) {
            progress = std::make_unique<TfrmProgress>(parent);
            progress->lblProgress()->setText(QStringLiteral("Réindexation en cours, patientez ..."));
            progress->MyGauge()->setRange(0, int(lines));
            progress->MyGauge()->setValue(0);
            progress->show();
        };
        deletion.advanced = [&](qint64 lines) {
            if (progress)
                progress->MyGauge()->setValue(progress->MyGauge()->value() + int(lines));
        };
        // The end of a batch destroys the window, since TfrmProgress refuses every close event.
        deletion.endOfBatch = [&] { progress.reset(); };
        runInBackground(
            [&](const ArchiveProgress &notices) {
                outcome = Reindex::run(dataDir, checkFirst, notices);
                // Always reports success to runInBackground, because the outcome fields carry the
                // errors handled below.
                return true;
            },
            deletion);
    }
    // Only the first non-empty outcome field is reported, checked in this order: check error,
    // undeletable files, rebuild error.
    if (!outcome.checkError.isEmpty()) {
        error = outcome.checkError;
        ShowError(error);
    } else if (!outcome.undeletable.isEmpty()) {
        prompt().message(QStringLiteral("Impossible de supprimer : \n") +
                         outcome.undeletable.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    } else if (!outcome.rebuildError.isEmpty()) {
        error = outcome.rebuildError;
        ShowError(error);
    }
}

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Save, [](QWidget *parent) {
        TfrmSaveRestore screen(parent);
        setSaveMode(&screen);
        screen.exec();
    });
    commands->emplace(ScreenCommand::Restore, [](QWidget *parent) {
        TfrmSaveRestore screen(parent);
        setRestoreMode(&screen);
        screen.exec();
    });
    commands->emplace(ScreenCommand::Reindex, [](QWidget *parent) { reindexDataDir(parent, false); });
    commands->emplace(ScreenCommand::Reindexation, [](QWidget *parent) { reindexDataDir(parent, true); });
}

std::function<bool(QWidget *parent)> automaticBackup()
{
    // The window is shown and events are processed before run(), so it is painted before the
    // worker starts. The second processEvents handles pending events before the window is
    // destroyed at the end of the lambda.
    return [](QWidget *parent) {
        TfrmAutoSave window(parent);
        window.show();
        QApplication::processEvents();
        const bool ok = window.run();
        QApplication::processEvents();
        return ok;
    };
}

} // namespace MaintenanceCommands
