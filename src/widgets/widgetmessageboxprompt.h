/*
 * This is the application's dialog-based Prompt. Each override shows a modal box, and the confirm
 * and input methods block until the user answers.
 */
#pragma once

#include "core/prompt.h"

// The application's prompt: real message boxes, captioned with the program name.
class MessageBoxPrompt : public Prompt
{
public:
    void error(const QString &message) override;
    void warning(const QString &message) override;
    void information(const QString &message) override;
    void message(const QString &message) override;
    bool confirm(const QString &question) override;
    bool confirmDelete(const QString &question) override;
    Answer confirmWithCancel(const QString &question) override;
    bool input(const QString &caption, const QString &label, QString *value) override;
    bool secretInput(const QString &caption, const QString &label, QString *value) override;
};
