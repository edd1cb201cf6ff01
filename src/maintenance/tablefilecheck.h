#pragma once

#include "store/schema.h"

#include <QString>

// The one test a table file passes before it goes into an archive or comes back out of one.
namespace TableFileCheck {

// The file opens as a database, passes the engine's structural check and holds its table and
// nothing that would run code once attached. On failure *error says why, in French.
bool check(const QString &path, const Schema::Table &table, QString *error);

} // namespace TableFileCheck
