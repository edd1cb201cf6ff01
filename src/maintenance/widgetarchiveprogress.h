#pragma once

#include "archiveprogress.h"

class QProgressBar;

// The progress bar of the archive screens (backup, restore, the backup at exit), moved by an
// archive's notices as ProgressRule says.
class ArchiveProgressBar
{
public:
    explicit ArchiveProgressBar(QProgressBar *bar) : m_bar(bar) {}

    void notify(ProgressNotice notice, qint64 bytes);
    // The notices to hand to the archive's work; each one moves the bar.
    ArchiveProgress notices();

private:
    QProgressBar *m_bar;
    ProgressRule m_rule;
};
