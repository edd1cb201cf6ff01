#pragma once

#include "datasource.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Moving an agency onto its server: every table of the local table files copied into an
// empty server database in one transaction. The local files are only read.
namespace ServerTransfer
{

struct Result {
    int tables = 0;           // tables whose file was read
    qint64 rows = 0;          // rows copied
    QStringList missingFiles; // table files absent from the data directory (left empty)
};

// Rows copied so far and the total; called between batches, from the calling thread.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies the tables of dataDir into the server database of the settings: its tables are
// created first when it has none; a database that holds any row, or that is not one of this
// program, is refused. On any failure nothing is kept on the server and *error says why.
// parameters (the company parameters and agency name by key, see CompanyParameterValues) go
// into the server's parameters table in the same transaction, each replacing the one of its
// key; keys not given stay as they are.
// Makes its own connections, so it may run on a worker thread.
bool run(const QString &dataDir, const ServerSettings &settings, const QString &password,
         const Progress &progress, Result *result, QString *error,
         const QMap<QString, QString> &parameters = {});

// "Transfert terminé : 12 lignes de 9 tables copiées sur le serveur." and the missing files.
QString summary(const Result &result);

} // namespace ServerTransfer
