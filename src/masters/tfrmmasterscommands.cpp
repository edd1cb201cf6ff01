#include "tfrmmasterscommands.h"

namespace MastersCommands {

void add(QHash<QString, MainCommands::Command> *commands)
{
    Q_UNUSED(commands);
}

} // namespace MastersCommands
