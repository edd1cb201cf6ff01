#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace Rentals
{

// The question asked at "Valider" when the return falls after the end of the car's insurance
// (the later of its policy end and its upkeep expiry); empty when it does not or no end is
// known. False with the engine's message.
bool insuranceQuestion(const QSqlDatabase &db, const QString &car, const QDate &returnDate, QString *question,
                       QString *error);

// Asks that question when there is one; false when the clerk answers No or the car's
// insurance cannot be read (the error box shown): the save stops.
bool confirmInsuranceCover(const QSqlDatabase &db, const QString &car, const QDate &returnDate);

} // namespace Rentals
