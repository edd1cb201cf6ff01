#pragma once

#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

// The documents of a rental record printed from the contract screen and the contract list.
enum class ContractDocument { Reservation, Front, Back, Blank, TechSheet };

// What follows the front or the blank: the contract screen asks whether to print the back,
// the contract list prints the back from its own entry.
enum class AfterFront { Nothing, AskForBack };

// Shows that document of the rental record numbered `number` in the preview; the technical
// sheet opens its question screen first, the back takes no number.
void printContractDocument(QWidget *screen, ContractDocument document, const QString &number,
                           AfterFront afterFront = AfterFront::Nothing);

// A print entry of the screen, owned by `owner` (the screen, or the menu that holds it): the
// document of the record `number` gives when the entry is chosen.
QAction *newContractPrintAction(QWidget *screen, QObject *owner, ContractDocument document,
                                const QString &caption, const QString &objectName,
                                const std::function<QString()> &number,
                                AfterFront afterFront = AfterFront::Nothing);
