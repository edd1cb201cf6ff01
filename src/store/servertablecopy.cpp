/*
 * Copies whole tables between the agency server and the values the table files hold, in both
 * directions. A Snapshot reads every table inside one repeatable-read, read-only transaction, so
 * all tables come from the same moment; rows stream through a cursor and are converted by
 * toFileValue. A Replacement takes an exclusive lock on all target tables in one transaction.
 * Then, for each table, startTable, a run of appendRow calls and finishTable are called,
 * optionally followed by replaceParameters, and then commit. Destroying either object after begin
 * without a successful commit rolls everything back. openSnapshot and openReplacement build the
 * object and begin it, returning null on failure.
 */
#include "servertablecopy.h"

#include "core/sqlvalues.h"
#include "datasource.h"
#include "parametertable.h"
#include "serverconnection.h"
#include "serverengine.h"

#include <QSqlError>
#include <QSqlQuery>

#include <climits>
#include <optional>

namespace ServerTableCopy
{

namespace
{

// Rows per INSERT: one round trip carries many rows.
constexpr int BatchRows = 200;
// Rows per FETCH from the export cursor, which bounds how many rows the driver holds at once.
constexpr int FetchRows = 5000;

// A server value in the form the table files store it.
QVariant toFileValue(int type, const QVariant &value)
{
    // A NULL of any type becomes a null string variant. Dates and times are rewritten through
    // SqlValues, money stays 64-bit, and logical, short and long values become int.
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
    // Whole numbers in integer form, or as text after trimming, are taken. A double is taken only
    // when truncation keeps its value: 12.0 gives 12 and true, while 12.5 truncates to 12, which
    // differs from 12.5, so it gives false. Text such as "4.2" fails to parse.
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
    // Null or empty text gives a NULL date. Otherwise the parsed date written back by
    // SqlValues::fromDate must equal the first ten characters of the original text. A value that
    // parses but would be stored differently is therefore refused.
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
        // Times are checked only for validity, with no round trip.
        const QTime time = SqlValues::toTime(value);
        *result = time;
        return time.isValid();
    }
    case Schema::MoneyType:
    case Schema::Logical:
    case Schema::Short:
    case Schema::Long: {
        // The ranges are those of the server columns: SMALLINT for logical and short, INTEGER for
        // long. A short of 40000 is refused. Money is stored as BIGINT, so any qint64 fits.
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

QString connectionFailure(const ServerConnection &server)
{
    return QStringLiteral("impossible de joindre le serveur de l'agence (") + server.errorText().trimmed() +
           QLatin1Char(')');
}

// Table and column names both take the engine's spelling, the same one the rest of the storage
// code uses.
QString tableName(const QString &name)
{
    return ServerEngine::instance().name(name);
}

// Owns its own connection, opened from the current data source and password on construction. begin
// must succeed before any read. Because the transaction is read-only, the rollback in the
// destructor only ends it.
class Snapshot : public TableSnapshot
{
public:
    Snapshot() : m_server(DataSource::current(), DataSource::password()) {}
    ~Snapshot() override
    {
        if (m_begun)
            m_server.database().rollback();
    }

    bool begin(QString *error)
    {
        if (!m_server.isOpen()) {
            *error = connectionFailure(m_server);
            return false;
        }
        QSqlDatabase db = m_server.database();
        // SET TRANSACTION must be the first statement of the transaction, so it follows
        // transaction() directly. REPEATABLE READ makes every later count and read see the same
        // snapshot.
        if (!db.transaction()) {
            *error = QStringLiteral("serveur de l'agence : ") + db.lastError().text();
            return false;
        }
        // Set before the SET statement, so a failure there still ends the transaction in the
        // destructor.
        m_begun = true;
        QSqlQuery q(db);
        QString message;
        if (!exec(q, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"), &message)) {
            *error = QStringLiteral("serveur de l'agence : ") + message;
            return false;
        }
        return true;
    }

    // Returns -1 on failure, so a count of zero is told apart from an error.
    qint64 rowCount(const Schema::Table &table, QString *error) override
    {
        QSqlQuery q(m_server.database());
        if (!exec(q, QStringLiteral("SELECT count(*) FROM %1").arg(tableName(table.name)), error) ||
            !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    // Values follow the order of storedColumns. One list is cleared and refilled for every row, so
    // visit must copy anything it keeps. A false from visit stops the read and returns false.
    bool readRows(const Schema::Table &table,
                  const std::function<bool(const QVariantList &, QString *)> &visit, QString *error) override
    {
        const QSqlDatabase db = m_server.database();
        const QVector<StoredColumn> columns = storedColumns(table);
        QStringList names;
        for (const StoredColumn &column : columns)
            names << tableName(column.name);
        // Read through a cursor a slice at a time: the driver would otherwise hold the whole
        // result of the largest table in memory.
        QSqlQuery cursor(db);
        if (!exec(cursor,
                  QStringLiteral("DECLARE kalvis_export NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                      .arg(names.join(QLatin1Char(',')), tableName(table.name)),
                  error))
            return false;
        QVariantList values;
        for (;;) {
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            if (!exec(rows, QStringLiteral("FETCH FORWARD %1 FROM kalvis_export").arg(FetchRows), error))
                return false;
            int fetched = 0;
            while (rows.next()) {
                ++fetched;
                values.clear();
                for (int i = 0; i < columns.size(); ++i)
                    values << toFileValue(columns.at(i).type, rows.value(i));
                if (!visit(values, error))
                    return false;
            }
            // The loop ends on the first FETCH that returns nothing. For example, 12000 rows take
            // fetches of 5000, 5000, 2000 and then 0, four in all.
            if (fetched == 0)
                break;
        }
        return exec(cursor, QStringLiteral("CLOSE kalvis_export"), error);
    }

    bool readParameters(QMap<QString, QString> *values, QString *error) override
    {
        // A database made before the parameters moved to the server may still lack their table.
        const QSqlDatabase db = m_server.database();
        QSqlQuery q(db);
        // to_regclass gives NULL rather than an error when the table is absent, so the check needs
        // no error handling of its own.
        if (!exec(q, QStringLiteral("SELECT to_regclass('fparam') IS NOT NULL"), error) || !q.next())
            return false;
        if (!q.value(0).toBool()) {
            values->clear();
            return true;
        }
        return ParameterTable::read(db, values, error);
    }

private:
    ServerConnection m_server;
    bool m_begun = false;
};

// All tables are replaced in the one transaction that begin opens. Deletions and inserts become
// visible to other counters only at commit, and any failure before it restores the old rows on
// rollback.
class Replacement : public TableReplacement
{
public:
    Replacement() : m_server(DataSource::current(), DataSource::password()) {}
    ~Replacement() override
    {
        if (m_begun)
            m_server.database().rollback();
    }

    bool begin(const QVector<const Schema::Table *> &tables, bool *busy, QString *error)
    {
        if (!m_server.isOpen()) {
            *error = connectionFailure(m_server);
            return false;
        }
        QSqlDatabase db = m_server.database();
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        m_begun = true;
        QStringList names;
        for (const Schema::Table *table : tables)
            names << tableName(table->name);
        // Another counter's long transaction must not keep the restore waiting without end.
        if (!ServerConnection::setLockWait(db, true, error))
            return false;
        QSqlQuery lock(db);
        // All tables are locked in one statement, so the lock is taken on all of them or none.
        // EXCLUSIVE mode stops other writers while still letting plain reads through. *busy tells
        // a lock timeout apart from other failures.
        if (!exec(lock,
                  QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))),
                  error)) {
            *busy = ServerConnection::isLockTimeout(lock.lastError());
            return false;
        }
        return true;
    }

    // Resets the per-table state left by the previous table. The old rows are deleted inside the
    // transaction, under the lock taken in begin.
    bool startTable(const Schema::Table &table, const QVector<StoredColumn> &columns,
                    const std::function<void(qint64 rows)> &rowsWritten, QString *error) override
    {
        const QSqlDatabase db = m_server.database();
        m_tableName = table.name;
        m_fileName = table.fileName;
        m_columns = columns;
        m_rowsWritten = rowsWritten;
        m_values.clear();
        m_batched = 0;
        QStringList names;
        for (const StoredColumn &column : columns)
            names << tableName(column.name);
        QString message;
        QSqlQuery clear(db);
        if (!exec(clear, QStringLiteral("DELETE FROM %1").arg(tableName(table.name)), &message)) {
            *error = table.name + QStringLiteral(" : ") + message;
            return false;
        }
        // One placeholder group per row. For three columns this is "(?,?,?)", and the full batch
        // repeats it BatchRows times, separated by commas.
        m_rowMarks = QLatin1Char('(') +
                     QStringList(int(columns.size()), QStringLiteral("?")).join(QLatin1Char(',')) +
                     QLatin1Char(')');
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                     .arg(tableName(table.name), names.join(QLatin1Char(',')));
        // Prepared once per table and reused for every full batch; emplace replaces the previous
        // table's statement.
        m_fullBatch.emplace(db);
        if (!m_fullBatch->prepare(m_head + QStringList(BatchRows, m_rowMarks).join(QLatin1Char(',')))) {
            *error = table.name + QStringLiteral(" : ") + m_fullBatch->lastError().text();
            return false;
        }
        m_values.reserve(BatchRows * columns.size());
        return true;
    }

    // Each value is converted in column order and queued. The row that brings the count to
    // BatchRows flushes the batch: after 199 rows the next call makes 200, the comparison fails,
    // and finishTable runs.
    bool appendRow(const QVariantList &values, qint64 rowNumber, QString *error) override
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            QVariant converted;
            if (!toServerValue(m_columns.at(i).type, values.at(i), &converted)) {
                *error = QStringLiteral("%1 : la valeur « %2 » de la colonne %3 (ligne %4) ne peut pas être "
                                        "reprise telle quelle")
                             .arg(m_fileName, values.at(i).toString(), m_columns.at(i).name)
                             .arg(rowNumber);
                return false;
            }
            m_values << converted;
        }
        return ++m_batched < BatchRows || finishTable(error);
    }

    // With nothing queued it does nothing. A full batch uses the statement prepared in startTable;
    // a shorter tail prepares a one-off statement with exactly that many rows. For example, 450
    // rows go as 200, 200 and then 50. Positional binding puts column c of queued row r at index r
    // × columns + c. Each flush reports its row count to the rowsWritten callback.
    bool finishTable(QString *error) override
    {
        if (m_batched == 0)
            return true;
        QSqlQuery partial(m_server.database());
        QSqlQuery &insert = m_batched == BatchRows ? *m_fullBatch : partial;
        if (m_batched != BatchRows &&
            !partial.prepare(m_head + QStringList(m_batched, m_rowMarks).join(QLatin1Char(',')))) {
            *error = m_tableName + QStringLiteral(" : ") + partial.lastError().text();
            return false;
        }
        for (int i = 0; i < m_values.size(); ++i)
            insert.bindValue(i, m_values.at(i));
        if (!insert.exec()) {
            *error = m_tableName + QStringLiteral(" : ") + insert.lastError().text();
            return false;
        }
        if (m_rowsWritten)
            m_rowsWritten(m_batched);
        m_values.clear();
        m_batched = 0;
        return true;
    }

    // The parameter table is created if needed before it is written. Either failure is reported
    // with the table's name in front.
    bool replaceParameters(const QMap<QString, QString> &values, QString *error) override
    {
        const QSqlDatabase db = m_server.database();
        if (!ParameterTable::ensure(db, error) || !ParameterTable::write(db, values, true, error)) {
            *error = ParameterTable::TableName + QStringLiteral(" : ") + *error;
            return false;
        }
        return true;
    }

    // The prepared batch is released before committing. m_begun is cleared only after a successful
    // commit, so a failed commit is still rolled back by the destructor.
    bool commit(QString *error) override
    {
        m_fullBatch.reset();
        QSqlDatabase db = m_server.database();
        if (!db.commit()) {
            *error = db.lastError().text();
            return false;
        }
        m_begun = false;
        return true;
    }

private:
    ServerConnection m_server;
    bool m_begun = false;
    QString m_tableName;
    QString m_fileName;
    QVector<StoredColumn> m_columns;
    std::function<void(qint64)> m_rowsWritten;
    QString m_head;
    QString m_rowMarks;
    std::optional<QSqlQuery> m_fullBatch;
    QVariantList m_values;
    int m_batched = 0;
};

} // namespace

// On failure the half-begun object is destroyed here, which rolls back any transaction it opened.
std::unique_ptr<TableSnapshot> openSnapshot(QString *error)
{
    auto snapshot = std::make_unique<Snapshot>();
    if (!snapshot->begin(error))
        return nullptr;
    return snapshot;
}

// *busy is cleared first, so it is true only when begin hit a lock timeout on the tables.
std::unique_ptr<TableReplacement> openReplacement(const QVector<const Schema::Table *> &tables, bool *busy,
                                                  QString *error)
{
    *busy = false;
    auto replacement = std::make_unique<Replacement>();
    if (!replacement->begin(tables, busy, error))
        return nullptr;
    return replacement;
}

} // namespace ServerTableCopy
