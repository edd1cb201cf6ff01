/*
 * Turns an archive's three kinds of notice into moves of one progress bar: each notice goes to the
 * ProgressRule, then the bar is set to the rule's position. The lambdas from notices() capture
 * this, so the ArchiveProgressBar must outlive the archive work that calls them.
 */
#include "widgetarchiveprogress.h"

#include <QProgressBar>

void ArchiveProgressBar::notify(ProgressNotice notice, qint64 bytes)
{
    switch (notice) {
    case ProgressNotice::TotalSize:
        m_rule.start(bytes);
        // The bar's range is fixed to ProgressRule::Maximum, so the rule decides the scale, not
        // the byte count.
        m_bar->setMaximum(ProgressRule::Maximum);
        break;
    case ProgressNotice::BytesDone:
        m_rule.advance(bytes);
        break;
    case ProgressNotice::EndOfBatch:
        m_rule.finish();
        break;
    }
    m_bar->setValue(m_rule.position());
}

ArchiveProgress ArchiveProgressBar::notices()
{
    ArchiveProgress progress;
    progress.total = [this](qint64 bytes) { notify(ProgressNotice::TotalSize, bytes); };
    progress.advanced = [this](qint64 bytes) { notify(ProgressNotice::BytesDone, bytes); };
    progress.endOfBatch = [this] { notify(ProgressNotice::EndOfBatch, 0); };
    return progress;
}
