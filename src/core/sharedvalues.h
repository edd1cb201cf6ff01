#pragma once

#include <QColor>
#include <QString>

// Values fixed at start-up and read everywhere.
namespace Shared
{

constexpr int HoursForExtraDay = 2;
constexpr int WeekdayOffset = 7;
constexpr int WeekendFirstDay = 5;
inline const QColor ContractColor = QColor(255, 0, 0);
inline const QColor ReservationColor = QColor(255, 190, 55);

// 1 = Sunday ... 7 = Saturday; empty outside that range.
QString dayName(int day);
QString dayAbbrev(int day);
// 1 = January ... 12 = December.
QString monthName(int month);

// "v " followed by the program's version "major.minor.release.build".
QString versionText();

// The year of the start-up date.
int workYear();
void setWorkYear(int year);

} // namespace Shared
