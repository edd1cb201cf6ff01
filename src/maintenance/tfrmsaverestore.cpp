/*
 * Builds the dialog that writes or reads the archive named BackupArchive::ArchiveName in a chosen
 * directory. The directory tree over a file system model, the drive combo and the folder dialog
 * all end in m_directory, from which archivePath() forms the path. The save and restore buttons
 * run BackupArchive or RestoreArchive on a worker through runInBackground. While the worker runs,
 * setBusy keeps the wait cursor, shows the status-bar gauge and makes reject() refuse. Because the
 * model loads directories asynchronously, setDirectory expands the parents and a reveal handler
 * selects the target as rows arrive, until the user presses in the tree.
 */
#include "tfrmsaverestore.h"

#include "backgroundwork.h"
#include "backuparchive.h"
#include "core/appcontext.h"
#include "core/prompt.h"
#include "restorearchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

TfrmSaveRestore::TfrmSaveRestore(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dirList(new QTreeView(this)), m_dirModel(new QFileSystemModel(this)), m_cmbDrive(new QComboBox(this)),
      m_btnGetDir(new QPushButton(QStringLiteral("..."), this)),
      m_btnSave(new QPushButton(QStringLiteral("&Sauvegarder"), this)),
      m_btnRestore(new QPushButton(QStringLiteral("&Restaurer"), this)),
      m_btnClose(new QPushButton(QStringLiteral("&Fermer"), this)), m_chkInclureFact(new QCheckBox(this)),
      m_label1(new QLabel(QStringLiteral("&Inclure la Facturation"), this)), m_stBar(new QStatusBar(this)),
      m_pBar(new QProgressBar(this)), m_progress(m_pBar)
{
    setObjectName(QStringLiteral("frmSaveRestore"));
    resize(355, 308);

    m_dirList->setObjectName(QStringLiteral("DirList"));
    m_cmbDrive->setObjectName(QStringLiteral("cmbDrive"));
    m_btnGetDir->setObjectName(QStringLiteral("btnGetDir"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnRestore->setObjectName(QStringLiteral("btnRestore"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_chkInclureFact->setObjectName(QStringLiteral("chkInclureFact"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_stBar->setObjectName(QStringLiteral("stBar"));
    m_pBar->setObjectName(QStringLiteral("pBar"));

    m_btnSave->setToolTip(QStringLiteral("Préparer la sauvegarde"));
    m_btnRestore->setToolTip(QStringLiteral("Préparer la restauration"));
    m_btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    m_chkInclureFact->setChecked(true);
    m_label1->setBuddy(m_chkInclureFact);
    // With this filter a click on the label toggles the check box (see eventFilter); the buddy
    // alone only handles the mnemonic.
    m_label1->installEventFilter(this);

    // Shows directories and drives only, with no files. The columns after the name are hidden
    // below, so the tree lists names alone.
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirModel->setRootPath(QDir::rootPath());
    m_dirList->setModel(m_dirModel);
    for (int column = 1; column < m_dirModel->columnCount(); ++column)
        m_dirList->hideColumn(column);
    m_dirList->header()->hide();
    for (const QFileInfo &drive : QDir::drives())
        m_cmbDrive->addItem(drive.absolutePath());

    // The progress bar fills the status bar and shows only while an archive is worked on.
    m_pBar->setMinimum(0);
    m_pBar->setTextVisible(false);
    m_stBar->addWidget(m_pBar, 1);
    m_stBar->setSizeGripEnabled(false);
    m_pBar->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(m_cmbDrive, 1);
    top->addWidget(m_btnGetDir);
    auto *check = new QHBoxLayout;
    check->addWidget(m_chkInclureFact);
    check->addWidget(m_label1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnRestore);
    buttons->addStretch(1);
    buttons->addWidget(m_btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_dirList, 1);
    layout->addLayout(check);
    layout->addLayout(buttons);
    layout->addWidget(m_stBar);

    connect(m_btnSave, &QPushButton::clicked, this, &TfrmSaveRestore::btnSaveClick);
    connect(m_btnRestore, &QPushButton::clicked, this, &TfrmSaveRestore::btnRestoreClick);
    connect(m_btnGetDir, &QPushButton::clicked, this, &TfrmSaveRestore::btnGetDirClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of current item, whether by keyboard, mouse or the reveal handler, updates
    // m_directory. An invalid index keeps the last directory.
    connect(m_dirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_directory = m_dirModel->filePath(current);
            });
    // activated fires only on the user's choice, not on the setCurrentIndex of btnGetDirClick, so
    // a picked folder is not replaced by its drive root.
    connect(m_cmbDrive, &QComboBox::activated, this,
            [this](int index) { setDirectory(m_cmbDrive->itemText(index)); });

    // The model reads and sorts directories in the background: keep the chosen directory in view
    // as its parents fill in, until the user picks another one.
    const auto reveal = [this] {
        if (!m_revealDirectory)
            return;
        const QModelIndex index = m_dirModel->index(QDir::cleanPath(m_directory));
        if (!index.isValid())
            return;
        m_dirList->setCurrentIndex(index);
        // The scroll waits for the next turn of the event loop, after the view has laid out the
        // rows just inserted. It is skipped if the user pressed the tree meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_revealDirectory)
                m_dirList->scrollTo(m_dirList->currentIndex(), QAbstractItemView::PositionAtCenter);
        });
    };
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, reveal);
    connect(m_dirModel, &QFileSystemModel::rowsInserted, this, reveal);
    connect(m_dirModel, &QFileSystemModel::layoutChanged, this, reveal);
    // A press in the tree stops the automatic reveal, so a later model load no longer pulls the
    // selection back.
    connect(m_dirList, &QTreeView::pressed, this, [this] { m_revealDirectory = false; });
    setDirectory(appContext().dataDir());
}

void TfrmSaveRestore::setDirectory(const QString &path)
{
    const QString target = QDir::cleanPath(path);
    // Example: for /a/b/c the loop expands /a/b, then /a, then /, and stops at the root.
    m_revealDirectory = true;
    // Expanding the parents makes the model read them; the directory is selected once its parent is read.
    for (QString ancestor = QFileInfo(target).absolutePath();;
         ancestor = QFileInfo(ancestor).absolutePath()) {
        m_dirList->expand(m_dirModel->index(ancestor));
        if (QDir(ancestor).isRoot())
            break;
    }
    const QModelIndex index = m_dirModel->index(target);
    // While the parent is not yet read the index is invalid, and selection is left to the reveal
    // handler once the model loads it.
    if (index.isValid()) {
        m_dirList->setCurrentIndex(index);
        m_dirList->scrollTo(index);
    }
    // Stored as given, not cleaned, and used by archivePath until a change in the tree's current
    // item replaces it.
    m_directory = path;
}

QString TfrmSaveRestore::folderDialogTitle() const
{
    // isVisibleTo(this) reflects the mode setters even before the dialog is shown, whereas
    // isVisible would be false until then.
    return m_btnSave->isVisibleTo(this) ? QStringLiteral("Choisir l'endroit où sauvegarder.")
                                        : QStringLiteral("Choisir l'endroit d'où restaurer.");
}

QString TfrmSaveRestore::archivePath() const
{
    return QDir(m_directory).filePath(BackupArchive::ArchiveName);
}

bool TfrmSaveRestore::eventFilter(QObject *watched, QEvent *event)
{
    // Toggles only while the box is enabled; the event is still passed on either way.
    if (watched == m_label1 && event->type() == QEvent::MouseButtonRelease && m_chkInclureFact->isEnabled())
        m_chkInclureFact->toggle();
    return QDialog::eventFilter(watched, event);
}

void TfrmSaveRestore::reject()
{
    // Escape, the close box and btnClose all come through reject, so all three are refused while
    // busy.
    if (!m_busy)
        QDialog::reject();
}

void TfrmSaveRestore::setBusy(bool busy)
{
    m_busy = busy;
    // Each setBusy(true) pushes a wait cursor and each setBusy(false) pops it, so calls must pair.
    // confirmPartial in restore pops and pushes around its question to keep the stack balanced.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_pBar->setVisible(busy);
}

void TfrmSaveRestore::btnGetDirClick()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, folderDialogTitle(), QDir::rootPath());
    if (!chosen.isEmpty()) {
        setDirectory(chosen);
        const int drive = m_cmbDrive->findText(QDir(chosen).rootPath());
        if (drive >= 0)
            m_cmbDrive->setCurrentIndex(drive);
    }
}

void TfrmSaveRestore::btnSaveClick()
{
    // The save button stays disabled after the run, on success or failure; only Close is enabled
    // again.
    m_btnSave->setEnabled(false);
    m_btnClose->setEnabled(false);
    setBusy(true);
    // The directory list stays usable while the worker runs: the archive goes where it was asked.
    const QString archive = archivePath();
    // Before the write: what a kill leaves there is found at the next start.
    BackupArchive::rememberFolder(appContext().settingsFile(), m_directory);
    const QString dataDir = appContext().dataDir();
    const QString workDir = appContext().tempDir();
    QString error;
    QStringList damaged;
    const bool ok = runInBackground(
        [&](const ArchiveProgress &progress) {
            // error and damaged are written on the worker and read here only after runInBackground
            // has returned.
            return BackupArchive::makeBackup(dataDir, workDir, archive, progress, &error, &damaged);
        },
        m_progress.notices());
    setBusy(false);
    m_btnClose->setEnabled(true);
    if (!ok) {
        ShowError(error);
        return;
    }
    if (!damaged.isEmpty())
        prompt().warning(BackupArchive::damagedTablesWarning(damaged));
    // The clerk sees that it is over and where the archive went.
    const QString done = QStringLiteral("Sauvegarde terminée : ") + QDir::toNativeSeparators(archive);
    m_stBar->showMessage(done);
    prompt().information(done);
}

void TfrmSaveRestore::btnRestoreClick()
{
    if (!prompt().confirm(QStringLiteral("Etes-vous sûr de vouloir procéder à la restauration ?")))
        return;
    RestoreArchive::Options options;
    options.archivePath = archivePath();
    // The archive is unpacked in a subfolder of the temp directory, while the connections use the
    // temp directory itself.
    options.workDir = appContext().tempDir() + QStringLiteral("restore/");
    options.dataDir = appContext().dataDir();
    options.connectionWorkDir = appContext().tempDir();
    options.confirmPartial = [](const QString &question) {
        QApplication::restoreOverrideCursor();
        const bool yes = prompt().confirm(question);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    };

    m_btnRestore->setEnabled(false);
    m_btnSave->setEnabled(false);
    m_btnClose->setEnabled(false);
    setBusy(true);
    QString error;
    // On a worker like the backup: the window stays painted and the bar moves while the
    // archive is unpacked, checked and swapped in (or loaded onto the server).
    runInBackground(
        [&](const ArchiveProgress &progress) {
            // The return value is not used: only a non-empty error is shown after the run.
            return RestoreArchive::restore(options, progress, nullptr, &error);
        },
        m_progress.notices());
    setBusy(false);
    // Unlike the backup, all three buttons come back, so a restore can be started again from the
    // same dialog.
    m_btnSave->setEnabled(true);
    m_btnRestore->setEnabled(true);
    m_btnClose->setEnabled(true);
    if (!error.isEmpty())
        ShowError(error);
}
