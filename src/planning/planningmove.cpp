/*
 * Turns pointer positions on the planning grid into new dates, hours and rows for a dragged
 * rental, then checks and writes the move. dragPlacement starts from the record's stored
 * placement: a resize shifts only the end by the pointer's travel, and a move shifts both ends by
 * whole hours and may change the row. checkMove and saveMove each reload the record by number, so
 * a record removed since the grid was read is reported; contracts (state "C") and reservations are
 * saved through their own routines.
 */
#include "planningmove.h"

#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "rentals/availability.h"
#include "rentals/contractentry.h"
#include "rentals/reservationentry.h"
#include "store/collation.h"

#include <cmath>

namespace PlanningMove
{

namespace
{

int dayIndex(int x, int colWidth)
{
    // Floor division: a point left of the month lies in the days before it.
    const int pitch = colWidth + 1;
    // With a pitch of 29: x = 30 gives 1, x = -1 gives -1 and x = -30 gives -2, where plain
    // division would give 0 for the last two.
    return x >= 0 ? x / pitch : -((-x + pitch - 1) / pitch);
}

int hourPixels(int colWidth)
{
    // At least 1, so the division below never divides by zero for columns narrower than 24 pixels.
    return std::max(1, colWidth / 24);
}

QTime storedTime(const QString &text, const QTime &fallback)
{
    const QTime t = SqlValues::toTime(text.isEmpty() ? QVariant() : QVariant(text));
    return t.isValid() ? t : fallback;
}

QString momentText(const QDate &date, const QTime &time)
{
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
           time.toString(QStringLiteral("HH:mm"));
}

} // namespace

QVector<PlanningGrid::Car> filterCars(const QVector<PlanningGrid::Car> &cars, const QString &text)
{
    // The filter and every field go through the same French key; an empty key keeps every car.
    const QString key = Collation::frenchKey(text.trimmed());
    if (key.isEmpty())
        return cars;
    QVector<PlanningGrid::Car> kept;
    for (const PlanningGrid::Car &c : cars)
        if (Collation::frenchKey(c.designation).contains(key) ||
            Collation::frenchKey(c.plate).contains(key) || Collation::frenchKey(c.code).contains(key))
            kept.append(c);
    return kept;
}

QDateTime momentAt(int x, const PlanningGrid::Month &month, int colWidth)
{
    const int d = dayIndex(x, colWidth);
    // The hour inside the day is clamped to 0–23. For example, with a column of 28 and x = 70: d =
    // 2 and (70−58)/1 = 12, giving day 3 at 12:00.
    const int hour = std::clamp((x - d * (colWidth + 1)) / hourPixels(colWidth), 0, 23);
    return QDateTime(month.first().addDays(d), QTime(hour, 0));
}

QDateTime endMomentAt(int x, const PlanningGrid::Month &month, int colWidth)
{
    const int d = dayIndex(x, colWidth);
    const double within = double(x - d * (colWidth + 1)) / hourPixels(colWidth);
    const int hour = std::clamp(int(std::lround(within)), 0, 24);
    // The rounded hour may be 24; it is added as seconds from midnight, so an end at 24 becomes
    // 00:00 on the next day.
    return QDateTime(month.first().addDays(d), QTime(0, 0)).addSecs(qint64(hour) * 3600);
}

int rowAt(int y, int rowCount)
{
    // Points above the first band and points past the last row give -1; the two-pixel gap under a
    // band belongs to that band's row.
    if (y < PlanningGrid::FirstBandTop)
        return -1;
    const int row = (y - PlanningGrid::FirstBandTop) / PlanningGrid::RowPitch;
    return row < rowCount ? row : -1;
}

bool onRightEnd(const QRect &bar, const QPoint &point)
{
    // The grip is the last 5 pixels of the bar, or its last third when the bar is narrower than 15
    // pixels.
    return bar.contains(point) && point.x() > bar.right() - std::min(5, bar.width() / 3);
}

Placement placementOf(const PlanningGrid::Rental &rental, int row)
{
    Placement p;
    p.dateD = rental.start;
    // An empty or unreadable time defaults to midnight.
    p.timeD = storedTime(rental.startTime, QTime(0, 0));
    p.dateF = rental.end;
    p.timeF = storedTime(rental.endTime, QTime(0, 0));
    p.row = row;
    return p;
}

Placement dragPlacement(const PlanningGrid::Rental &rental, int row, Mode mode, const QPoint &press,
                        const QPoint &release, const PlanningGrid::Month &month, int colWidth, int rowCount)
{
    Placement p = placementOf(rental, row);
    if (mode == Mode::Resize) {
        // The pointer moves the end's edge as drawn, wherever on the end it was grabbed.
        const int edge =
            int(month.first().daysTo(p.dateF)) * (colWidth + 1) + (colWidth / 24) * p.timeF.hour();
        const QDateTime end = endMomentAt(edge + release.x() - press.x(), month, colWidth);
        p.dateF = end.date();
        p.timeF = end.time();
        return p;
    }
    // Both moments are floored to whole hours before their difference is taken, so a drag within
    // one hour's pixels moves nothing.
    const qint64 hours =
        momentAt(press.x(), month, colWidth).secsTo(momentAt(release.x(), month, colWidth)) / 3600;
    const QDateTime start = QDateTime(p.dateD, p.timeD).addSecs(hours * 3600);
    const QDateTime end = QDateTime(p.dateF, p.timeF).addSecs(hours * 3600);
    p.dateD = start.date();
    p.timeD = start.time();
    p.dateF = end.date();
    p.timeF = end.time();
    // Releasing outside every row keeps the rental on its own car.
    const int target = rowAt(release.y(), rowCount);
    if (target >= 0)
        p.row = target;
    return p;
}

QString moveQuestion(const QString &number, const Placement &to, const QString &carDesignation,
                     const QString &carPlate)
{
    return QStringLiteral("Déplacer la location N° ") + number + QStringLiteral(" du ") +
           momentText(to.dateD, to.timeD) + QStringLiteral(" au ") + momentText(to.dateF, to.timeF) +
           QStringLiteral(" sur le véhicule ") + carDesignation + QStringLiteral(" (") + carPlate +
           QStringLiteral(") ?");
}

std::optional<QString> checkMove(const QSqlDatabase &db, const QString &number, const QString &newCar,
                                 const Placement &to)
{
    Rentals::Contract record;
    bool found = false;
    QString error;
    if (!Rentals::loadContract(db, number, &record, &found, &error))
        return error;
    if (!found)
        return QStringLiteral("La location N° %1 n'existe plus.").arg(number);
    // A contract whose KmDp is non-zero may keep its dates moving but cannot change car; the codes
    // are compared trimmed.
    if (record.state == QLatin1String("C") && record.amounts.KmDp != 0 &&
        record.car.trimmed() != newCar.trimmed())
        return QStringLiteral("Le véhicule de ce contrat est sorti (kilométrage de départ saisi) : "
                              "le contrat ne peut pas changer de véhicule.");
    RentalPeriod period;
    period.dateD = to.dateD;
    period.timeD = to.timeD;
    period.dateF = to.dateF;
    period.timeF = to.timeF;
    // The message for an unavailable car depends on whether the record is a contract or a
    // reservation.
    const QString reserved = record.state == QLatin1String("C")
                                 ? QStringLiteral("Le véhicule n'est pas disponible pour cette période !")
                                 : QStringLiteral("Le véhicule est réservé pour cette période !");
    // Any period or availability problem becomes the returned text; nullopt means the move may be
    // saved.
    if (const auto problem = CheckPeriodAndAvailability(db, number, newCar, period, reserved))
        return problem->message;
    return std::nullopt;
}

bool saveMove(const QSqlDatabase &db, const QString &number, const QString &newCar, const Placement &to,
              QString *error)
{
    Rentals::Contract record;
    bool found = false;
    if (!Rentals::loadContract(db, number, &record, &found, error))
        return false;
    if (!found) {
        *error = QStringLiteral("La location N° %1 n'existe plus.").arg(number);
        return false;
    }
    // A contract is changed in place on the loaded record and saved for the work year; the number
    // that comes back is not used.
    if (record.state == QLatin1String("C")) {
        record.car = newCar;
        record.dateD = to.dateD;
        record.timeD = to.timeD;
        record.dateF = to.dateF;
        record.timeF = to.timeF;
        QString saved;
        return Rentals::saveContract(db, record, Shared::workYear(), &saved, error);
    }
    Rentals::Reservation reservation;
    if (!Rentals::loadReservation(db, number, &reservation, &found, error))
        return false;
    reservation.car = newCar;
    reservation.dateD = to.dateD;
    reservation.timeD = to.timeD;
    reservation.dateF = to.dateF;
    reservation.timeF = to.timeF;
    // The reservation is saved under the current reservation terms rather than terms carried by
    // the record.
    const Rentals::ReservationTerms terms = Rentals::currentReservationTerms();
    Rentals::Reservation saved;
    return Rentals::saveReservation(db, reservation, terms, &saved, error);
}

} // namespace PlanningMove
