#include "tfrmmaincommands.h"

#include <QHash>

namespace MainCommands {

Command screenCommand(const QString &handler)
{
    // Each subsystem adds the handlers of its screens here.
    static const QHash<QString, Command> commands = {
    };
    return commands.value(handler);
}

std::function<bool(QWidget *parent)> automaticBackup()
{
    return {};
}

} // namespace MainCommands
