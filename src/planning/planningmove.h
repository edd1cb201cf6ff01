#pragma once

#include "planninggrid.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <optional>

// Moving a rental on the planning grid: where a drag puts it (pure geometry of the grid's
// content pixels), the checks of the new period and car, and its save.
namespace PlanningMove
{

// The cars whose designation, plate or code holds the text (accents and case ignored); every
// car for a blank text.
QVector<PlanningGrid::Car> filterCars(const QVector<PlanningGrid::Car> &cars, const QString &text);

// The day and whole hour under the content x of a month's grid: x counts from the first day's
// column; a point before or after the month gives a day of the month before or after. The
// hour is that of the pixel of the bar drawing (q = W div 24 pixels an hour), held within the
// day (the column's right margin gives hour 23).
QDateTime momentAt(int x, const PlanningGrid::Month &month, int colWidth);
// The moment a bar's right edge at x stands for: the hour nearest the edge, up to 24 (the
// next day at 00:00).
QDateTime endMomentAt(int x, const PlanningGrid::Month &month, int colWidth);

// The row under the content y, or -1 between bands' pitch outside the rows.
int rowAt(int y, int rowCount);

// Whether a point on a bar grabs its right end (the last few pixels).
bool onRightEnd(const QRect &bar, const QPoint &point);

enum class Mode { Move, Resize };

// Where a rental goes.
struct Placement {
    QDate dateD, dateF;
    QTime timeD, timeF;
    int row = -1;
    bool operator==(const Placement &o) const
    {
        return dateD == o.dateD && dateF == o.dateF && timeD == o.timeD && timeF == o.timeF && row == o.row;
    }
    bool operator!=(const Placement &o) const { return !(*this == o); }
};

// The placement of a rental from its row after a drag from press to release (content points).
// Move: the period shifts by the whole hours between the moments under the two points, its
// length and minutes kept, onto the row under the release (the same row outside every row).
// Resize: the end's edge moves with the pointer and gives the new end (endMomentAt), the
// start and row stay.
Placement dragPlacement(const PlanningGrid::Rental &rental, int row, Mode mode, const QPoint &press,
                        const QPoint &release, const PlanningGrid::Month &month, int colWidth, int rowCount);

// The rental's placement as stored.
Placement placementOf(const PlanningGrid::Rental &rental, int row);

// "Déplacer la location N° 0012 du 05/03/2026 à 08:00 au 07/03/2026 à 18:00 sur le véhicule
// CLIO (123-16) ?"
QString moveQuestion(const QString &number, const Placement &to, const QString &carDesignation,
                     const QString &carPlate);

// What refuses the move, or nothing: a return before the departure, a contract whose car has
// left (a departure reading) put on another car, then the availability of the new car over the
// new period against its reservations and its contracts, the record itself excluded. An engine
// error comes back as its message.
std::optional<QString> checkMove(const QSqlDatabase &db, const QString &number, const QString &newCar,
                                 const Placement &to);

// Saves the record on its new car and period through the save of its entry screen (a contract
// as a contract, anything else as a reservation), in one transaction. False with the engine's
// message (empty when a code generator has shown its own).
bool saveMove(const QSqlDatabase &db, const QString &number, const QString &newCar, const Placement &to,
              QString *error);

} // namespace PlanningMove
