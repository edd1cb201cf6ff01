#pragma once

#include "core/companyparams.h"

#include <QSqlDatabase>
#include <QString>

// The company parameters and the agency name where the source keeps them in its database
// (the agency server, shared by every counter); on the local files they stay in the
// program's files (KALVIS.INI, the installation settings) and nothing here reads a table.
namespace Records
{

bool companyParametersInDatabase(const QSqlDatabase &db);

struct StoredCompanyParameters {
    bool hasParameters = false; // false: a database made before they were kept there
    CompanyParametersRecord record;
    bool hasName = false;
    QString name;
};
// What the database holds; nothing at all on the local files.
bool readStoredCompanyParameters(const QSqlDatabase &db, StoredCompanyParameters *stored, QString *error);

// Writes the parameters and the name into the database in one transaction.
bool saveCompanyParameters(const QSqlDatabase &db, const CompanyParametersRecord &record, const QString &name,
                           QString *error);

// Puts the parameters and the name in memory at start, once the connection is open: from the
// database where it keeps them, otherwise (or while it holds none) from paramsFilePath and
// localName as on the local files. True when the parameters are missing everywhere, so that
// their screen is opened.
bool loadCompanyParametersAtStart(const QSqlDatabase &db, const QString &paramsFilePath,
                                  const QString &localName);

// The French message of a save the server refused.
QString companyParametersRefusedMessage(const QString &engineMessage);

} // namespace Records
