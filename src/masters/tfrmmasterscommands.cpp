#include "tfrmmasterscommands.h"

#include "tfrmlistcars.h"
#include "tfrmlistclient.h"
#include "tfrmlistdepense.h"
#include "tfrmref.h"

namespace MastersCommands {

void add(ScreenCommandMap *commands)
{
    commands->emplace(ScreenCommand::Client, [](QWidget *parent) {
        TfrmListClient screen(parent);
        screen.exec();
    });
    commands->emplace(ScreenCommand::Cars, [](QWidget *parent) {
        TfrmListCars screen(parent);
        screen.exec();
    });
    commands->emplace(ScreenCommand::Depense, [](QWidget *parent) {
        TfrmListDepense screen(parent);
        screen.exec();
    });
    commands->emplace(ScreenCommand::Wilayas, [](QWidget *parent) {
        TfrmRef screen(parent);
        screen.ListTable = QStringLiteral("FREF");
        screen.ListId = QStringLiteral("WILAYA");
        screen.ListCaption = QStringLiteral("Saisie des Wilayates");
        screen.CodeWidth = 2;
        screen.exec();
    });
}

} // namespace MastersCommands
