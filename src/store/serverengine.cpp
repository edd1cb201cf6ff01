#include "serverengine.h"

#include "boundquery.h"
#include "core/sqlvalues.h"
#include "datasource.h"
#include "rentdb.h"
#include "rowviews.h"
#include "serverconnection.h"
#include "serverrentalseconds.h"
#include "serverschema.h"
#include "servertablecopy.h"
#include "structurecheck.h"
#include "transaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

namespace
{

// The server's result read from libpq's buffer: Qt's driver makes a QVariant of every value
// (hundreds of thousands of them for a long history). Integers, texts, ISO dates and whole-second
// times are taken from the text as it came; any other value goes through the driver as before.
class ServerRow : public RowView
{
public:
    ServerRow(QSqlQuery &q, const PGresult *result) : m_q(q), m_result(result) {}
    void setRow(int row) { m_row = row; }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    qint64 integer(int column) const override
    {
        if (isIntegerType(column) && !isNull(column)) {
            const char *t = PQgetvalue(m_result, m_row, column);
            const int length = PQgetlength(m_result, m_row, column);
            const bool negative = length > 0 && t[0] == '-';
            qint64 n = 0;
            int i = negative ? 1 : 0;
            for (; i < length && i < 19 && t[i] >= '0' && t[i] <= '9'; ++i)
                n = n * 10 + (t[i] - '0');
            if (i == length && length > (negative ? 1 : 0))
                return negative ? -n : n;
        }
        return value(column).toLongLong();
    }
    QString text(int column) const override
    {
        if (isNull(column))
            return QString();
        // An ISO date and a whole-second time are sent as the files hold them.
        const Oid type = PQftype(m_result, column);
        const int length = PQgetlength(m_result, m_row, column);
        if (isTextType(column) || (type == DateType && length == 10) || (type == TimeType && length == 8))
            return QString::fromUtf8(PQgetvalue(m_result, m_row, column), length);
        return SqlValues::toText(value(column));
    }
    QByteArrayView utf8(int column) const override
    {
        if (isTextType(column))
            return isNull(column) ? QByteArrayView()
                                  : QByteArrayView(PQgetvalue(m_result, m_row, column),
                                                   PQgetlength(m_result, m_row, column));
        m_bytes = text(column).toUtf8();
        return m_bytes;
    }
    QDate date(int column) const override
    {
        // Exactly ten characters: a date before Christ or after 9999 has more.
        QDate date;
        if (PQftype(m_result, column) == DateType && !isNull(column) &&
            PQgetlength(m_result, m_row, column) == 10 && RowViews::readStoredDate(bytes(column), &date))
            return date;
        return SqlValues::toDate(value(column));
    }
    QTime time(int column) const override
    {
        QTime time;
        if (PQftype(m_result, column) == TimeType && !isNull(column) &&
            PQgetlength(m_result, m_row, column) == 8 && RowViews::readStoredTime(bytes(column), &time))
            return time;
        return SqlValues::toTime(value(column));
    }

private:
    // The server's fixed type numbers (pg_type).
    static constexpr Oid Int8Type = 20, Int2Type = 21, Int4Type = 23, TextType = 25, CharType = 1042,
                         VarcharType = 1043, DateType = 1082, TimeType = 1083;

    const unsigned char *bytes(int column) const
    {
        return reinterpret_cast<const unsigned char *>(PQgetvalue(m_result, m_row, column));
    }
    bool isIntegerType(int column) const
    {
        const Oid type = PQftype(m_result, column);
        return type == Int8Type || type == Int4Type || type == Int2Type;
    }
    bool isTextType(int column) const
    {
        const Oid type = PQftype(m_result, column);
        return type == VarcharType || type == TextType || type == CharType;
    }
    QVariant value(int column) const
    {
        if (m_q.at() != m_row)
            m_q.seek(m_row);
        return m_q.value(column);
    }

    QSqlQuery &m_q;
    const PGresult *m_result;
    int m_row = 0;
    mutable QByteArray m_bytes;
};

const PGresult *serverResult(const QSqlQuery &q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The driver registers the handle under libpq's struct name.
    if (qstrcmp(handle.typeName(), "pg_result*") != 0 && qstrcmp(handle.typeName(), "PGresult*") != 0)
        return nullptr;
    return *static_cast<PGresult *const *>(handle.constData());
}

// What the server's own checks leave to us: every table answers, and no key is held twice
// (a damaged index could have let one through).
QStringList tableFailures(const ServerEngine &engine, const QSqlDatabase &db)
{
    QStringList failures;
    for (const Schema::Table &table : Schema::tables()) {
        QStringList keys;
        for (const Schema::Index &index : table.indexes)
            if (index.primary)
                for (int field : index.keyFields)
                    keys << engine.name(table.fields.at(field - 1).name);
        if (keys.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral(
                        "SELECT count(*) FROM (SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1) twice")
                        .arg(engine.name(table.name), keys.join(QStringLiteral(", ")))) ||
            !q.next()) {
            failures << table.name + QStringLiteral(" : ") + q.lastError().text();
            continue;
        }
        const qint64 twice = q.value(0).toLongLong();
        if (twice > 0)
            failures << QStringLiteral("La table %1 a %2 clé(s) en double : restaurez-la à partir d'une "
                                       "sauvegarde avec « Restaurer ».")
                            .arg(table.name)
                            .arg(twice);
    }
    return failures;
}

} // namespace

const ServerEngine &ServerEngine::instance()
{
    static const ServerEngine engine;
    return engine;
}

QString ServerEngine::name(const QString &identifier) const
{
    // Unquoted names fold to lower case; a name the server reserves ("User") is quoted in its
    // folded spelling.
    if (identifier.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('"') + identifier.toLower() + QLatin1Char('"');
    return identifier;
}

QString ServerEngine::direction(bool descending) const
{
    // NULLs come last ascending here, first on the files: told to sort as the files do.
    return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST");
}

QString ServerEngine::unindexed(const QString &column) const
{
    // No unary plus on dates here, and the planner works from its statistics.
    return column;
}

QString ServerEngine::sameValue() const
{
    return QStringLiteral(" IS NOT DISTINCT FROM ");
}

QString ServerEngine::daysBetween(const QString &first, const QString &last) const
{
    return QStringLiteral("(%2 - %1)").arg(first, last);
}

QString ServerEngine::planFence() const
{
    return QStringLiteral(" OFFSET 0");
}

QString ServerEngine::rowVersion() const
{
    // The system column of the transaction that wrote the row: no column of ours is added.
    return QStringLiteral("xmin::text");
}

QString ServerEngine::keepRow() const
{
    return QStringLiteral(" FOR KEY SHARE");
}

bool ServerEngine::lockUntilCommit(const QSqlDatabase &db, LockClass lockClass, const QString &key,
                                   QString *error) const
{
    // A fixed hash of the key (FNV-1a), the same at every counter.
    quint32 hash = 2166136261u;
    for (const char c : key.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:CLASS, :KEY)"));
    q.bindValue(QStringLiteral(":CLASS"), qint32(lockClass));
    q.bindValue(QStringLiteral(":KEY"), qint32(hash));
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

namespace
{

PGconn *connectionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Kept on the driver while a reopening fails: the connection is closed then, and still lost.
const char *const StillLostProperty = "kalvisConnectionLost";
// The channels listened to before the loss, for the reopening that succeeds.
const char *const ChannelsProperty = "kalvisChannels";

QString reopenFailure(const QString &message)
{
    switch (classifyConnectionError(message)) {
    case ServerCheck::Unreachable:
        return QStringLiteral("le serveur ne répond pas.");
    case ServerCheck::WrongPassword:
        return QStringLiteral("le serveur refuse l'utilisateur ou son mot de passe.");
    case ServerCheck::MissingDatabase:
        return QStringLiteral("la base n'existe plus sur le serveur.");
    default:
        return QStringLiteral("le serveur refuse la connexion.");
    }
}

} // namespace

bool ServerEngine::insideTransaction(const QSqlDatabase &db) const
{
    // libpq follows the transaction state from the server's answers; a statement to ask it
    // would leave an error in the server's log each time the answer is no.
    PGconn *connection = connectionOf(db);
    if (!connection)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(connection);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool ServerEngine::connectionLost(const QSqlDatabase &db) const
{
    if (db.driver() && db.driver()->property(StillLostProperty).toBool())
        return true;
    PGconn *connection = connectionOf(db);
    if (!connection)
        return false;
    // A server that ends a session says so and closes the socket; libpq learns it only when
    // it reads. Reading what waits there, without blocking, lets an idle connection tell: one
    // read takes the farewell message, the next one meets the closed socket.
    for (int read = 0;
         read < 2 && PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE;
         ++read)
        PQconsumeInput(connection);
    return PQstatus(connection) == CONNECTION_BAD;
}

bool ServerEngine::reopen(const QSqlDatabase &connection, QString *cause) const
{
    QSqlDatabase db = connection;
    QSqlDriver *driver = db.driver();
    if (!driver) {
        *cause = QStringLiteral("la connexion n'existe plus.");
        return false;
    }
    if (!driver->property(StillLostProperty).toBool())
        driver->setProperty(ChannelsProperty, driver->subscribedToNotifications());
    // "RentDB" follows this run's settings and password; another connection keeps its own.
    if (db.connectionName() == RentDb::ConnectionName)
        ServerConnection::configure(db, DataSource::current(), DataSource::password());
    db.close();
    if (!db.open()) {
        *cause = reopenFailure(db.lastError().text());
        db.close();
        driver->setProperty(StillLostProperty, true);
        return false;
    }
    driver->setProperty(StillLostProperty, QVariant());
    ServerConnection::applyCounterSettings(db);
    const QStringList channels = driver->property(ChannelsProperty).toStringList();
    driver->setProperty(ChannelsProperty, QVariant());
    for (const QString &channel : channels)
        if (!driver->subscribedToNotifications().contains(channel))
            driver->subscribeToNotification(channel);
    return true;
}

bool ServerEngine::hasUnseenWriters() const
{
    return true;
}

bool ServerEngine::sendsWholeResults() const
{
    return true;
}

bool ServerEngine::prefersRangePasses() const
{
    return true;
}

bool ServerEngine::hasColumns(const QSqlDatabase &, const QString &, const QStringList &) const
{
    // Every start brings the server's tables to their description.
    return true;
}

bool ServerEngine::readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
                            const std::function<void(const RowView &)> &visit, QString *error) const
{
    // A report's read is a unit of work of its own.
    if (!UnitOfWork::keepConnection(db, error))
        return false;
    QSqlQuery q(db);
    // Buffered: the driver reads a forward-only result one row per message.
    q.setForwardOnly(false);
    if (!execBound(q, sql, bindings, error)) {
        *error = UnitOfWork::failureText(db, *error);
        return false;
    }
    if (const PGresult *result = serverResult(q)) {
        ServerRow row(q, result);
        const int rows = PQntuples(result);
        for (int i = 0; i < rows; ++i) {
            row.setRow(i);
            visit(row);
        }
        return true;
    }
    RowViews::visitQuery(q, visit);
    return true;
}

bool ServerEngine::takesPassword() const
{
    return true;
}

Storage::Reach ServerEngine::reach(const QString &password, QString *message) const
{
    const ServerCheckResult check = checkServer(DataSource::current(), password);
    *message = check.message;
    switch (check.outcome) {
    case ServerCheck::Ready:
    case ServerCheck::EmptyDatabase: // its tables are created by prepareOpening
        return Reach::Ready;
    case ServerCheck::WrongPassword:
        return Reach::WantsPassword;
    default:
        return Reach::Refused;
    }
}

QStringList ServerEngine::prepareOpening(const QString &dataDir) const
{
    // Tables created in an empty database, as on an empty D1000, and brought to their
    // description before the counter's connection opens.
    return checkStructure(dataDir).failures;
}

bool ServerEngine::tablesAreFiles() const
{
    return false;
}

bool ServerEngine::parametersInDatabase() const
{
    return true;
}

QStringList ServerEngine::checkAndRebuild(const QString &, QString *busyTable) const
{
    // All on one connection of the calling thread.
    ServerConnection server(DataSource::current(), DataSource::password());
    if (!server.isOpen())
        return {QStringLiteral("Serveur de l'agence : ") + server.errorText()};
    const QSqlDatabase db = server.database();
    QStringList failures;
    QString message;
    // Another counter's transaction must not keep the maintenance waiting without end.
    if (!ServerConnection::setLockWait(db, false, &message))
        return {QStringLiteral("Serveur de l'agence : ") + message};
    if (!ServerSchema::ensureCollation(db, &message))
        failures << message;
    for (const Schema::Table &table : Schema::tables()) {
        message.clear();
        ServerSchema::Outcome outcome;
        if (ServerSchema::bringToDescription(db, table, &outcome, &message))
            continue;
        if (outcome == ServerSchema::Outcome::Busy) {
            *busyTable = table.name;
            return failures;
        }
        failures << table.name + QStringLiteral(" : ") + message;
    }
    failures += tableFailures(*this, db);
    for (const Schema::Table &table : Schema::tables()) {
        QSqlQuery reindex(db);
        if (reindex.exec(QStringLiteral("REINDEX TABLE %1").arg(name(table.name))))
            continue;
        if (ServerConnection::isLockTimeout(reindex.lastError())) {
            *busyTable = table.name;
            return failures;
        }
        failures << table.name + QStringLiteral(" : ") + reindex.lastError().text();
    }
    return failures;
}

std::unique_ptr<TableSnapshot> ServerEngine::openSnapshot(QString *error) const
{
    return ServerTableCopy::openSnapshot(error);
}

std::unique_ptr<TableReplacement> ServerEngine::openReplacement(const QVector<const Schema::Table *> &tables,
                                                                bool *busy, QString *error) const
{
    return ServerTableCopy::openReplacement(tables, busy, error);
}

bool ServerEngine::sumRentalSeconds(const QSqlDatabase &db, int longestDays, qint64 from, qint64 to,
                                    const QVector<std::pair<qint64, qint64>> &windows, RentalSeconds *out,
                                    bool *summed, QString *error) const
{
    // Sending every contract costs more here than the server's sums.
    *summed = true;
    return sumServerRentalSeconds(db, longestDays, from, to, windows, out, error);
}
