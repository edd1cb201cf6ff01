/*
 * Copies every table of the local table files into a server database inside one transaction. run
 * checks the server, counts the rows of each file (noting absent files), opens a connection,
 * creates or updates the tables, locks them all and confirms they hold no rows. It then has a
 * Copier read each file through a read-only FileReader and push its rows in multi-row INSERT
 * batches, reporting progress against the grand total. Indexes are built after the rows and the
 * parameters table is written before the commit; a failure rolls back and clears the Result.
 * summary turns a Result into the user's text.
 */
#include "servertransfer.h"

#include "parametertable.h"
#include "schema.h"
#include "serverconnection.h"
#include "serverschema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ServerTransfer
{

namespace
{

// Numbers the FileReader connections so each gets a name of its own; the atomic add keeps two
// threads from taking the same number.
QAtomicInt readerCounter;

// Past a few thousand values per statement the server gains nothing and the statement text
// only grows.
constexpr int ValuesPerBatch = 12000;
// The rows in one INSERT are the smaller of this cap and ValuesPerBatch divided by the column
// count, and never fewer than one.
constexpr int MaxRowsPerBatch = 1000;

// One read-only connection to one table file, removed with it: the files stay as they were.
class FileReader
{
public:
    // A failed open is kept in m_error rather than reported at once, so callers must test error()
    // before using db().
    explicit FileReader(const QString &path)
        : m_name(QStringLiteral("kalvis_transfer_%1").arg(readerCounter.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open())
            m_error = db.lastError().text();
    }
    // The handle lives in an inner scope so that it is destroyed before removeDatabase; Qt warns
    // when a connection is removed while a handle to it still exists.
    ~FileReader()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    QString error() const { return m_error; }
    // Passing false returns the named connection without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
};

// One column of the server INSERT. localIndex is its position in the SELECT list read from the
// file, or -1 when the file lacks it; a missing added column is then filled with empty text, a
// missing field with NULL.
struct ServerColumn {
    QString name; // as the server spells it
    int type = 0; // Schema type; 0 for an added column
    int localIndex = -1;
    bool added = false;
};

// Server-side name of a descriptor name: folded, "user" quoted.
QString ident(const QString &name)
{
    // Names are folded to lower case, and "user", a reserved word in SQL, is quoted: "Client"
    // gives client, "User" gives "user" in quotes.
    const QString lower = name.toLower();
    return lower == QLatin1String("user") ? QStringLiteral("\"user\"") : lower;
}

// The value as the server column takes it: the text the file holds for dates and times, the
// integer for numbers, a blank date or time (never written by the program) as NULL.
QVariant serverValue(const QVariant &value, const ServerColumn &column)
{
    // A NULL stays NULL whatever the column type, before any conversion.
    if (value.isNull())
        return QVariant();
    switch (column.type) {
    case Schema::Alpha: {
        // A null string would be bound as NULL: an empty text stays empty.
        const QString text = value.toString();
        return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    case Schema::Date:
    case Schema::Time: {
        // Trimmed first, so a value made only of spaces becomes NULL like an empty one.
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        // Numbers and every other type are bound as read from the file.
        return value;
    }
}

// One INSERT with a tuple of positional placeholders per row: 3 columns and 2 rows give VALUES
// (?,?,?),(?,?,?). The placeholders are filled row after row, in the column order copy appends
// values.
QString insertStatement(const Schema::Table &table, const QVector<ServerColumn> &columns, int rows)
{
    QStringList names;
    for (const ServerColumn &c : columns)
        names << c.name;
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    one += QLatin1Char(')');
    QStringList tuples;
    tuples.reserve(rows);
    for (int r = 0; r < rows; ++r)
        tuples << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(ident(table.name), names.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')));
}

// A table of the descriptor with the path of its file; rows stays 0 when the file is absent.
struct LocalTable {
    const Schema::Table *table = nullptr;
    QString path;
    qint64 rows = 0;
};

// One Copier serves all the tables of a transfer, so m_done keeps counting across copy calls and
// progress is reported against the grand total.
class Copier
{
public:
    Copier(QSqlDatabase server, const Progress &progress, qint64 total)
        : m_server(server), m_progress(progress), m_total(total)
    {
    }

    qint64 done() const { return m_done; }

    // Reads the file's columns in descriptor order with a forward-only query, buffers the values
    // row by row and sends a full batch each time perBatch rows are waiting; the leftover rows go
    // in a final statement sized to them.
    bool copy(const LocalTable &local, QString *error)
    {
        FileReader reader(local.path);
        if (!reader.error().isEmpty()) {
            *error = local.table->fileName + QStringLiteral(" : ") + reader.error();
            return false;
        }
        QVector<ServerColumn> columns;
        QStringList localNames;
        if (!readColumns(reader.db(), *local.table, &columns, &localNames, error))
            return false;
        QSqlQuery read(reader.db());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT %1 FROM \"%2\"")
                           .arg(localNames.join(QLatin1Char(',')), local.table->name))) {
            *error = local.table->fileName + QStringLiteral(" : ") + read.lastError().text();
            return false;
        }
        // With 20 columns, 12000 / 20 gives 600 rows per batch; with 5 columns, 2400 is capped at
        // 1000.
        const int perBatch = qMax(1, qMin(MaxRowsPerBatch, ValuesPerBatch / int(columns.size())));
        QSqlQuery fullBatch(m_server);
        bool prepared = false;
        QVariantList values;
        values.reserve(perBatch * columns.size());
        int pending = 0;
        // Full batches all have perBatch tuples, so fullBatch is prepared once and reused; the
        // partial last batch prepares a statement of its own sized to pending.
        const auto flush = [&](bool full) {
            QSqlQuery partial(m_server);
            QSqlQuery &q = full ? fullBatch : partial;
            if (!full || !prepared) {
                if (!q.prepare(insertStatement(*local.table, columns, pending))) {
                    *error = local.table->name + QStringLiteral(" : ") + q.lastError().text();
                    return false;
                }
                prepared = prepared || full;
            }
            // Value i fills placeholder i, that is row i / columns, column i % columns.
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            if (!q.exec()) {
                *error = local.table->name + QStringLiteral(" : ") + q.lastError().text();
                return false;
            }
            // Counted only once the statement has run, so progress never includes a failed batch.
            m_done += pending;
            if (m_progress)
                m_progress(m_done, m_total);
            values.clear();
            pending = 0;
            return true;
        };
        while (read.next()) {
            for (const ServerColumn &c : std::as_const(columns)) {
                // A column the file lacks gets empty text when it is an added column, NULL
                // otherwise.
                if (c.localIndex >= 0)
                    values << serverValue(read.value(c.localIndex), c);
                else
                    values << (c.added ? QVariant(QStringLiteral("")) : QVariant());
            }
            if (++pending == perBatch && !flush(true))
                return false;
        }
        // next() also returns false on a read error, so the error is checked to tell it from the
        // end of the rows.
        if (read.lastError().isValid()) {
            *error = local.table->fileName + QStringLiteral(" : ") + read.lastError().text();
            return false;
        }
        // An empty table, or one whose rows filled whole batches, needs no last statement.
        return pending == 0 || flush(false);
    }

private:
    // The server's columns in the descriptor's order, each with the file's column (an older
    // file may lack an added column: the rows get an empty text, as the structure check gives).
    static bool readColumns(const QSqlDatabase &file, const Schema::Table &table,
                            QVector<ServerColumn> *columns, QStringList *localNames, QString *error)
    {
        QStringList present;
        QSqlQuery info(file);
        // table_info gives one row per column with its name in column 1; a table absent from the
        // file gives no rows, hence the test below.
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name))) {
            *error = table.fileName + QStringLiteral(" : ") + info.lastError().text();
            return false;
        }
        while (info.next())
            present << info.value(1).toString();
        if (present.isEmpty()) {
            *error = table.fileName +
                     QStringLiteral(" : la table %1 est introuvable dans le fichier.").arg(table.name);
            return false;
        }
        // Matches the file's column case-insensitively and keeps the file's spelling, quoted, for
        // the SELECT. With fields Code and Nom and a file holding only nom, Code gets -1 and Nom
        // gets 0 with the select list holding only the quoted nom.
        const auto add = [&](const QString &name, int type, bool added) {
            ServerColumn c{ident(name), type, -1, added};
            for (const QString &p : std::as_const(present)) {
                if (p.compare(name, Qt::CaseInsensitive) == 0) {
                    c.localIndex = int(localNames->size());
                    *localNames << QLatin1Char('"') + p + QLatin1Char('"');
                    break;
                }
            }
            columns->append(c);
        };
        for (const Schema::Field &f : table.fields)
            add(f.name, f.type, false);
        for (const Schema::AddedColumn &a : table.addedColumns)
            add(a.name, 0, true);
        return true;
    }

    QSqlDatabase m_server;
    Progress m_progress;
    qint64 m_total = 0;
    qint64 m_done = 0;
};

// Runs one statement; on failure only the driver's text is given, callers add the table name or
// prefix.
bool exec(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Appends one LocalTable for each descriptor table, absent files included with 0 rows, so run
// walks the same list in the same order. Any file that cannot be opened or counted stops the
// transfer before the server is touched.
bool countLocalRows(const QString &dataDir, QVector<LocalTable> *tables, qint64 *total, Result *result,
                    QString *error)
{
    const QDir dir(dataDir);
    *total = 0;
    for (const Schema::Table &table : Schema::tables()) {
        LocalTable local;
        local.table = &table;
        local.path = dir.filePath(table.fileName);
        if (!QFileInfo::exists(local.path)) {
            result->missingFiles << table.fileName;
            tables->append(local);
            continue;
        }
        FileReader reader(local.path);
        QSqlQuery q(reader.db());
        // The count runs only when the file opened, and the message then reports whichever of the
        // two failed.
        if (!reader.error().isEmpty() ||
            !q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table.name)) || !q.next()) {
            *error = table.fileName + QStringLiteral(" : ") +
                     (reader.error().isEmpty() ? q.lastError().text() : reader.error());
            return false;
        }
        local.rows = q.value(0).toLongLong();
        *total += local.rows;
        tables->append(local);
    }
    return true;
}

} // namespace

bool run(const QString &dataDir, const ServerSettings &settings, const QString &password,
         const Progress &progress, Result *result, QString *error, const QMap<QString, QString> &parameters)
{
    *result = Result();
    // Prefixed to every failure after the server check, whose own message is given as it stands.
    const QString failed = QStringLiteral("Le transfert a échoué ; rien n'a été copié sur le serveur.\n");

    const ServerCheckResult check = checkServer(settings, password);
    // Only a database of this program (Ready) or an empty one goes on.
    if (check.outcome != ServerCheck::Ready && check.outcome != ServerCheck::EmptyDatabase) {
        *error = check.message;
        return false;
    }
    QVector<LocalTable> tables;
    qint64 total = 0;
    if (!countLocalRows(dataDir, &tables, &total, result, error)) {
        *error = failed + *error;
        return false;
    }
    // Reports 0 of the total before any row is sent.
    if (progress)
        progress(0, total);

    ServerConnection connection(settings, password);
    if (!connection.isOpen()) {
        *error = failed + connection.errorText();
        return false;
    }
    QSqlDatabase db = connection.database();
    // A database of this program gets what a start would add before the rows come.
    if (check.outcome == ServerCheck::Ready) {
        // Runs before the transaction below is opened.
        for (const Schema::Table &table : Schema::tables()) {
            ServerSchema::Outcome outcome;
            QString message;
            if (!ServerSchema::bringToDescription(db, table, &outcome, &message)) {
                *error = failed + table.name + QStringLiteral(" : ") + message;
                return false;
            }
        }
    }
    if (!db.transaction()) {
        *error = failed + db.lastError().text();
        return false;
    }
    // Rolls back, prefixes the reason and resets the Result so no partial counts are reported.
    const auto abandon = [&](const QString &why) {
        db.rollback();
        *error = failed + why;
        *result = Result();
        return false;
    };

    QStringList indexStatements;
    QString message;
    if (check.outcome == ServerCheck::EmptyDatabase) {
        if (!ServerSchema::ensureCollation(db, &message))
            return abandon(message);
        // Indexes after the rows: building one is quicker than keeping it up row by row.
        for (const Schema::Table &table : Schema::tables()) {
            const QStringList statements = ServerSchema::createTableStatements(table);
            // The first statement creates the table; the others, its indexes, are kept for after
            // the rows.
            if (!exec(db, statements.first(), &message))
                return abandon(table.name + QStringLiteral(" : ") + message);
            indexStatements << statements.mid(1);
        }
    }
    // No counter writes while the rows come, and none wrote before the check below.
    QStringList names;
    for (const Schema::Table &table : Schema::tables())
        names << ident(table.name);
    // All tables are locked before holdsData is checked, so no row can appear between the check
    // and the copy.
    if (!exec(db, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))),
              &message))
        return abandon(message);
    bool hasData = false;
    if (!ServerSchema::holdsData(db, &hasData, &message))
        return abandon(message);
    if (hasData) {
        // Refused without the failure prefix; the message names the server database.
        db.rollback();
        *result = Result();
        *error = QStringLiteral(
                     "La base %1 du serveur contient déjà des données : le transfert ne se fait que vers "
                     "une base vide. Rien n'a été copié.")
                     .arg(settings.database);
        return false;
    }

    Copier copier(db, progress, total);
    for (const LocalTable &local : std::as_const(tables)) {
        // Absent files are skipped, their tables left empty, and result->tables counts only the
        // tables copied.
        if (result->missingFiles.contains(local.table->fileName))
            continue;
        if (!copier.copy(local, &message))
            return abandon(message);
        ++result->tables;
    }
    result->rows = copier.done();
    for (const QString &sql : std::as_const(indexStatements))
        if (!exec(db, sql, &message))
            return abandon(message);
    // The parameters table is made sure of even when no parameter is given; writing happens only
    // when some are.
    if (!ParameterTable::ensure(db, &message) ||
        (!parameters.isEmpty() && !ParameterTable::write(db, parameters, false, &message)))
        return abandon(ParameterTable::TableName + QStringLiteral(" : ") + message);
    // A failed commit is rolled back like any other failure; the ANALYZE statements after it run
    // only once the rows are committed, and their failures are ignored.
    if (!db.commit())
        return abandon(db.lastError().text());
    // Fresh statistics, or the first queries plan as if the tables were empty.
    for (const QString &name : std::as_const(names))
        exec(db, QStringLiteral("ANALYZE %1").arg(name), &message);
    return true;
}

QString summary(const Result &result)
{
    // Rows are written with French digit grouping, the table count as a plain number.
    QString text = QStringLiteral("Transfert terminé : %1 ligne(s) de %2 table(s) copiée(s) sur le serveur.")
                       .arg(QLocale(QLocale::French).toString(result.rows))
                       .arg(result.tables);
    // Absent files go on a line of their own after the count.
    if (!result.missingFiles.isEmpty())
        text += QStringLiteral("\nFichiers absents (tables laissées vides) : ") +
                result.missingFiles.join(QStringLiteral(", "));
    return text;
}

} // namespace ServerTransfer
