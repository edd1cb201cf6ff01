/*
 * Turns a choice of rental document into a print preview. printContractDocument dispatches on the
 * document kind. The voucher, front and blank are built from the store for the given number, the
 * back is a fixed document, and the technical sheet opens its own screen instead of a preview.
 * After the front or the blank, the back is offered only when the caller asks for it.
 * newContractPrintAction wraps the same dispatch in a QAction that reads the record number at the
 * moment it is triggered.
 */
#include "widgetcontractprint.h"

#include "core/prompt.h"
#include "reports/contractforms.h"
#include "reports/reportjobs.h"
#include "reports/tfrmpreview.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"

#include <QAction>

namespace
{

// The builder is passed as a function pointer. The lambda captures by reference and is used only
// within this call to previewReport.
void previewRentalDocument(QWidget *screen, const QString &number,
                           bool (*build)(const QSqlDatabase &, const QString &, Reports::Document *,
                                         QString *))
{
    previewReport(
        screen,
        [&](Reports::Document *doc, QString *error) { return build(RentDb::database(), number, doc, error); },
        number);
}

// The back depends on no record: it is shown with an empty number and its build always succeeds.
void previewBack(QWidget *screen)
{
    previewReport(
        screen,
        [](Reports::Document *doc, QString *) {
            *doc = Reports::contractBackDocument();
            return true;
        },
        QString());
}

// With AfterFront::Nothing, no question is asked and no back is printed.
void askForBack(QWidget *screen, AfterFront afterFront)
{
    if (afterFront == AfterFront::AskForBack &&
        prompt().confirm(QStringLiteral("Voulez-vous imprimer le verso ?")))
        previewBack(screen);
}

} // namespace

void printContractDocument(QWidget *screen, ContractDocument document, const QString &number,
                           AfterFront afterFront)
{
    switch (document) {
    case ContractDocument::Reservation:
        previewRentalDocument(screen, number, &Reports::buildReservationVoucher);
        break;
    case ContractDocument::Front:
        previewRentalDocument(screen, number, &Reports::buildContractFront);
        askForBack(screen, afterFront);
        break;
    case ContractDocument::Back:
        previewBack(screen);
        break;
    case ContractDocument::Blank:
        previewRentalDocument(screen, number, &Reports::buildBlankContract);
        askForBack(screen, afterFront);
        break;
    // Only the rental number is set in the arguments passed to the technical sheet's screen.
    case ContractDocument::TechSheet: {
        ScreenArgs args;
        args.rental = number;
        openScreen(ScreenCommand::TechSheet, screen, args);
        break;
    }
    }
}

// The number function is called on each trigger, so the action prints the record current at that
// moment. The connection uses the screen as its context, so Qt drops it when the screen is
// destroyed.
QAction *newContractPrintAction(QWidget *screen, QObject *owner, ContractDocument document,
                                const QString &caption, const QString &objectName,
                                const std::function<QString()> &number, AfterFront afterFront)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(objectName);
    QObject::connect(action, &QAction::triggered, screen, [screen, document, number, afterFront] {
        printContractDocument(screen, document, number(), afterFront);
    });
    return action;
}
