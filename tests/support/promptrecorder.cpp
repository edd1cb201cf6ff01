/*
 * Installs itself as the global prompt for its lifetime and replays scripted answers in order.
 * Questions asked after the script runs out are counted as unanswered.
 */
#include "promptrecorder.h"

PromptRecorder::PromptRecorder()
{
    setPrompt(this);
}

PromptRecorder::~PromptRecorder()
{
    setPrompt(nullptr);
}

QStringList PromptRecorder::texts() const
{
    QStringList out;
    // section(": ", 1) keeps everything after the first separator. For example, "error: Bad date:
    // 31/02" gives "Bad date: 31/02".
    for (const QString &e : m_entries)
        out << e.section(QStringLiteral(": "), 1);
    return out;
}

Prompt::Answer PromptRecorder::next()
{
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return Answer::Cancel;
    }
    return m_answers.takeFirst();
}

bool PromptRecorder::confirm(const QString &question)
{
    record(QStringLiteral("confirm"), question);
    return next() == Answer::Yes;
}

bool PromptRecorder::confirmDelete(const QString &question)
{
    record(QStringLiteral("confirmDelete"), question);
    return next() == Answer::Yes;
}

Prompt::Answer PromptRecorder::confirmWithCancel(const QString &question)
{
    record(QStringLiteral("confirmWithCancel"), question);
    return next();
}

bool PromptRecorder::input(const QString &caption, const QString &label, QString *value)
{
    record(QStringLiteral("input"), caption + QStringLiteral(" / ") + label);
    if (m_inputs.isEmpty()) {
        ++m_unanswered;
        // The question is recorded even when no input is scripted, and *value is then left
        // untouched.
        return false;
    }
    *value = m_inputs.takeFirst();
    return true;
}
