/*
 * Keeps one process-wide AppContext in a function-local static, read by appContext and replaced
 * whole by setAppContext.
 */
#include "appcontext.h"

#include <QDir>

namespace
{
AppContext &current()
{
    static AppContext context;
    return context;
}
} // namespace

AppContext AppContext::forDirectory(const QString &directory)
{
    AppContext c;
    // The path is made absolute and cleaned, then given a trailing "/" so the directory getters
    // can append names directly.
    c.exeDir = QDir::cleanPath(QDir(directory).absolutePath());
    if (!c.exeDir.endsWith(QLatin1Char('/')))
        c.exeDir += QLatin1Char('/');
    return c;
}

const AppContext &appContext()
{
    return current();
}

void setAppContext(const AppContext &context)
{
    current() = context;
}
