#include "tfrmmaintenancecommands.h"

#include "core/appcontext.h"
#include "core/prompt.h"
#include "reindex.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "tfrmautosave.h"
#include "tfrmprogress.h"
#include "tfrmsaverestore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace MaintenanceCommands {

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
    const bool wasOpen = RentDb::isOpen();
    RentDb::close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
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
            return error.contains(QStringLiteral("(fichier ") + problem.section(QStringLiteral(" : "), 0, 0) + QLatin1Char(')'));
        });
        if (!opened || !problems.isEmpty())
            ShowError(QStringLiteral("Impossible de se connecter à la base de données RentDB\n") + openError
                      + problems.join(QLatin1Char('\n')));
    });

    if (checkFirst && !Reindex::checkAndRebuild(dataDir, &error)) {
        ShowError(error);
        return;
    }

    QStringList failures;
    {
        TfrmProgress progress(parent);
        progress.lblProgress()->setText(QStringLiteral("Réindexation en cours, patientez ..."));
        progress.MyGauge()->setRange(0, int(Schema::descriptorLines().size()));
        progress.MyGauge()->setValue(0);
        progress.show();
        QApplication::processEvents();
        // The server keeps no auxiliary files: only its indexes are rebuilt, below.
        if (!DataSource::isServer())
            failures = Reindex::deleteAuxiliaryFiles(dataDir, [&progress](int line) { progress.MyGauge()->setValue(line); });
        QApplication::processEvents();
    }
    if (!failures.isEmpty()) {
        prompt().message(QStringLiteral("Impossible de supprimer : \n") + failures.join(QLatin1Char('\n'))
                         + QLatin1Char('\n'));
        return;
    }
    if (!Reindex::checkAndRebuild(dataDir, &error))
        ShowError(error);
    QApplication::processEvents();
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
