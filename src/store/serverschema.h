#pragma once

#include "schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The agency server's side of the schema: the descriptor's tables as PostgreSQL tables
// (text as VARCHAR in binary order, native DATE and TIME, money as BIGINT ten-thousandths
// and logicals as SMALLINT 0/1, the same values the table files hold), their primary keys
// and indexes, and what several counters need beside them.
namespace ServerSchema
{

QString columnType(const Schema::Field &field);
// An added column's declared type on the server (CHAR pads with blanks there: VARCHAR).
QString addedColumnType(const Schema::AddedColumn &column);

struct IndexDefinition {
    QString name;    // lower case, prefixed by the table: index names are database-wide
    QString columns; // "car, etat, datef_ctr DESC" as the server spells an index's keys
    bool unique = false;
};
// The descriptor's secondary indexes of the table, and the server's own unique keys.
QVector<IndexDefinition> indexes(const Schema::Table &table);

QStringList createTableStatements(const Schema::Table &table);

// The ICU collation behind Collation::frenchOrder; created when the database lacks it.
bool ensureCollation(const QSqlDatabase &db, QString *error);

enum class Outcome { Unchanged, Created, Changed, Busy };
// Creates the table, or adds what it lacks (columns, indexes), in one transaction. A
// column of another type or another primary key is an error: the table is left as it is.
// Busy: the change gave up waiting for a table another counter holds (see
// ServerConnection::setLockWait).
bool bringToDescription(const QSqlDatabase &db, const Schema::Table &table, Outcome *outcome, QString *error);
// Whether the table exists with every described column, its primary key and its indexes.
bool tableMatches(const QSqlDatabase &db, const Schema::Table &table, QString *error);
// Whether any described table of the database holds a row; false with *error on failure.
bool holdsData(const QSqlDatabase &db, bool *hasData, QString *error);
// Whether every described table exists (a database of this program).
bool hasEveryTable(const QSqlDatabase &db, bool *all, QString *error);

bool reindexTable(const QSqlDatabase &db, const Schema::Table &table, QString *error);

} // namespace ServerSchema
