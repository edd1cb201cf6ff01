#include "tfrmmasterscommands.h"

#include "tfrmlistcars.h"
#include "tfrmlistclient.h"
#include "tfrmlistdepense.h"
#include "tfrmref.h"

namespace MastersCommands {

void add(QHash<QString, MainCommands::Command> *commands)
{
    commands->insert(QStringLiteral("mnClientClick"), [](QWidget *parent) {
        TfrmListClient screen(parent);
        screen.exec();
    });
    commands->insert(QStringLiteral("mnCarsClick"), [](QWidget *parent) {
        TfrmListCars screen(parent);
        screen.exec();
    });
    commands->insert(QStringLiteral("mnDepenseClick"), [](QWidget *parent) {
        TfrmListDepense screen(parent);
        screen.exec();
    });
    commands->insert(QStringLiteral("Wilayas1Click"), [](QWidget *parent) {
        TfrmRef screen(parent);
        screen.ListTable = QStringLiteral("FREF");
        screen.ListId = QStringLiteral("WILAYA");
        screen.ListCaption = QStringLiteral("Saisie des Wilayates");
        screen.CodeWidth = 2;
        screen.exec();
    });
}

} // namespace MastersCommands
