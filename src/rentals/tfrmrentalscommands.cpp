#include "tfrmrentalscommands.h"

#include "tfrmreservation.h"
#include "widgets/widgetmodal.h"

namespace RentalsCommands {

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Reserve, [](QWidget *parent) {
        TfrmReservation screen(parent);
        screen.presetNew(Money::fromUnits(3000));
        ExecModal(&screen);
    });
}

} // namespace RentalsCommands
