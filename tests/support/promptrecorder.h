#pragma once

#include "core/prompt.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Records every message and answers questions from a script (first in, first out). A
// question with no scripted answer is recorded as unanswered and gets No / Cancel. A delete
// question is its own kind ("confirmDelete"), so one asked without its "Non" default shows.
class PromptRecorder : public Prompt
{
public:
    PromptRecorder();
    ~PromptRecorder() override;

    void error(const QString &message) override { record(QStringLiteral("error"), message); }
    void warning(const QString &message) override { record(QStringLiteral("warning"), message); }
    void information(const QString &message) override { record(QStringLiteral("information"), message); }
    void message(const QString &message) override { record(QStringLiteral("message"), message); }
    bool confirm(const QString &question) override;
    bool confirmDelete(const QString &question) override;
    Answer confirmWithCancel(const QString &question) override;
    bool input(const QString &caption, const QString &label, QString *value) override;

    void answer(Answer a) { m_answers.append(a); }
    void answerInput(const QString &text) { m_inputs.append(text); }

    // "kind: text" for every message and question, in order.
    QStringList entries() const { return m_entries; }
    QStringList texts() const;
    void clear() { m_entries.clear(); }
    int unanswered() const { return m_unanswered; }

private:
    void record(const QString &kind, const QString &text) { m_entries << kind + QStringLiteral(": ") + text; }
    Answer next();

    QStringList m_entries;
    QList<Answer> m_answers;
    QStringList m_inputs;
    int m_unanswered = 0;
};
