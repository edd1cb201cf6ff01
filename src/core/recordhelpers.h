#pragma once

#include <QDate>
#include <QString>

// One increment step of a code, from its last character; false (and *code untouched) on a
// character that is neither a digit nor a capital letter.
bool IncrementCode(QString *code);

QString PadLeft(const QString &text, const QString &fill, int width);

QString NumericText(const QString &text);
bool IsNumber(const QString &text);
// x cut (towards zero) after n decimals, through its 15-significant-digit text.
double TruncDecimals(int n, double x);
// 1 = Sunday .. 7 = Saturday  ->  1 = Monday .. 7 = Sunday.
int WeekdayIndex(int dayOfWeek);
// Deletes every file of the directory matching the mask, ignoring failures.
void DeleteFiles(const QString &directory, const QString &mask);
