#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// Statement helpers of the record files: values are always bound by name.
namespace Records
{

using Binding = std::pair<const char *, QVariant>;

// Prepares and runs the statement; false with the engine's message (of the prepare when it failed).
bool run(QSqlQuery &q, const QString &sql, std::initializer_list<Binding> values, QString *error);

// The select for every row, or with "WHERE CODE = :CODE" for the one row of code when it is not null.
bool runForCode(QSqlQuery &q, const QString &select, const QString &code, QString *error);

// Whether the statement gives a row.
bool exists(const QSqlDatabase &db, const QString &sql, std::initializer_list<Binding> values, bool *found,
            QString *error);

} // namespace Records
