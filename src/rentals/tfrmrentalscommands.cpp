#include "tfrmrentalscommands.h"

namespace RentalsCommands {

void add(QHash<QString, MainCommands::Command> *commands)
{
    Q_UNUSED(commands);
}

} // namespace RentalsCommands
