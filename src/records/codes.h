#pragma once

#include "store/newcodes.h"
#include "store/recordmapper.h"

#include <QSqlDatabase>
#include <QString>

// Next free code of a table: the largest code plus one, stepping over taken codes.
// Digits count 0-9 and capitals A-Z; a carry past the first character wraps (9999 -> 0000).
// On a code it cannot increment ("Code Incorrect ! "), a full code space, or a database
// error, it shows the error box and returns an empty text: the caller abandons its save. A
// connection lost inside a save gets no box here: the save reports it.
QString NextCode(const QSqlDatabase &db, const QString &table, const QString &field, int width);
// NextCode as the generator of a code taken inside a save (Records::insertWithNewCode).
Records::CodeSource NextCodeSource(const QSqlDatabase &db, const QString &table, const QString &field,
                                   int width);

// The first code of a reference list (FREF or a table of the same layout) not taken, from "1"
// padded with "0" to the width, lowest first. Shows the error box and returns an empty text
// when a code cannot be incremented or when a full turn of the code space finds no free code.
QString FirstFreeCode(const QSqlDatabase &db, const QString &table, const QString &listId, int width);

// "???" for an empty or unknown code. Database errors reach the caller's action as an
// error box and give "???" too.
QString LookupClientName(const QSqlDatabase &db, const QString &code);
QString LookupClientAddress(const QSqlDatabase &db, const QString &code);
QString LookupWilayaName(const QSqlDatabase &db, const QString &code);
