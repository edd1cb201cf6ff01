#pragma once

#include <QString>

// Every message box of the program goes through this interface: the application installs
// message boxes, tests install a recorder that answers from a script.
class Prompt
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompt() = default;
    virtual void error(const QString &message) = 0;       // error box, OK
    virtual void warning(const QString &message) = 0;     // warning box, OK
    virtual void information(const QString &message) = 0; // information box, OK
    virtual void message(const QString &message) = 0;     // plain message, OK
    virtual bool confirm(const QString &question) = 0;    // Yes / No; true for Yes
    // A question whose Yes deletes: as confirm, but No is the default, so a stray Enter
    // deletes nothing.
    virtual bool confirmDelete(const QString &question) { return confirm(question); }
    virtual Answer confirmWithCancel(const QString &question) = 0;
    // Input box; false when cancelled. *value holds the default on entry.
    virtual bool input(const QString &caption, const QString &label, QString *value) = 0;
    // As input, for a password: what is typed is never shown.
    virtual bool secretInput(const QString &caption, const QString &label, QString *value)
    {
        return input(caption, label, value);
    }
};

// The installed prompt. Without one installed, messages go to standard error and questions answer No.
Prompt &prompt();
// Installs a prompt (not owned); nullptr restores the fallback.
void setPrompt(Prompt *prompt);

// The error box of the helpers ("ShowError").
void ShowError(const QString &message);
