/*
 * Builds the borderless, application-modal window of the exit backup and runs AutoBackup on a
 * worker while its bar follows the worker's progress notices. run() raises m_running for its whole
 * span, so closeEvent refuses any close until the backup returns. The archive path is kept for
 * lastArchive(), and the error box or the damaged-tables warning appears only after the worker is
 * done and the cursor is back.
 */
#include "tfrmautosave.h"

#include "autobackup.h"
#include "backgroundwork.h"
#include "backuparchive.h"
#include "core/appcontext.h"
#include "core/clock.h"
#include "core/prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

TfrmAutoSave::TfrmAutoSave(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_lPbar(new QLabel(this)),
      m_pBar(new QProgressBar(this)), m_progress(m_pBar)
{
    setObjectName(QStringLiteral("frmAutoSave"));
    setWindowModality(Qt::ApplicationModal);
    resize(392, 86);
    m_lPbar->setObjectName(QStringLiteral("lPbar"));
    m_pBar->setObjectName(QStringLiteral("pBar"));
    m_pBar->setFixedSize(374, 32);
    m_pBar->setMinimum(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lPbar);
    layout->addWidget(m_pBar);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmAutoSave::closeEvent(QCloseEvent *event)
{
    // A close request that arrives while run() is still inside its scope guard is ignored, so the
    // window stays until the backup returns.
    if (m_running)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TfrmAutoSave::run()
{
    m_running = true;
    // The guard clears m_running on every return path, so the window becomes closable again once
    // run() ends.
    auto stopped = qScopeGuard([this] { m_running = false; });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_pBar->setMinimum(0);
    m_pBar->setValue(0);
    m_lPbar->setText(QStringLiteral("Sauvegarde en cours ..."));
    // Lets the label and the reset bar paint before the worker starts.
    QApplication::processEvents();

    const QString dataDir = appContext().dataDir();
    const QString workDir = appContext().tempDir();
    const QDate today = Clock::today();
    QString archive;
    QString error;
    QStringList damaged;
    const bool ok = runInBackground(
        [&](const ArchiveProgress &notices) {
            return AutoBackup::run(dataDir, workDir, today, notices, &archive, &error, &damaged);
        },
        m_progress.notices());
    m_lastArchive = archive;
    // The cursor is restored by hand before the error or warning box, so the box shows an ordinary
    // pointer. Dismissing the guard keeps the cursor from being restored a second time.
    restoreCursor.dismiss();
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowError(error);
    else if (!damaged.isEmpty())
        prompt().warning(BackupArchive::damagedTablesWarning(damaged));
    return ok;
}
