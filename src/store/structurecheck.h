#pragma once

#include "schema.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Brings every described table of a directory to its description: a missing table is
// created empty; a table whose described fields or indexes differ is rebuilt in one
// transaction, keeping every row, the values of same-named fields and any field the
// description does not name (FCTR's DRIVER_1 and DRIVER_2 among them). A table that
// cannot be opened is skipped and reported; an error leaves that table as it was.
struct StructureCheckReport {
    QStringList created;      // table names
    QStringList restructured; // table names
    QStringList failures;     // "FCTR.DB : <engine message>"
    // Server tables another counter held past the wait: left as they were, the start goes on.
    QStringList busy;

    bool ok() const { return failures.isEmpty(); }
};

// On the agency server source (DataSource) the same is done in the server's database
// (directory unused): missing tables created, missing columns and indexes added; the
// file-only functions below answer for the server there (no damaged file, REINDEX TABLE).
StructureCheckReport checkStructure(const QString &directory,
                                    const QVector<Schema::Table> &tables = Schema::tables());

// The tables whose files are there but hold no table at all: empty (a creation cut short by a
// full disk) or a database with nothing in it. A file that holds anything, or cannot be read,
// is not one of them. Nothing on the agency server source.
QVector<Schema::Table> tablesInEmptyFiles(const QString &directory);

// Whether a table file that exists fails the engine's structural check (garbage, truncated).
bool tableFileDamaged(const QString &filePath);
// Adds the columns the program adds beside the description (FCTR's drivers) to a table file
// that lacks them, as older files and archives do; true when nothing was missing.
bool addMissingColumns(const QString &filePath, const Schema::Table &table, QString *error);
// Has the engine rebuild every index of a table file from its rows; false with the message
// (the damaged-table text when the file fails the structural check).
bool rebuildTableIndexes(const QString &filePath, const Schema::Table &table, QString *error);
// The French message for such a file: which table, and what to do.
QString damagedTableMessage(const Schema::Table &table);

// True when the table of that file already matches its description (used by tests and reindex).
bool tableMatchesDescription(const QString &filePath, const Schema::Table &table, QString *error = nullptr);

// SQL that creates the table and its indexes in the given schema ("main" or an attached name).
QStringList createTableStatements(const Schema::Table &table, const QString &tableName,
                                  const QStringList &extraColumnDefinitions = {});
QStringList createIndexStatements(const Schema::Table &table, const QString &tableName);
