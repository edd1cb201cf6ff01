#include "sqlvalues.h"

namespace SqlValues
{

QVariant fromDate(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                          : QVariant(QMetaType(QMetaType::QString));
}

QVariant fromTime(const QTime &time)
{
    return time.isValid() ? QVariant(time.toString(QStringLiteral("HH:mm:ss")))
                          : QVariant(QMetaType(QMetaType::QString));
}

QVariant fromMoney(Money amount)
{
    return QVariant(amount.raw());
}

QVariant fromBool(bool value)
{
    return QVariant(value ? 1 : 0);
}

namespace
{

// Digits at [from, from + count) as a number; -1 when any is not a digit.
int digitsAt(const QString &text, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    // The agency server hands back native dates and times.
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString();
    // Reports read dates by the ten thousand: the stored shape is read without the parser.
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime toTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QTime)
        return value.toTime();
    const QString text = value.toString();
    if (text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')) {
        const int h = digitsAt(text, 0, 2), m = digitsAt(text, 3, 2), sec = digitsAt(text, 6, 2);
        if (h >= 0 && m >= 0 && sec >= 0)
            return QTime(h, m, sec);
    }
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(text, QStringLiteral("HH:mm"));
    return t;
}

Money toMoney(const QVariant &value)
{
    if (value.isNull())
        return {};
    return Money::fromRaw(value.toLongLong());
}

bool toBool(const QVariant &value)
{
    return !value.isNull() && value.toLongLong() != 0;
}

QString toText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // The server's native times would read with milliseconds; the files hold "HH:MM:SS".
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    return value.toString();
}

} // namespace SqlValues
