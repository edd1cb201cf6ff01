#include "servertables.h"

#include "core/sqlvalues.h"
#include "store/datasource.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/scopedconnection.h"
#include "store/serverconnection.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <climits>

namespace ServerTables {

std::function<void(const QString &tableName)> afterTableWritten;

namespace {

// Rows per INSERT on the server: one round trip carries many rows.
constexpr int BatchRows = 200;
constexpr qint64 ProgressRows = 500;
constexpr int FetchRows = 5000;

struct Column {
    QString name;
    int type = Schema::Alpha; // the descriptor's type; added columns hold text
};

QVector<Column> columnsOf(const Schema::Table &table)
{
    QVector<Column> columns;
    for (const Schema::Field &field : table.fields)
        columns.append({field.name, field.type});
    for (const Schema::AddedColumn &added : table.addedColumns)
        columns.append({added.name, Schema::Alpha});
    return columns;
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A server value in the form the table files store it.
QVariant toFileValue(int type, const QVariant &value)
{
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (type) {
    case Schema::Date:
        return SqlValues::fromDate(SqlValues::toDate(value));
    case Schema::Time:
        return SqlValues::fromTime(SqlValues::toTime(value));
    case Schema::MoneyType:
        return value.toLongLong();
    case Schema::Logical:
    case Schema::Short:
    case Schema::Long:
        return value.toInt();
    default:
        return value.toString();
    }
}

// Whole numbers only: a file's number stored as text or as a real with no fraction is taken,
// anything else would change the value.
bool wholeNumber(const QVariant &value, qint64 *number)
{
    bool ok = false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *number = value.toLongLong(&ok);
        return ok;
    case QMetaType::Double: {
        const double d = value.toDouble();
        *number = qint64(d);
        return double(*number) == d;
    }
    default:
        *number = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
}

// A table file's value as the server column holds it; false when it cannot be carried exactly.
bool toServerValue(int type, const QVariant &value, QVariant *result)
{
    const auto nullOf = [](QMetaType::Type t) { return QVariant(QMetaType(t)); };
    switch (type) {
    case Schema::Date: {
        if (value.isNull() || value.toString().isEmpty()) {
            *result = nullOf(QMetaType::QDate);
            return true;
        }
        const QDate date = SqlValues::toDate(value);
        *result = date;
        return date.isValid() && SqlValues::fromDate(date).toString() == value.toString().left(10);
    }
    case Schema::Time: {
        if (value.isNull() || value.toString().isEmpty()) {
            *result = nullOf(QMetaType::QTime);
            return true;
        }
        const QTime time = SqlValues::toTime(value);
        *result = time;
        return time.isValid();
    }
    case Schema::MoneyType:
    case Schema::Logical:
    case Schema::Short:
    case Schema::Long: {
        if (value.isNull()) {
            *result = nullOf(QMetaType::LongLong);
            return true;
        }
        qint64 number = 0;
        if (!wholeNumber(value, &number))
            return false;
        const bool small = type == Schema::Logical || type == Schema::Short;
        if (small && (number < -32768 || number > 32767))
            return false;
        if (type == Schema::Long && (number < INT_MIN || number > INT_MAX))
            return false;
        *result = number;
        return true;
    }
    default:
        *result = value.isNull() ? nullOf(QMetaType::QString) : QVariant(value.toString());
        return true;
    }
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

QString connectionFailure(const ServerConnection &server)
{
    return QStringLiteral("impossible de joindre le serveur de l'agence (") + server.errorText().trimmed()
        + QLatin1Char(')');
}

bool writeTableFile(const QSqlDatabase &server, const Schema::Table &table, const QString &path,
                    const std::function<void(qint64 rows)> &rowsDone, QString *error)
{
    QFile::remove(path);
    ScopedConnection file(path);
    if (!file.isOpen()) {
        *error = table.fileName + QStringLiteral(" : ") + file.errorText();
        return false;
    }
    QSqlDatabase target = file.database();
    QStringList added;
    for (const Schema::AddedColumn &column : table.addedColumns)
        added << quoted(column.name) + QLatin1Char(' ') + column.declared;
    const QVector<Column> columns = columnsOf(table);
    QStringList fileNames, serverNames, marks;
    for (const Column &column : columns) {
        fileNames << quoted(column.name);
        serverNames << Engine::name(server, column.name);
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
        for (const QString &sql : createTableStatements(table, table.name, added) + createIndexStatements(table, table.name))
            if (!exec(q, sql, &message))
                return failed(message);
    }
    if (!target.transaction())
        return failed(target.lastError().text());
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(table.name), fileNames.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        return failed(insert.lastError().text());
    // Read through a cursor a slice at a time: the driver would otherwise hold the whole
    // result of the largest table in memory.
    QSqlQuery cursor(server);
    if (!exec(cursor, QStringLiteral("DECLARE kalvis_export NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                          .arg(serverNames.join(QLatin1Char(',')), Engine::name(server, table.name)),
              &message))
        return failed(message);
    qint64 pending = 0;
    for (;;) {
        QSqlQuery rows(server);
        rows.setForwardOnly(true);
        if (!exec(rows, QStringLiteral("FETCH FORWARD %1 FROM kalvis_export").arg(FetchRows), &message))
            return failed(message);
        int fetched = 0;
        while (rows.next()) {
            ++fetched;
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i, toFileValue(columns.at(i).type, rows.value(i)));
            if (!execPrepared(insert, &message))
                return failed(message);
            if (++pending == ProgressRows) {
                rowsDone(pending);
                pending = 0;
            }
        }
        if (fetched == 0)
            break;
    }
    if (!exec(cursor, QStringLiteral("CLOSE kalvis_export"), &message))
        return failed(message);
    rowsDone(pending);
    insert.finish();
    if (!target.commit())
        return failed(target.lastError().text());
    return true;
}

const Schema::Table *tableOfFile(const QString &fileName)
{
    for (const Schema::Table &table : Schema::tables())
        if (table.fileName == fileName)
            return &table;
    return nullptr;
}

// The file's columns the server's table has, in the file's order.
bool fileColumns(const QSqlDatabase &file, const Schema::Table &table, QVector<Column> *result, QString *error)
{
    QSqlQuery q(file);
    if (!exec(q, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name)), error))
        return false;
    const QVector<Column> described = columnsOf(table);
    while (q.next()) {
        const QString name = q.value(1).toString();
        for (const Column &column : described)
            if (column.name.compare(name, Qt::CaseInsensitive) == 0)
                result->append(column);
    }
    return true;
}

qint64 rowCount(const QSqlDatabase &db, const QString &tableName, QString *error)
{
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("SELECT count(*) FROM %1").arg(tableName), error) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

bool loadTable(const QSqlDatabase &server, const Schema::Table &table, const QString &path,
               const std::function<void(qint64 rows)> &rowsDone, QString *error)
{
    ScopedConnection file(path, true);
    if (!file.isOpen()) {
        *error = table.fileName + QStringLiteral(" : ") + file.errorText();
        return false;
    }
    QVector<Column> columns;
    if (!fileColumns(file.database(), table, &columns, error))
        return false;
    // Columns an older file lacks get what the structure check gives them on the files.
    QVector<Column> filled;
    for (const Schema::AddedColumn &added : table.addedColumns) {
        const bool present = std::any_of(columns.cbegin(), columns.cend(), [&](const Column &c) {
            return c.name.compare(added.name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            filled.append({added.name, Schema::Alpha});
    }
    QStringList serverNames, selected;
    for (const Column &column : columns) {
        serverNames << Engine::name(server, column.name);
        selected << quoted(column.name);
    }
    for (const Column &column : filled)
        serverNames << Engine::name(server, column.name);
    const int width = int(serverNames.size());
    QString message;
    QSqlQuery clear(server);
    if (!exec(clear, QStringLiteral("DELETE FROM %1").arg(Engine::name(server, table.name)), &message)) {
        *error = table.name + QStringLiteral(" : ") + message;
        return false;
    }
    const QString rowMarks = QLatin1Char('(') + QStringList(width, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(Engine::name(server, table.name), serverNames.join(QLatin1Char(',')));
    QSqlQuery fullBatch(server);
    if (!fullBatch.prepare(head + QStringList(BatchRows, rowMarks).join(QLatin1Char(',')))) {
        *error = table.name + QStringLiteral(" : ") + fullBatch.lastError().text();
        return false;
    }
    QVariantList values;
    values.reserve(BatchRows * width);
    int batched = 0;
    const auto flush = [&]() {
        if (batched == 0)
            return true;
        QSqlQuery partial(server);
        QSqlQuery &insert = batched == BatchRows ? fullBatch : partial;
        if (batched != BatchRows && !partial.prepare(head + QStringList(batched, rowMarks).join(QLatin1Char(',')))) {
            *error = table.name + QStringLiteral(" : ") + partial.lastError().text();
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        if (!execPrepared(insert, &message)) {
            *error = table.name + QStringLiteral(" : ") + message;
            return false;
        }
        rowsDone(batched);
        values.clear();
        batched = 0;
        return true;
    };
    QSqlQuery rows(file.database());
    rows.setForwardOnly(true);
    if (!exec(rows, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(selected.join(QLatin1Char(',')), quoted(table.name)),
              &message)) {
        *error = table.fileName + QStringLiteral(" : ") + message;
        return false;
    }
    qint64 row = 0;
    while (rows.next()) {
        ++row;
        for (int i = 0; i < columns.size(); ++i) {
            QVariant converted;
            if (!toServerValue(columns.at(i).type, rows.value(i), &converted)) {
                *error = QStringLiteral("%1 : la valeur « %2 » de la colonne %3 (ligne %4) ne peut pas être reprise telle quelle")
                             .arg(table.fileName, rows.value(i).toString(), columns.at(i).name)
                             .arg(row);
                return false;
            }
            values << converted;
        }
        for (int i = 0; i < filled.size(); ++i)
            values << QString();
        if (++batched == BatchRows && !flush())
            return false;
    }
    if (rows.lastError().isValid()) {
        *error = table.fileName + QStringLiteral(" : ") + rows.lastError().text();
        return false;
    }
    return flush();
}

} // namespace

bool exportSnapshot(const QString &folder, const ArchiveProgress &progress, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Impossible de créer le répertoire : ") + folder;
        return false;
    }
    ServerConnection server(DataSource::current(), DataSource::password());
    if (!server.isOpen()) {
        *error = connectionFailure(server);
        return false;
    }
    QSqlDatabase db = server.database();
    QString message;
    if (!db.transaction()) {
        *error = QStringLiteral("serveur de l'agence : ") + db.lastError().text();
        return false;
    }
    auto endSnapshot = qScopeGuard([&] { db.rollback(); });
    {
        QSqlQuery q(db);
        if (!exec(q, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"), &message)) {
            *error = QStringLiteral("serveur de l'agence : ") + message;
            return false;
        }
    }
    qint64 total = 0;
    for (const Schema::Table &table : Schema::tables()) {
        const qint64 rows = rowCount(db, Engine::name(db, table.name), &message);
        if (rows < 0) {
            *error = table.name + QStringLiteral(" : ") + message;
            return false;
        }
        total += rows;
    }
    progress.notifyTotal(total);
    const auto rowsDone = [&progress](qint64 rows) { progress.notifyAdvanced(rows); };
    for (const Schema::Table &table : Schema::tables()) {
        if (!writeTableFile(db, table, QDir(folder).filePath(table.fileName), rowsDone, error))
            return false;
        if (afterTableWritten)
            afterTableWritten(table.name);
    }
    progress.notifyEnd();
    return true;
}

bool replaceTables(const QString &folder, const QStringList &fileNames, const ArchiveProgress &progress,
                   QString *error)
{
    const QString undone = QStringLiteral("\nLa restauration est annulée, les tables du serveur sont restées telles qu'elles étaient.");
    QVector<const Schema::Table *> tables;
    for (const QString &name : fileNames)
        if (const Schema::Table *table = tableOfFile(name))
            tables << table;
    if (tables.isEmpty())
        return true;
    ServerConnection server(DataSource::current(), DataSource::password());
    if (!server.isOpen()) {
        *error = QStringLiteral("La restauration a échoué : ") + connectionFailure(server) + undone;
        return false;
    }
    QSqlDatabase db = server.database();
    qint64 total = 0;
    QString message;
    for (const Schema::Table *table : tables) {
        ScopedConnection file(QDir(folder).filePath(table->fileName), true);
        const qint64 rows = file.isOpen() ? rowCount(file.database(), quoted(table->name), &message) : -1;
        total += qMax<qint64>(0, rows);
    }
    progress.notifyTotal(total);
    if (!db.transaction()) {
        *error = QStringLiteral("La restauration a échoué : ") + db.lastError().text() + undone;
        return false;
    }
    auto rollBack = qScopeGuard([&] { db.rollback(); });
    // Counters keep reading the earlier rows meanwhile; their saves wait until the new ones
    // are in, so no row saved at another counter is lost in between or mixed in.
    QStringList names;
    for (const Schema::Table *table : tables)
        names << Engine::name(db, table->name);
    {
        // Another counter's long transaction must not keep the restore waiting without end.
        if (!ServerConnection::setLockWait(db, true, &message)) {
            *error = QStringLiteral("La restauration a échoué : ") + message + undone;
            return false;
        }
        QSqlQuery lock(db);
        if (!exec(lock, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))), &message)) {
            const bool busy = ServerConnection::isLockTimeout(lock.lastError());
            *error = QStringLiteral("La restauration a échoué : ")
                + (busy ? QStringLiteral("les tables sont en cours d'utilisation à un autre poste, réessayez dans un moment.") : message)
                + undone;
            return false;
        }
    }
    const auto rowsDone = [&progress](qint64 rows) { progress.notifyAdvanced(rows); };
    for (const Schema::Table *table : tables) {
        if (!loadTable(db, *table, QDir(folder).filePath(table->fileName), rowsDone, &message)) {
            *error = QStringLiteral("La restauration a échoué : ") + message + undone;
            return false;
        }
    }
    if (!db.commit()) {
        *error = QStringLiteral("La restauration a échoué : ") + db.lastError().text() + undone;
        return false;
    }
    rollBack.dismiss();
    progress.notifyEnd();
    return true;
}

} // namespace ServerTables
