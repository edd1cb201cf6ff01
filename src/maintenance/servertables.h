#pragma once

#include "archiveprogress.h"

#include <QString>
#include <QStringList>

#include <functional>

// The agency server's tables as the archive holds them: table files exactly as the local
// source stores them (same names, same schema, same stored value forms), so that an archive
// restores on either source.
namespace ServerTables
{

// The archive's entry holding the company parameters kept on the server (an INI file, one key
// per parameter), beside the table files.
inline const QString ParametersEntry = QStringLiteral("PARAMETRES.INI");

// Writes every described table of the server (DataSource) into a table file of folder, all of
// them read from one snapshot of the server (a read-only repeatable-read transaction): other
// counters may save meanwhile, the files never mix two moments. The server's company
// parameters, when it holds any, go into folder/ParametersEntry from the same moment.
// Progress counts rows.
bool exportSnapshot(const QString &folder, const ArchiveProgress &progress, QString *error);

// Replaces every row of the server's tables of the given table files (folder/name) by the
// file's rows, all tables in one transaction: other counters see the old rows or the new,
// never a mix, and a failure leaves every table as it was. A folder/ParametersEntry replaces the
// server's company parameters in the same transaction; without one they stay as they are.
// Progress counts rows. On failure *error says why in French.
bool replaceTables(const QString &folder, const QStringList &fileNames, const ArchiveProgress &progress,
                   QString *error);

// Test seam: called on the exporting thread after each table file is written.
extern std::function<void(const QString &tableName)> afterTableWritten;

} // namespace ServerTables
