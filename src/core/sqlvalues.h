#pragma once

#include "money.h"

#include <QDate>
#include <QTime>
#include <QVariant>

// The one place where dates, times, money and logicals cross into and out of the tables:
// dates "YYYY-MM-DD", times "HH:MM:SS", money as ten-thousandths, logicals 0/1.
// An invalid date or time is stored as NULL. Native dates and times read from the agency
// server convert as well.
namespace SqlValues
{

QVariant fromDate(const QDate &date);
QVariant fromTime(const QTime &time);
QVariant fromMoney(Money amount);
QVariant fromBool(bool value);

QDate toDate(const QVariant &value);
QTime toTime(const QVariant &value);
Money toMoney(const QVariant &value);
bool toBool(const QVariant &value);
// Text of a column; NULL reads as empty.
QString toText(const QVariant &value);

} // namespace SqlValues
