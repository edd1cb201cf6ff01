#pragma once

#include "storage.h"

// The agency server's side of an archive: its tables read from one moment, or replaced in
// one transaction, values in the forms the table files store, so that an archive moves
// between the two sources either way.
namespace ServerTableCopy
{

// A read-only repeatable-read transaction on a connection of its own: other counters may
// save meanwhile, what is read never mixes two moments.
std::unique_ptr<TableSnapshot> openSnapshot(QString *error);

// One transaction holding the tables (other counters keep reading the earlier rows; their
// saves wait until the new ones are in). A table held elsewhere past the wait sets *busy.
std::unique_ptr<TableReplacement> openReplacement(const QVector<const Schema::Table *> &tables, bool *busy,
                                                  QString *error);

} // namespace ServerTableCopy
