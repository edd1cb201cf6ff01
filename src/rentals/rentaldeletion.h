#pragma once

#include <QSqlDatabase>
#include <QString>

// Deletes the rental record of that number (FCTR) together with its invoice lines (FFACT),
// both or neither: a later record given the same number must not inherit old lines.
// False with the engine's message when anything failed; nothing is deleted then.
bool DeleteRentalRecord(const QSqlDatabase &db, const QString &number, QString *error);
