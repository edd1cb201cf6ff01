/*
 * Warns when a rental returns after the car's insurance ends: insuranceQuestion builds the
 * question from the stored end, and confirmInsuranceCover shows a read error or asks the question,
 * deciding whether the save goes on.
 */
#include "insurancecover.h"

#include "core/prompt.h"
#include "records/upkeeprecords.h"

namespace Rentals
{

bool insuranceQuestion(const QSqlDatabase &db, const QString &car, const QDate &returnDate, QString *question,
                       QString *error)
{
    question->clear();
    QDate end;
    if (!Records::ReadInsuranceEnd(db, car.trimmed(), &end, error))
        return false;
    // No question when either date is invalid; a return on the end date itself passes.
    if (end.isValid() && returnDate.isValid() && returnDate > end)
        *question =
            QStringLiteral("L'assurance de ce véhicule prend fin le %1, avant le retour prévu le %2.\n"
                           "Enregistrer quand même ?")
                .arg(end.toString(QStringLiteral("dd/MM/yyyy")),
                     returnDate.toString(QStringLiteral("dd/MM/yyyy")));
    return true;
}

bool confirmInsuranceCover(const QSqlDatabase &db, const QString &car, const QDate &returnDate)
{
    QString question, error;
    if (!insuranceQuestion(db, car, returnDate, &question, &error)) {
        ShowError(error);
        return false;
    }
    return question.isEmpty() || prompt().confirm(question);
}

} // namespace Rentals
