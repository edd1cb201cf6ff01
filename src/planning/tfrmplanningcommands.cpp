/*
 * Registers the Planning and ViewReserve screen commands; each one builds its dialog on the stack
 * with the given parent and runs it modally until it closes.
 */
#include "tfrmplanningcommands.h"

#include "tfrmnew_plan.h"
#include "tfrmviewreserve.h"
#include "widgets/widgetmodal.h"

namespace PlanningCommands
{

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Planning, [](QWidget *parent) {
        TfrmNew_Plan screen(parent);
        ExecModal(&screen);
    });
    commands->emplace(ScreenCommand::ViewReserve, [](QWidget *parent) {
        TfrmViewReserve screen(parent);
        ExecModal(&screen);
    });
}

} // namespace PlanningCommands
