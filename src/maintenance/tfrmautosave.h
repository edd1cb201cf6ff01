#pragma once

#include "widgetarchiveprogress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The borderless window that shows the automatic backup made at exit. It is application
// modal, so the main window takes no command while the backup runs, and cannot be closed
// before the backup is over.
class TfrmAutoSave : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAutoSave(QWidget *parent = nullptr);

    // Makes today's backup; false after showing the error (the close is then abandoned). A
    // backup that left damaged tables out is a success, after a warning naming them.
    bool run();
    QString lastArchive() const { return m_lastArchive; }

    QProgressBar *pBar() const { return m_pBar; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_lPbar;
    QProgressBar *m_pBar;
    ArchiveProgressBar m_progress;
    QString m_lastArchive;
    bool m_running = false;
};
