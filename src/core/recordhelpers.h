#pragma once

#include "money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Next free code of a table: the largest code plus one, stepping over taken codes.
// Digits count 0-9 and capitals A-Z; a carry past the first character wraps (9999 -> 0000).
// On a code it cannot increment ("Code Incorrect ! "), a full code space, or a database
// error, it shows the error box and returns an empty text: the caller abandons its save.
QString NextCode(const QSqlDatabase &db, const QString &table, const QString &field, int width);

// One increment step of a code, from its last character; false (and *code untouched) on a
// character that is neither a digit nor a capital letter.
bool IncrementCode(QString *code);

QString PadLeft(const QString &text, const QString &fill, int width);

// "???" for an empty or unknown code. Database errors reach the caller's action as an
// error box and give "???" too.
QString LookupClientName(const QSqlDatabase &db, const QString &code);
QString LookupClientAddress(const QSqlDatabase &db, const QString &code);
QString LookupWilayaName(const QSqlDatabase &db, const QString &code);

struct CarRecord {
    QString CODE;
    QString DESIG = QStringLiteral("????");
    QString IMMAT = QStringLiteral("????");
    QString MARQUE;
    QString NOSERIE;
    Money TARIF;
    qint16 KM = 0;
};

// The shared car of the reservation and contract screens and their documents.
CarRecord &CurrentCar();
// Resets CurrentCar, then fills it from FCARS when the code is known.
void LoadCurrentCar(const QSqlDatabase &db, const QString &code);

QString NumericText(const QString &text);
bool IsNumber(const QString &text);
// x cut (towards zero) after n decimals, through its 15-significant-digit text.
double TruncDecimals(int n, double x);
int MonthOfDate(const QDate &date);
// 1 = Sunday .. 7 = Saturday  ->  1 = Monday .. 7 = Sunday.
int WeekdayIndex(int dayOfWeek);
// Deletes every file of the directory matching the mask, ignoring failures.
void DeleteFiles(const QString &directory, const QString &mask);
