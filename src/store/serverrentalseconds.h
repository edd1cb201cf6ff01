#pragma once

#include "storage.h"

// Storage::sumRentalSeconds on the agency server: two statements whatever the number of
// windows, so that only sums cross the network.
bool sumServerRentalSeconds(const QSqlDatabase &db, int longest, qint64 from, qint64 to,
                            const QVector<std::pair<qint64, qint64>> &windows, Storage::RentalSeconds *out,
                            QString *error);
