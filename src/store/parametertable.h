#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// The company parameters and the agency name on the agency server, in a table of the server's
// own beside the described ones (the table files keep them in the program's files instead).
// Rows of key and value rather than one row of named columns: a parameter added later, or
// one an archive of a later version brings, needs no change of the table, and the archive
// carries the rows as they are.
namespace ParameterTable
{

inline const QString TableName = QStringLiteral("FPARAM");

// Creates the table when the database lacks it (also one made before it existed).
bool ensure(const QSqlDatabase &db, QString *error);
// Every row; an empty map when the table holds none.
bool read(const QSqlDatabase &db, QMap<QString, QString> *values, QString *error);
// Each key written with its value, keys not given kept; with replaceAll the table holds
// exactly values afterwards. Runs inside the caller's transaction when one is open.
bool write(const QSqlDatabase &db, const QMap<QString, QString> &values, bool replaceAll, QString *error);

} // namespace ParameterTable
