#include "tfrmrentalscommands.h"

#include "tfrmlistcontrat.h"
#include "tfrmlistreserv.h"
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
    commands->emplace(ScreenCommand::ListReserve, [](QWidget *parent) {
        TfrmListReserv screen(parent);
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::Contrat, [](QWidget *parent) {
        TfrmListContrat screen(parent);
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::ReserveCar, [](QWidget *parent, const ScreenArgs &args) {
        TfrmReservation screen(parent);
        screen.presetNew(Money::fromUnits(3000));
        screen.presetCar(args.car, args.carDesignation, args.carPlate, args.carRate, args.day);
        ExecModal(&screen);
    });
}

} // namespace RentalsCommands
