/*
 * Registers the owner's three screens in the command map; each lambda builds its screen on the
 * stack and shows it modally. The dashboard is computed once before it shows. The alerts screen is
 * skipped when its list fails to load, or when onlyWhenDue is set and nothing is due. The upkeep
 * screen takes its car from the arguments before it is shown.
 */
#include "tfrmownercommands.h"

#include "tfrmalerts.h"
#include "tfrmdashboard.h"
#include "tfrmentretien.h"
#include "widgets/widgetmodal.h"

namespace OwnerCommands
{

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Dashboard, [](QWidget *parent) {
        TfrmDashboard screen(parent);
        screen.btnShowClick();
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::Alerts, [](QWidget *parent, const ScreenArgs &args) {
        TfrmAlerts screen(parent);
        if (!screen.ReloadList() || (args.onlyWhenDue && screen.alerts().isEmpty()))
            return;
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::Upkeep, [](QWidget *parent, const ScreenArgs &args) {
        TfrmEntretien screen(parent);
        screen.RecordKey = args.car;
        ExecModal(&screen);
    });
}

} // namespace OwnerCommands
