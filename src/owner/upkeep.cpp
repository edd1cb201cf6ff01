/*
 * Checks the typed upkeep readings and builds the fleet's due alerts. Readings and Members are
 * parallel tables in screen order (engine oil, gearbox oil, oil filter, fuel filter), so index i
 * ties a field name, a subject and an alert kind to the UpkeepData member that it fills or reads.
 * dueAlerts makes an insurance alert and change alerts for each car, then sorts them by urgency;
 * readDueAlerts reads the fleet and passes it to dueAlerts.
 */
#include "upkeep.h"

#include "core/numbertext.h"

#include <algorithm>
#include <utility>

namespace Owner
{

namespace
{

struct ReadingField {
    const char *field;
    const char *subject;
    Alert::Kind kind;
};

const ReadingField Readings[] = {
    {"edKmVdgMoteur", "Vidange moteur", Alert::EngineOil},
    {"edKmVdgBoite", "Vidange boîte", Alert::GearboxOil},
    {"edKmFltHuile", "Filtre à huile", Alert::OilFilter},
    {"edKmFltCarb", "Filtre à carburant", Alert::FuelFilter},
};

// Pointers to members, in the same order as Readings: values.*Members[i] reaches the i-th reading.
std::optional<qint64> Records::UpkeepData::*const Members[] = {
    &Records::UpkeepData::engineOil, &Records::UpkeepData::gearboxOil, &Records::UpkeepData::oilFilter,
    &Records::UpkeepData::fuelFilter};

QString kmText(qint64 km)
{
    QString t = QString::number(km);
    // Inserts a space every three digits from the right and stops before a leading minus: 1234567
    // gives "1 234 567 km", -1234 gives "-1 234 km" and -123 stays "-123 km".
    for (int i = t.size() - 3; i > 0 && t.at(i - 1) != QLatin1Char('-'); i -= 3)
        t.insert(i, QLatin1Char(' '));
    return t + QStringLiteral(" km");
}

} // namespace

std::optional<FieldError> validateUpkeepReadings(const UpkeepReadings &in, Records::UpkeepData *out)
{
    const QString texts[] = {in.engineOil, in.gearboxOil, in.oilFilter, in.fuelFilter};
    // Works on a copy, so *out is left untouched when any reading fails and is written only once
    // all four pass.
    Records::UpkeepData values = *out;
    for (int i = 0; i < 4; ++i) {
        const QString text = texts[i].trimmed();
        // An empty field clears the reading rather than storing zero.
        if (text.isEmpty()) {
            values.*Members[i] = std::nullopt;
            continue;
        }
        qint64 km = 0;
        if (!NumberText::readCount(text, 0, MaxReading, &km))
            return FieldError{
                QStringLiteral("Le kilométrage « %1 » est incorrect : un nombre entier de 0 à 9 999 999 "
                               "km est attendu !")
                    .arg(QString::fromUtf8(Readings[i].subject)),
                QLatin1String(Readings[i].field)};
        values.*Members[i] = km;
    }
    *out = values;
    return std::nullopt;
}

QVector<Alert> dueAlerts(const QVector<Records::CarUpkeepState> &cars, const QDate &today)
{
    QVector<Alert> alerts;
    for (const Records::CarUpkeepState &car : cars) {
        Alert base;
        base.car = car.code;
        base.designation = car.designation;
        base.plate = car.plate;
        base.reading = car.reading;
        // The later of the policy end and the upkeep expiry counts; when neither date is valid, no
        // insurance alert is made.
        const QDate end = Records::laterInsuranceEnd(car.policyEnd, car.upkeep.insuranceEnd);
        if (end.isValid()) {
            const qint64 days = today.daysTo(end);
            // Past ends are included because days is then negative. For example, an end 10 days
            // ahead reads "expire le …, dans 10 jour(s)".
            if (days <= InsuranceNoticeDays) {
                Alert a = base;
                a.kind = Alert::Insurance;
                a.subject = QStringLiteral("Assurance");
                a.date = end;
                const QString date = end.toString(QStringLiteral("dd/MM/yyyy"));
                a.detail = days < 0    ? QStringLiteral("expirée depuis le %1").arg(date)
                           : days == 0 ? QStringLiteral("expire aujourd'hui (%1)").arg(date)
                                       : QStringLiteral("expire le %1, dans %2 jour(s)").arg(date).arg(days);
                alerts.append(a);
            }
        }
        // Without a reading there is no distance to compare, so only the insurance is checked for
        // this car.
        if (car.reading <= 0)
            continue;
        for (int i = 0; i < 4; ++i) {
            const std::optional<qint64> due = car.upkeep.*Members[i];
            if (!due)
                continue;
            // For example, due 60000 with a reading of 59700 leaves 300, which is within 500, so
            // the detail is "dans 300 km"; a reading of 60200 leaves -200, so "dépassée de 200
            // km".
            const qint64 left = *due - car.reading;
            if (left > ChangeNoticeKm)
                continue;
            Alert a = base;
            a.kind = Readings[i].kind;
            a.subject = QString::fromUtf8(Readings[i].subject);
            a.dueKm = *due;
            const QString where =
                QStringLiteral("prévue à %1, compteur à %2").arg(kmText(*due), kmText(car.reading));
            a.detail = left < 0    ? QStringLiteral("dépassée de %1 (%2)").arg(kmText(-left), where)
                       : left == 0 ? QStringLiteral("à faire maintenant (%1)").arg(where)
                                   : QStringLiteral("dans %1 (%2)").arg(kmText(left), where);
            alerts.append(a);
        }
    }
    // Days and kilometres have no common scale: each is weighed against its notice, so that
    // ascending order puts the longest past first, then the soonest.
    const auto leftOfNotice = [&today](const Alert &a) -> std::pair<qint64, qint64> {
        return a.kind == Alert::Insurance ? std::pair{today.daysTo(a.date), qint64(InsuranceNoticeDays)}
                                          : std::pair{a.dueKm - a.reading, ChangeNoticeKm};
    };
    std::stable_sort(alerts.begin(), alerts.end(), [&](const Alert &a, const Alert &b) {
        const auto [leftA, noticeA] = leftOfNotice(a);
        const auto [leftB, noticeB] = leftOfNotice(b);
        // Cross-multiplying compares left/notice without division, since both notices are
        // positive. For example, insurance with 15 days left against a change 300 km away gives
        // 15×500 = 7500 < 300×30 = 9000, so the insurance sorts first. Negative values put overdue
        // alerts ahead.
        return leftA * noticeB < leftB * noticeA;
    });
    return alerts;
}

bool readDueAlerts(const QSqlDatabase &db, const QDate &today, QVector<Alert> *alerts, QString *error)
{
    QVector<Records::CarUpkeepState> cars;
    // On a read failure, *alerts is left unchanged and the error text comes from ReadFleetUpkeep.
    if (!Records::ReadFleetUpkeep(db, &cars, error))
        return false;
    *alerts = dueAlerts(cars, today);
    return true;
}

} // namespace Owner
