/*
 * Writes the server's tables out as one database file per table plus an INI file of the agency
 * parameters, and loads such a folder back into the server. exportSnapshot reads everything from
 * one snapshot; it first sums the row counts so progress has a total, then writes each table
 * through writeTableFile. replaceTables maps the folder's file names to schema tables, counts
 * their rows and opens one TableReplacement. loadTable then feeds each table into it, the
 * parameters follow, and one commit ends the load. Progress is reported in batches of ProgressRows
 * rows, and every failure returns a French message in *error.
 */
#include "servertables.h"

#include "store/schema.h"
#include "store/scopedconnection.h"
#include "store/storage.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ServerTables
{

// When set, called with the table's name after each table file is fully written during an export.
std::function<void(const QString &tableName)> afterTableWritten;

namespace
{

// Rows are reported to progress in batches. For example, 1234 rows give 500, 500, then 234 once
// the table ends.
constexpr qint64 ProgressRows = 500;

QString quoted(const QString &identifier)
{
    // Wraps the name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

bool execPrepared(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

bool writeTableFile(TableSnapshot &snapshot, const Schema::Table &table, const QString &path,
                    const std::function<void(qint64 rows)> &rowsDone, QString *error)
{
    // Removes any earlier file so the table is created fresh, not added to an old one.
    QFile::remove(path);
    ScopedConnection file(path);
    if (!file.isOpen()) {
        *error = table.fileName + QStringLiteral(" : ") + file.errorText();
        return false;
    }
    QSqlDatabase target = file.database();
    QStringList added;
    // Added columns go into the create statement with their declared type.
    for (const Schema::AddedColumn &column : table.addedColumns)
        added << quoted(column.name) + QLatin1Char(' ') + column.declared;
    QStringList fileNames, marks;
    // Column list and placeholders follow storedColumns(table), and each row's values are bound by
    // position in that same order.
    for (const StoredColumn &column : storedColumns(table)) {
        fileNames << quoted(column.name);
        marks << QStringLiteral("?");
    }
    const auto failed = [&](const QString &message) {
        *error = table.fileName + QStringLiteral(" : ") + message;
        return false;
    };
    QString message;
    {
        QSqlQuery q(target);
        // A work file: written once, checked before it is archived.
        exec(q, QStringLiteral("PRAGMA synchronous=OFF"), &message);
        for (const QString &sql :
             createTableStatements(table, table.name, added) + createIndexStatements(table, table.name))
            if (!exec(q, sql, &message))
                return failed(message);
    }
    // All rows go into one transaction, committed only after the last row is read.
    if (!target.transaction())
        return failed(target.lastError().text());
    QSqlQuery insert(target);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(table.name), fileNames.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        return failed(insert.lastError().text());
    qint64 pending = 0;
    const bool read = snapshot.readRows(
        table,
        [&](const QVariantList &values, QString *rowError) {
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values.at(i));
            if (!execPrepared(insert, rowError))
                return false;
            // The counter restarts at zero after each report, so only whole batches go out here.
            if (++pending == ProgressRows) {
                rowsDone(pending);
                pending = 0;
            }
            return true;
        },
        &message);
    if (!read)
        return failed(message);
    // Reports the rows left under a full batch, which may be zero.
    rowsDone(pending);
    // Releases the prepared statement's state before the commit.
    insert.finish();
    if (!target.commit())
        return failed(target.lastError().text());
    return true;
}

const Schema::Table *tableOfFile(const QString &fileName)
{
    // Returns nullptr for a file name no schema table uses; replaceTables drops such names.
    for (const Schema::Table &table : Schema::tables())
        if (table.fileName == fileName)
            return &table;
    return nullptr;
}

// The file's columns the table has, in the file's order.
bool fileColumns(const QSqlDatabase &file, const Schema::Table &table, QVector<StoredColumn> *result,
                 QString *error)
{
    QSqlQuery q(file);
    if (!exec(q, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name)), error))
        return false;
    const QVector<StoredColumn> described = storedColumns(table);
    while (q.next()) {
        // Column 1 of table_info is the column name. Matching ignores case, and file columns the
        // table does not describe are dropped.
        const QString name = q.value(1).toString();
        for (const StoredColumn &column : described)
            if (column.name.compare(name, Qt::CaseInsensitive) == 0)
                result->append(column);
    }
    return true;
}

qint64 rowCount(const QSqlDatabase &db, const QString &tableName, QString *error)
{
    QSqlQuery q(db);
    // The name is inserted as given, so callers pass it already quoted. Returns -1 when the query
    // fails or gives no row.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM %1").arg(tableName), error) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

bool loadTable(TableReplacement &replacement, const Schema::Table &table, const QString &path,
               const std::function<void(qint64 rows)> &rowsDone, QString *error)
{
    ScopedConnection file(path, true);
    if (!file.isOpen()) {
        *error = table.fileName + QStringLiteral(" : ") + file.errorText();
        return false;
    }
    QVector<StoredColumn> columns;
    if (!fileColumns(file.database(), table, &columns, error))
        return false;
    QStringList selected;
    for (const StoredColumn &column : columns)
        selected << quoted(column.name);
    // The first `read` entries come from the file, and any appended after are added columns it
    // lacks. For example, a file holding 5 columns, with one of two added columns present, gives 6
    // columns: 5 read plus one empty string per row.
    const int read = int(columns.size());
    // Columns an older file lacks get what the structure check gives them on the files.
    for (const Schema::AddedColumn &added : table.addedColumns) {
        const bool present =
            std::any_of(columns.cbegin(), columns.cbegin() + read, [&](const StoredColumn &c) {
                return c.name.compare(added.name, Qt::CaseInsensitive) == 0;
            });
        if (!present)
            columns.append({added.name, Schema::Alpha});
    }
    if (!replacement.startTable(table, columns, rowsDone, error))
        return false;
    QString message;
    QSqlQuery rows(file.database());
    rows.setForwardOnly(true);
    if (!exec(rows,
              QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                  .arg(selected.join(QLatin1Char(',')), quoted(table.name)),
              &message)) {
        *error = table.fileName + QStringLiteral(" : ") + message;
        return false;
    }
    QVariantList values;
    // Rows are numbered from 1 in rowid order and passed to appendRow with their values.
    qint64 row = 0;
    while (rows.next()) {
        ++row;
        values.clear();
        for (int i = 0; i < read; ++i)
            values << rows.value(i);
        for (int i = read; i < columns.size(); ++i)
            values << QString();
        if (!replacement.appendRow(values, row, error))
            return false;
    }
    // next() also returns false on an error, so the error is checked to tell a failed read from
    // the end of the rows.
    if (rows.lastError().isValid()) {
        *error = table.fileName + QStringLiteral(" : ") + rows.lastError().text();
        return false;
    }
    return replacement.finishTable(error);
}

const QString ParametersGroup = QStringLiteral("Parametres");

bool writeParametersFile(const QString &path, const QMap<QString, QString> &values, QString *error)
{
    // An empty map leaves no file at all. replaceTables then skips the parameters, since it only
    // reads the file when it exists.
    QFile::remove(path);
    if (values.isEmpty())
        return true;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(ParametersGroup);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.endGroup();
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    *error = QStringLiteral("Impossible d'écrire le fichier : ") + path;
    return false;
}

bool readParametersFile(const QString &path, QMap<QString, QString> *values, QString *error)
{
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(ParametersGroup);
    for (const QString &key : file.childKeys())
        values->insert(key, file.value(key).toString());
    file.endGroup();
    // A group with no keys counts as unreadable, just like a settings error.
    if (file.status() == QSettings::NoError && !values->isEmpty())
        return true;
    *error = ParametersEntry + QStringLiteral(" : les paramètres de l'agence sont illisibles");
    return false;
}

} // namespace

bool exportSnapshot(const QString &folder, const ArchiveProgress &progress, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + folder;
        return false;
    }
    // Every count and every row come from this one snapshot.
    const std::unique_ptr<TableSnapshot> snapshot = Storage::ofSource().openSnapshot(error);
    if (!snapshot)
        return false;
    QString message;
    // Every count is taken before any file is written, so the progress total is known from the
    // start; a failed count stops the export.
    qint64 total = 0;
    for (const Schema::Table &table : Schema::tables()) {
        const qint64 rows = snapshot->rowCount(table, &message);
        if (rows < 0) {
            *error = table.name + QStringLiteral(" : ") + message;
            return false;
        }
        total += rows;
    }
    progress.notifyTotal(total);
    const auto rowsDone = [&progress](qint64 rows) { progress.notifyAdvanced(rows); };
    for (const Schema::Table &table : Schema::tables()) {
        if (!writeTableFile(*snapshot, table, QDir(folder).filePath(table.fileName), rowsDone, error))
            return false;
        if (afterTableWritten)
            afterTableWritten(table.name);
    }
    QMap<QString, QString> parameters;
    if (!snapshot->readParameters(&parameters, error) ||
        !writeParametersFile(QDir(folder).filePath(ParametersEntry), parameters, error))
        return false;
    // Progress ends only on success; on failure the files written so far stay in the folder.
    progress.notifyEnd();
    return true;
}

bool replaceTables(const QString &folder, const QStringList &fileNames, const ArchiveProgress &progress,
                   QString *error)
{
    const QString failed = QStringLiteral("La restauration a échoué : ");
    const QString undone = QStringLiteral(
        "\nLa restauration est annulée, les tables du serveur sont restées telles qu'elles étaient.");
    QVector<const Schema::Table *> tables;
    // Names with no schema table are skipped. If none remain, the function returns true without
    // opening anything.
    for (const QString &name : fileNames)
        if (const Schema::Table *table = tableOfFile(name))
            tables << table;
    if (tables.isEmpty())
        return true;
    qint64 total = 0;
    QString message;
    QMap<QString, QString> parameters;
    const QString parametersPath = QDir(folder).filePath(ParametersEntry);
    // A parameters file that exists but cannot be read stops the restore before the replacement is
    // opened.
    if (QFileInfo::exists(parametersPath) && !readParametersFile(parametersPath, &parameters, &message)) {
        *error = failed + message + undone;
        return false;
    }
    for (const Schema::Table *table : tables) {
        ScopedConnection file(QDir(folder).filePath(table->fileName), true);
        // A file that cannot be opened or counted adds nothing to the total. Its failure surfaces
        // later, when loadTable opens it again.
        const qint64 rows = file.isOpen() ? rowCount(file.database(), quoted(table->name), &message) : -1;
        total += qMax<qint64>(0, rows);
    }
    // Counters keep reading the earlier rows meanwhile; their saves wait until the new ones
    // are in, so no row saved at another counter is lost in between or mixed in.
    bool busy = false;
    // busy is set when another station holds the tables, and then a fixed French message replaces
    // the storage one.
    const std::unique_ptr<TableReplacement> replacement =
        Storage::ofSource().openReplacement(tables, &busy, &message);
    if (!replacement) {
        *error =
            failed +
            (busy ? QStringLiteral(
                        "les tables sont en cours d'utilisation à un autre poste, réessayez dans un moment.")
                  : message) +
            undone;
        return false;
    }
    progress.notifyTotal(total);
    const auto rowsDone = [&progress](qint64 rows) { progress.notifyAdvanced(rows); };
    for (const Schema::Table *table : tables) {
        // Stops at the first table that fails and reports it with the cancellation notice.
        if (!loadTable(*replacement, *table, QDir(folder).filePath(table->fileName), rowsDone, &message)) {
            *error = failed + message + undone;
            return false;
        }
    }
    // Parameters are replaced only when the folder held a non-empty parameters file.
    if (!parameters.isEmpty() && !replacement->replaceParameters(parameters, &message)) {
        *error = failed + message + undone;
        return false;
    }
    if (!replacement->commit(&message)) {
        *error = failed + message + undone;
        return false;
    }
    // Progress ends only after a successful commit.
    progress.notifyEnd();
    return true;
}

} // namespace ServerTables
