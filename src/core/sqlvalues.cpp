#include "sqlvalues.h"

namespace SqlValues {

QVariant fromDate(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QMetaType(QMetaType::QString));
}

QVariant fromTime(const QTime &time)
{
    return time.isValid() ? QVariant(time.toString(QStringLiteral("HH:mm:ss"))) : QVariant(QMetaType(QMetaType::QString));
}

QVariant fromMoney(Money amount)
{
    return QVariant(amount.raw());
}

QVariant fromBool(bool value)
{
    return QVariant(value ? 1 : 0);
}

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    // The agency server hands back native dates and times.
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime toTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QTime)
        return value.toTime();
    const QString text = value.toString();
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
    return value.isNull() ? QString() : value.toString();
}

} // namespace SqlValues
