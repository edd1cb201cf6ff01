/*
 * Moves the company parameters and the agency name between memory and the database's parameter
 * table, when Storage says the database keeps them. At start the local name goes in first. The
 * stored name and parameters then replace the local values where the database has them; otherwise
 * the parameters come from the file.
 */
#include "companyparamrecords.h"

#include "core/prompt.h"
#include "store/parametertable.h"
#include "store/storage.h"
#include "store/transaction.h"

#include <QFile>

namespace Records
{

bool companyParametersInDatabase(const QSqlDatabase &db)
{
    return Storage::of(db).parametersInDatabase();
}

bool readStoredCompanyParameters(const QSqlDatabase &db, StoredCompanyParameters *stored, QString *error)
{
    *stored = StoredCompanyParameters();
    if (!companyParametersInDatabase(db))
        return true;
    QMap<QString, QString> values;
    if (!ParameterTable::read(db, &values, error))
        return false;
    // hasParameters is whatever toRecord reports for the values read.
    stored->hasParameters = CompanyParameterValues::toRecord(values, &stored->record);
    stored->hasName = values.contains(CompanyParameterValues::NameKey);
    stored->name = values.value(CompanyParameterValues::NameKey);
    return true;
}

bool saveCompanyParameters(const QSqlDatabase &db, const CompanyParametersRecord &record, const QString &name,
                           QString *error)
{
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // A write failure returns before the commit, leaving the transaction uncommitted.
    if (!ParameterTable::write(db, CompanyParameterValues::fromRecord(record, name), false, error))
        return false;
    return transaction.commit(error);
}

bool loadCompanyParametersAtStart(const QSqlDatabase &db, const QString &paramsFilePath,
                                  const QString &localName)
{
    setCompanyName(localName);
    StoredCompanyParameters stored;
    QString error;
    // A failed read is shown but does not stop the start: the counter goes on with its local name
    // and parameter file.
    if (!readStoredCompanyParameters(db, &stored, &error))
        ShowError(QStringLiteral("Les paramètres de l'agence n'ont pas pu être lus sur le serveur : ") +
                  error + QStringLiteral("\nCe poste utilise les siens."));
    if (stored.hasName && !stored.name.isEmpty())
        setCompanyName(stored.name);
    if (stored.hasParameters) {
        setCompanyParameters(stored.record);
        return false;
    }
    // The file is checked before LoadCompanyParameters runs, so the result tells whether it was
    // there at start.
    const bool missing = !QFile::exists(paramsFilePath);
    LoadCompanyParameters(paramsFilePath);
    return missing;
}

QString companyParametersRefusedMessage(const QString &engineMessage)
{
    return QStringLiteral("Les paramètres n'ont pas pu être enregistrés sur le serveur : ") + engineMessage +
           QStringLiteral("\nRien n'a été modifié ; corrigez puis validez à nouveau.");
}

} // namespace Records
