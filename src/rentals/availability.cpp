#include "availability.h"

#include "core/sqlvalues.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A moment as (day, millisecond of the day), compared lexicographically.
struct Moment {
    qint64 day;
    int ms;
    bool operator<=(const Moment &o) const { return day < o.day || (day == o.day && ms <= o.ms); }
};

Moment momentOf(const QDate &date, const QTime &time)
{
    return {date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : 0};
}

} // namespace

bool CarIsBooked(const QSqlDatabase &db, const QString &state, const QString &ownNumber, const QString &car,
                 const QDate &dateD, const QDate &dateF, const QTime &timeD, const QTime &timeF, QString *error)
{
    if (error)
        error->clear();
    // Pre-selection by calendar days with the same overlap as the exact test below.
    const QString own = ownNumber.trimmed();
    QString sql = QStringLiteral("SELECT NUMCTR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
                                 "WHERE CAR = :VEH AND ETAT = :ETAT AND DATED_CTR <= :DATE_F AND DATEF_CTR >= :DATE_D");
    if (!own.isEmpty())
        sql += QStringLiteral(" AND NUMCTR <> :NUMCT");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return true;
    }
    q.bindValue(QStringLiteral(":VEH"), car);
    q.bindValue(QStringLiteral(":ETAT"), state);
    q.bindValue(QStringLiteral(":DATE_F"), SqlValues::fromDate(dateF));
    q.bindValue(QStringLiteral(":DATE_D"), SqlValues::fromDate(dateD));
    if (!own.isEmpty())
        q.bindValue(QStringLiteral(":NUMCT"), own);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return true;
    }
    const Moment reqStart = momentOf(dateD, timeD);
    const Moment reqEnd = momentOf(dateF, timeF);
    while (q.next()) {
        const Moment rowStart = momentOf(SqlValues::toDate(q.value(1)), SqlValues::toTime(q.value(2)));
        const Moment rowEnd = momentOf(SqlValues::toDate(q.value(3)), SqlValues::toTime(q.value(4)));
        if (rowStart <= reqEnd && reqStart <= rowEnd)
            return true;
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return true;
    }
    return false;
}

std::optional<FieldError> CheckPeriodAndAvailability(const QSqlDatabase &db, const QString &ownNumber,
                                                     const QString &car, const RentalPeriod &period,
                                                     const QString &reservedMessage)
{
    if (period.fieldProblem)
        return period.fieldProblem;
    const QString focus = QStringLiteral("edDateD");
    if (QDateTime(period.dateD, period.timeD) > QDateTime(period.dateF, period.timeF))
        return FieldError{QStringLiteral("La Date de retour doit être supérieure ou égale à la date de départ !"), focus};
    const std::pair<QString, QString> bookings[] = {
        {QStringLiteral("R"), reservedMessage},
        {QStringLiteral("C"), QStringLiteral("Le véhicule est loué pour cette période !")}};
    for (const auto &[state, message] : bookings) {
        QString error;
        const bool booked = CarIsBooked(db, state, ownNumber, car, period.dateD, period.dateF, period.timeD,
                                        period.timeF, &error);
        if (!error.isEmpty())
            return FieldError{error, QString()};
        if (booked)
            return FieldError{message, focus};
    }
    return std::nullopt;
}
