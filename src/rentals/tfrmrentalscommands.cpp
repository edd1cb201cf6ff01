/*
 * Registers the rental screens' commands in the main window's command map. Each entry builds its
 * screen on the stack, presets it when the command carries arguments, and runs it modally through
 * ExecModal. Commands without arguments take only the parent widget, while the car and rental
 * commands also read the ScreenArgs they are given. Opening a rental record first reads it from
 * the store to choose between the reservation screen and the contract screen.
 */
#include "tfrmrentalscommands.h"

#include "core/prompt.h"
#include "records/rentalrecord.h"
#include "store/rentdb.h"
#include "tfrmcontrat.h"
#include "tfrmdispo.h"
#include "tfrmlistcontrat.h"
#include "tfrmlistreserv.h"
#include "tfrmreservation.h"
#include "widgets/widgetmodal.h"

namespace RentalsCommands
{

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Reserve, [](QWidget *parent) {
        TfrmReservation screen(parent);
        // A new reservation starts with an advance of 3000 units; both reservation commands use
        // this same amount.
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
        // The caller's period is laid over the car's default one-day span only when a valid return
        // date was passed. Otherwise presetCar's span stands: the chosen day at 8:00 to the next
        // day at 8:00.
        if (args.dateF.isValid())
            screen.presetPeriod(args.day, args.timeD, args.dateF, args.timeF);
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::ContractCar, [](QWidget *parent, const ScreenArgs &args) {
        TfrmContrat screen(parent);
        screen.presetCarPeriod(args.car, args.day, args.timeD, args.dateF, args.timeF);
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::FreeCars, [](QWidget *parent) {
        TfrmDispo screen(parent);
        ExecModal(&screen);
    });
    // A record opened from a search or the planning, in the screen of its state.
    commands->emplace(ScreenCommand::OpenRental, [](QWidget *parent, const ScreenArgs &args) {
        Records::RentalRecord record;
        bool found = false;
        QString error;
        // When the read fails, the error is shown and no screen opens.
        if (!Records::loadRentalRecord(RentDb::database(), args.rental, &record, &found, &error)) {
            ShowError(error);
            return;
        }
        // Only a found record in state "R" opens as a reservation. A record that is not found, or
        // is in any other state, opens in the contract screen under the same key.
        if (found && record.state == QLatin1String("R")) {
            TfrmReservation screen(parent);
            screen.RecordKey = args.rental;
            ExecModal(&screen);
        } else {
            TfrmContrat screen(parent);
            screen.RecordKey = args.rental;
            ExecModal(&screen);
        }
    });
}

} // namespace RentalsCommands
