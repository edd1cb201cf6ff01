/*
 * Registers the master-data screens in a ScreenCommandMap: the client, car and expense lists, the
 * wilaya reference table, and single client, driver or car records opened from elsewhere. Each
 * entry builds its screen on the stack with the given parent and runs it modally, so no screen
 * outlives its call. Only NewClient returns a result.
 */
#include "tfrmmasterscommands.h"

#include "tfrmcar.h"
#include "tfrmclient.h"
#include "tfrmdriver.h"
#include "tfrmlistcars.h"
#include "tfrmlistclient.h"
#include "tfrmlistdepense.h"
#include "tfrmref.h"
#include "widgets/widgetmodal.h"

#include <QLineEdit>

namespace MastersCommands
{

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
        // The wilaya list is the FREF table under the WILAYA id, with codes 2 characters wide.
        screen.ListTable = QStringLiteral("FREF");
        screen.ListId = QStringLiteral("WILAYA");
        screen.ListCaption = QStringLiteral("Saisie des Wilayates");
        screen.CodeWidth = 2;
        screen.exec();
    });
    // A client made from a rental screen: its code once saved, and the name typed even unsaved.
    commands->emplace(ScreenCommand::NewClient, [](QWidget *parent, const ScreenArgs &) {
        TfrmClient entry(parent);
        ExecModal(&entry);
        // The name is looked up by the object name edNom and read even when the client was never
        // saved; a missing field gives an empty name.
        const QLineEdit *name = entry.findChild<QLineEdit *>(QStringLiteral("edNom"));
        // The code is empty unless the client was saved at least once.
        return ScreenResult{entry.RecordKey, name ? name->text() : QString()};
    });
    // One record opened from a search.
    commands->emplace(ScreenCommand::OpenClient, [](QWidget *parent, const ScreenArgs &args) {
        TfrmClient entry(parent);
        entry.RecordKey = args.client;
        ExecModal(&entry);
    });
    commands->emplace(ScreenCommand::OpenDriver, [](QWidget *parent, const ScreenArgs &args) {
        TfrmDriver entry(parent);
        // A driver is looked up with its client's code, and the client name titles the screen.
        entry.RecordKey = args.driver;
        entry.ClientCode = args.client;
        entry.ClientName = args.clientName;
        ExecModal(&entry);
    });
    commands->emplace(ScreenCommand::OpenCar, [](QWidget *parent, const ScreenArgs &args) {
        TfrmCar entry(parent);
        entry.RecordKey = args.car;
        ExecModal(&entry);
    });
}

} // namespace MastersCommands
