/*
 * Registers the TechSheet screen command, which shows a TfrmFicheTech modally for the rental named
 * in the arguments.
 */
#include "tfrmreportscommands.h"

#include "tfrmfichetech.h"
#include "widgets/widgetmodal.h"

namespace ReportsCommands
{

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::TechSheet, [](QWidget *parent, const ScreenArgs &args) {
        TfrmFicheTech sheet(parent);
        sheet.RecordKey = args.rental;
        ExecModal(&sheet);
    });
}

} // namespace ReportsCommands
