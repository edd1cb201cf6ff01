#pragma once

#include <QtGlobal>

#include <functional>

// Notices sent while an archive is written or read: the total size to process, each
// further amount of bytes processed, the end of the batch.
struct ArchiveProgress {
    std::function<void(qint64 totalBytes)> total;
    std::function<void(qint64 bytes)> advanced;
    std::function<void()> endOfBatch;

    void notifyTotal(qint64 bytes) const
    {
        if (total)
            total(bytes);
    }
    void notifyAdvanced(qint64 bytes) const
    {
        if (advanced && bytes > 0)
            advanced(bytes);
    }
    void notifyEnd() const
    {
        if (endOfBatch)
            endOfBatch();
    }
};

// The notices as the screens' progress handler receives them.
enum class ProgressNotice { TotalSize, BytesDone, EndOfBatch };

// The progress-bar rule of the archive screens: a bar from 0 to 10001 that starts at 1,
// follows the bytes done in ten-thousandths of the total and goes back to 1 at the end.
class ProgressRule
{
public:
    static constexpr int Maximum = 10001;
    static constexpr int Step = 100;

    void start(qint64 totalBytes)
    {
        m_total = totalBytes;
        m_done = 0;
        m_position = 1;
    }
    void advance(qint64 bytes)
    {
        m_done += bytes;
        m_position = m_total != 0 ? int(m_done * 10000 / m_total + 1) : Maximum;
    }
    void finish() { m_position = 1; }

    int position() const { return m_position; }

private:
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_position = 0;
};
