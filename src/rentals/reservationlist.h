#pragma once

#include <QDate>
#include <QString>

class MasterListModel;
class QSqlDatabase;

// The rows of the reservation list: rental records of both states whose start date lies
// between two dates (both included), of one client or of all, newest return date first.
// The client's name and the car's designation and plate come from joins (empty when the
// client or the car has no row); the record's number, year, client and car codes are kept
// for the screen but not shown.
namespace ReservationList
{

// Columns in the grid's order, with their titles.
void prepare(MasterListModel *model, const QSqlDatabase &db, const QDate &from, const QDate &to,
             const QString &client);

} // namespace ReservationList
