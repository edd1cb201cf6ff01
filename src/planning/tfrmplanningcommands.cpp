#include "tfrmplanningcommands.h"

namespace PlanningCommands {

void add(ScreenCommandMap *commands)
{
    Q_UNUSED(commands);
}

} // namespace PlanningCommands
