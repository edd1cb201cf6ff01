#pragma once

#include <QSqlDatabase>
#include <QString>

// Deleting a client's driver, from the client's screen or the driver list: refused while a
// rental record names the driver, asked otherwise.
namespace Masters
{

struct DriverDeletion {
    enum class Step { Refuse, Fail, Ask };
    Step step = Step::Fail;
    QString message;
};

// The refusal when a rental record of the client names the driver as first or second driver,
// the engine's message when that cannot be read, else the question asked before the delete.
DriverDeletion driverDeletion(const QSqlDatabase &db, const QString &client, const QString &driver);

// Shows the step's message (the refusal as a message, the failure in the error box); true
// only when the question was answered Yes.
bool askDriverDeletion(const DriverDeletion &deletion);

} // namespace Masters
