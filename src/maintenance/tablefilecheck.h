#pragma once

#include "store/schema.h"

#include <QString>

// The one test a table file passes before it goes into an archive or comes back out of one.
namespace TableFileCheck
{

// The file is a UTF-8 database in rollback-journal mode (a write-ahead-log file is converted:
// path is always a work copy), passes the engine's structural check, holds its table, no
// table named like another table of the schema and nothing that would run code once
// attached, and answers a read once attached as "RentDB" attaches it. On failure *error
// says why, in French.
bool check(const QString &path, const Schema::Table &table, QString *error);

} // namespace TableFileCheck
