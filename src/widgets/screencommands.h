#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <map>
#include <type_traits>

class QWidget;

// The commands that open a screen of a subsystem. Each subsystem registers the commands it
// has built; the main window enables the menu entries and tool-bar buttons of the registered
// ones, and a screen opens another subsystem's screen through them, so that subsystems do not
// include each other's screens. Keyed on this enum, so a misspelt command does not compile.
enum class ScreenCommand {
    Client,
    Cars,
    Depense,
    Wilayas,
    Reserve,
    ListReserve,
    Contrat,
    ViewReserve,
    Planning,
    Save,
    Restore,
    Reindex,
    Reindexation,
    Dashboard,
    Alerts,
    // Without a menu entry: opened from other screens with their arguments.
    ReserveCar,
    TechSheet,
    NewClient,
    // Finding a free car or any record, and opening one record from a search or the planning.
    FreeCars,    // menu entry
    ContractCar, // a new contract for args.car over the period
    OpenRental,  // args.rental in the contract screen, or the reservation screen for a reservation
    OpenClient,  // args.client
    OpenDriver,  // args.driver of args.client
    OpenCar,     // args.car
    Upkeep,      // the upkeep of args.car
};

// What a screen opened from another subsystem's screen starts from; the menu gives none.
struct ScreenArgs {
    // ReserveCar: the car of the new reservation and its first day.
    QString car;
    QString carDesignation;
    QString carPlate;
    Money carRate;
    QDate day;
    // TechSheet: the rental the sheet is printed for.
    QString rental;
    // ReserveCar and ContractCar: the whole period when dateF is valid (day is its start).
    QTime timeD;
    QDate dateF;
    QTime timeF;
    // OpenClient, OpenDriver.
    QString client;
    QString clientName;
    QString driver;
    // Alerts: shown only when something falls due (at start-up).
    bool onlyWhenDue = false;
};

// Opens a command's screen and returns once it is closed, so the caller may read again what
// the screen saved. Registered either with the parent alone or with the parent and arguments.
// What a screen opened for a choice hands back (NewClient: the client's code, empty when none
// was saved, and the name typed).
struct ScreenResult {
    QString code;
    QString name;
};

class ScreenCommandFn
{
public:
    ScreenCommandFn() = default;
    // Registered with the parent alone, or with the parent and arguments, returning a result
    // or nothing.
    template <typename F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, ScreenCommandFn>, int> = 0>
    ScreenCommandFn(F open)
    {
        if constexpr (std::is_invocable_r_v<ScreenResult, F, QWidget *, const ScreenArgs &>)
            m_open = std::move(open);
        else if constexpr (std::is_invocable_v<F, QWidget *, const ScreenArgs &>)
            m_open = [f = std::move(open)](QWidget *parent, const ScreenArgs &args) {
                f(parent, args);
                return ScreenResult();
            };
        else
            m_open = [f = std::move(open)](QWidget *parent, const ScreenArgs &) {
                f(parent);
                return ScreenResult();
            };
    }

    ScreenResult operator()(QWidget *parent, const ScreenArgs &args = ScreenArgs()) const
    {
        return m_open(parent, args);
    }
    explicit operator bool() const { return bool(m_open); }

private:
    std::function<ScreenResult(QWidget *parent, const ScreenArgs &args)> m_open;
};

using ScreenCommandMap = std::map<ScreenCommand, ScreenCommandFn>;

// The shell installs every registered command at start-up; screens open through them.
void installScreenCommands(ScreenCommandMap commands);
// Opens the installed command's screen and returns what it hands back; nothing happens (and an
// empty result comes back) when none is installed for it.
ScreenResult openScreen(ScreenCommand command, QWidget *parent, const ScreenArgs &args = ScreenArgs());

// The object name of the command's menu action ("mnClient"); its handler is that name
// followed by "Click".
QString screenCommandActionName(ScreenCommand command);
// Every menu command, in menu order.
const ScreenCommand *allScreenCommands(int *count);
