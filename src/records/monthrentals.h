#pragma once

#include "store/rowreader.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace Records
{

// The rental records (FCTR) meeting [first, last], both bounds included, in no order, read by
// the row reader: NUMCTR, CLIENT, CAR, DATED_CTR, DATEF_CTR, HRED_CTR, HREF_CTR, ETAT, then
// the client's name (NULL for an unknown client). False with the engine's message.
bool visitMonthRentals(const QSqlDatabase &db, const QDate &first, const QDate &last,
                       const std::function<void(const RowView &)> &visit, QString *error);

} // namespace Records
