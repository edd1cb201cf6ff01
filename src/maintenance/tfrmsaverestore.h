#pragma once

#include "widgetarchiveprogress.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;

// Backup of the tables into "Kalvis.zip" of a chosen directory, or restore from it. The
// main window sets the mode (caption, visible button, directory controls).
class TfrmSaveRestore : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaveRestore(QWidget *parent = nullptr);

    // The directory of the directory list: where the archive is written or read.
    QString directory() const { return m_directory; }
    void setDirectory(const QString &path);
    // Title of the folder dialog for the current mode.
    QString folderDialogTitle() const;

    void btnSaveClick();
    void btnRestoreClick();
    void btnGetDirClick();

    // While an archive is written or read the screen cannot be closed (Escape, close box): the
    // main window behind it must stay blocked until the work is done.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString archivePath() const;
    void setBusy(bool busy);

    QTreeView *m_dirList;
    QFileSystemModel *m_dirModel;
    QComboBox *m_cmbDrive;
    QPushButton *m_btnGetDir;
    QPushButton *m_btnSave;
    QPushButton *m_btnRestore;
    QPushButton *m_btnClose;
    QCheckBox *m_chkInclureFact;
    QLabel *m_label1;
    QStatusBar *m_stBar;
    QProgressBar *m_pBar;
    ArchiveProgressBar m_progress;
    QString m_directory;
    bool m_revealDirectory = true;
    bool m_busy = false;
};
