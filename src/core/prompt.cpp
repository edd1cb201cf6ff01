/*
 * Routes message boxes through one installed Prompt. Without one, a fallback prints to standard
 * error and answers every question No.
 */
#include "prompt.h"

#include <cstdio>

namespace
{

class StderrPrompt : public Prompt
{
public:
    void error(const QString &m) override { print("Erreur", m); }
    void warning(const QString &m) override { print("Attention", m); }
    void information(const QString &m) override { print("Information", m); }
    void message(const QString &m) override { print("Message", m); }
    bool confirm(const QString &q) override
    {
        print("Question", q);
        return false;
    }
    Answer confirmWithCancel(const QString &q) override
    {
        print("Question", q);
        return Answer::No;
    }
    // Reports cancellation and leaves *value as given, so callers keep their default.
    bool input(const QString &, const QString &, QString *) override { return false; }

private:
    static void print(const char *kind, const QString &m)
    {
        std::fprintf(stderr, "%s: %s\n", kind, m.toLocal8Bit().constData());
    }
};

StderrPrompt fallbackPrompt;
// Read on each prompt() call, so a newly installed prompt takes effect at once. The caller must
// keep it alive while it is installed.
Prompt *installed = nullptr;

} // namespace

Prompt &prompt()
{
    return installed ? *installed : fallbackPrompt;
}

void setPrompt(Prompt *p)
{
    installed = p;
}

void ShowError(const QString &message)
{
    prompt().error(message);
}
