#include "tfrmplanningcommands.h"

namespace PlanningCommands {

void add(QHash<QString, MainCommands::Command> *commands)
{
    Q_UNUSED(commands);
}

} // namespace PlanningCommands
