#pragma once

#include "recordmapper.h"
#include "schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The pieces of the statements built from the table descriptor, shared by the record mapper
// and the new-code inserts of store/ (nothing above store/ uses them).
namespace Records::RowStatements
{

const Schema::Table *tableOf(const QString &name, QString *error);

QString knownColumn(const Schema::Table &table, const QString &column);

bool fieldNames(const QSqlDatabase &db, const Schema::Table &table, const QStringList &columns,
                QStringList *names, QString *error);

QString conditions(const QStringList &names, int first, const QString &separator);

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error);

QVariantList valuesOf(const Record &record, const QStringList &columns);

QString versionColumn(const QSqlDatabase &db);

void noteWritten(const QSqlDatabase &db, QSqlQuery &q, const Schema::Table &table, const Record &written,
                 LoadedRow *loaded);

QString returningVersion(const QSqlDatabase &db, const LoadedRow *loaded);

} // namespace Records::RowStatements
