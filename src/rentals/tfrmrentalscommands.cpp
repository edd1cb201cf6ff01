#include "tfrmrentalscommands.h"

namespace RentalsCommands {

void add(ScreenCommandMap *commands)
{
    Q_UNUSED(commands);
}

} // namespace RentalsCommands
