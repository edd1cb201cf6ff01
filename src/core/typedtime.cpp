/*
 * Turns a typed time into a TypedTime. It accepts bare digits, or an hour followed by ":", ".",
 * "h" or "H" and optional two-digit minutes. Any other text is Malformed. QTime then refuses hours
 * above 23 and minutes above 59 as Impossible.
 */
#include "typedtime.h"

#include <QRegularExpression>

TypedTime readTypedTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};

    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{1,2}|\\d{3,4})$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})\\s*(?:[:.hH]\\s*(\\d{2})?)$"));
    int hour = 0;
    int minute = 0;
    QRegularExpressionMatch m = digitsOnly.match(t);
    if (m.hasMatch()) {
        if (t.size() <= 2) {
            hour = t.toInt();
        } else {
            // With three or four digits the last two are the minutes: "800" is 8:00, "0800" is
            // 8:00, "2460" is refused by QTime.
            hour = t.left(t.size() - 2).toInt();
            minute = t.right(2).toInt();
        }
    } else if ((m = separated.match(t)).hasMatch()) {
        hour = m.captured(1).toInt();
        minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    } else {
        TypedTime r;
        r.status = TypedTime::Status::Malformed;
        r.message = QStringLiteral("« %1 » n'est pas une heure : tapez-la sous la forme hh:mm !").arg(t);
        return r;
    }

    TypedTime r;
    const QTime time(hour, minute);
    if (!time.isValid()) {
        r.status = TypedTime::Status::Impossible;
        r.message = QStringLiteral("L'heure %1:%2 n'existe pas !")
                        .arg(hour, 2, 10, QLatin1Char('0'))
                        .arg(minute, 2, 10, QLatin1Char('0'));
        return r;
    }
    r.status = TypedTime::Status::Valid;
    r.time = time;
    return r;
}
