/*
 * Splits a driver's deletion into a decision and its display. driverDeletion reads the database
 * and picks the step and message; askDriverDeletion shows that message and says whether the delete
 * may go ahead.
 */
#include "driverdeletion.h"

#include "core/prompt.h"
#include "records/driverrecords.h"

namespace Masters
{

DriverDeletion driverDeletion(const QSqlDatabase &db, const QString &client, const QString &driver)
{
    QString error;
    bool used = false;
    // A failed read gives Fail with the engine's message, so the question is never asked while use
    // of the driver is unknown.
    if (!Records::DriverIsUsed(db, client, driver, &used, &error))
        return {DriverDeletion::Step::Fail, error};
    if (used)
        return {
            DriverDeletion::Step::Refuse,
            QStringLiteral("Ce chauffeur est déjà dans des contrats de location !\nSuppression impossible.")};
    return {DriverDeletion::Step::Ask,
            QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")};
}

bool askDriverDeletion(const DriverDeletion &deletion)
{
    switch (deletion.step) {
    case DriverDeletion::Step::Fail:
        ShowError(deletion.message);
        return false;
    case DriverDeletion::Step::Refuse:
        prompt().message(deletion.message);
        return false;
    case DriverDeletion::Step::Ask:
        return prompt().confirmDelete(deletion.message);
    }
    // Reached only for a step value outside the enum, which counts as No.
    return false;
}

} // namespace Masters
