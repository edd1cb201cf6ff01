/*
 * Opens PostgreSQL connections to the agency server and tests a set of settings. checkServer first
 * checks that the settings are complete and then opens a scoped ServerConnection. A failed open
 * becomes a ServerCheck through classifyConnectionError. Otherwise it compares the program's
 * tables with the ordinary tables of the current schema. The static helpers work on a connection
 * that is already open: session tuning for a counter, a limit on lock waits, and recognising a
 * statement that hit that limit.
 */
#include "serverconnection.h"

#include "serverschema.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
QAtomicInt connectionCounter;
}

ServerConnection::ServerConnection(const ServerSettings &settings, const QString &password)
    : m_name(QStringLiteral("kalvis_server_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    configure(db, settings, password);
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

ServerConnection::~ServerConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ServerConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QStringList ServerConnection::applyCounterSettings(const QSqlDatabase &db)
{
    // A counter's statements read a few thousand rows by index: starting parallel workers
    // costs more than they save, and an agency's tables sit in the server's memory, where an
    // index read costs about what a sequential one does. Compiling a statement to machine code
    // costs tens of milliseconds, more than a report's statement runs.
    QStringList refused;
    // Each setting runs as its own statement, so a refusal of one does not stop the others.
    // Refusals are collected, and the call itself never fails.
    for (const QString &setting :
         {QStringLiteral("SET max_parallel_workers_per_gather = 0"),
          QStringLiteral("SET random_page_cost = 1.1"), QStringLiteral("SET jit = off")}) {
        QSqlQuery set(db);
        if (!set.exec(setting))
            refused << set.lastError().text();
    }
    return refused;
}

bool ServerConnection::setLockWait(const QSqlDatabase &db, bool transactionOnly, QString *error, int seconds)
{
    QSqlQuery set(db);
    // With transactionOnly, the SET LOCAL form lasts only until the current transaction ends.
    // Otherwise the setting holds for the session until clearLockWait. With the default of 15
    // seconds inside a transaction, the statement reads SET LOCAL lock_timeout = '15s'.
    if (set.exec(QStringLiteral("SET %1lock_timeout = '%2s'")
                     .arg(transactionOnly ? QStringLiteral("LOCAL ") : QString())
                     .arg(seconds)))
        return true;
    *error = set.lastError().text();
    return false;
}

bool ServerConnection::clearLockWait(const QSqlDatabase &db)
{
    QSqlQuery reset(db);
    return reset.exec(QStringLiteral("RESET lock_timeout"));
}

bool ServerConnection::isLockTimeout(const QSqlError &error)
{
    // 55P03 is PostgreSQL's SQLSTATE for lock_not_available, which the server raises when
    // lock_timeout expires before the lock is granted.
    return error.nativeErrorCode() == QLatin1String("55P03");
}

void ServerConnection::configure(QSqlDatabase &db, const ServerSettings &settings, const QString &password)
{
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    // An empty password is not written, so a handle reconfigured on an existing connection keeps
    // the password it already had.
    if (!password.isEmpty())
        db.setPassword(password);
    db.setConnectOptions(DataSource::connectOptions(settings));
}

ServerCheck classifyConnectionError(const QString &message)
{
    // Matching is done on lower-cased text, and the French phrase catches a server whose messages
    // are localised. The first test that matches wins, so a message that mentions a password is
    // always counted as WrongPassword.
    const QString m = message.toLower();
    if (m.contains(QLatin1String("password")) || m.contains(QLatin1String("mot de passe")))
        return ServerCheck::WrongPassword;
    // Before the unreachable cases: libpq's message also says "connection to server".
    if (m.contains(QLatin1String("does not support ssl")))
        return ServerCheck::NoEncryption;
    // Both words are required, so a "does not exist" message about something other than a database
    // falls through to the later tests.
    if (m.contains(QLatin1String("does not exist")) && m.contains(QLatin1String("database")))
        return ServerCheck::MissingDatabase;
    if (m.contains(QLatin1String("could not connect")) || m.contains(QLatin1String("connection refused")) ||
        m.contains(QLatin1String("could not translate host name")) || m.contains(QLatin1String("timeout")) ||
        m.contains(QLatin1String("no such file or directory")) ||
        m.contains(QLatin1String("network is unreachable")) ||
        m.contains(QLatin1String("no route to host")) || m.contains(QLatin1String("connection to server")))
        return ServerCheck::Unreachable;
    return ServerCheck::OtherError;
}

ServerCheckResult checkServer(const ServerSettings &settings, const QString &password)
{
    ServerCheckResult result;
    if (!settings.isComplete()) {
        result.outcome = ServerCheck::Incomplete;
        result.message = QStringLiteral("Indiquez le serveur, la base et l'utilisateur.");
        return result;
    }
    ServerConnection connection(settings, password);
    if (!connection.isOpen()) {
        result.outcome = classifyConnectionError(connection.errorText());
        switch (result.outcome) {
        case ServerCheck::WrongPassword:
            result.message =
                QStringLiteral("Le serveur refuse l'utilisateur %1 : mot de passe incorrect ou absent.")
                    .arg(settings.user);
            break;
        case ServerCheck::MissingDatabase:
            result.message = QStringLiteral("La base %1 n'existe pas sur le serveur %2.")
                                 .arg(settings.database, settings.host);
            break;
        case ServerCheck::Unreachable:
            result.message =
                QStringLiteral("Le serveur %1 (port %2) ne répond pas : vérifiez son adresse, le port "
                               "et le réseau.")
                    .arg(settings.host)
                    .arg(settings.port);
            break;
        case ServerCheck::NoEncryption:
            result.message =
                QStringLiteral("Le serveur %1 (port %2) refuse les connexions chiffrées : activez TLS sur le "
                               "serveur ou passez la connexion (SSL) à « prefer ».")
                    .arg(settings.host)
                    .arg(settings.port);
            break;
        default:
            result.message = QStringLiteral("Connexion au serveur impossible : ") + connection.errorText();
            break;
        }
        return result;
    }
    const QSqlDatabase db = connection.database();
    // all and any are filled only when both queries below succeed. On a failure the outcome keeps
    // its OtherError default.
    bool all = false;
    bool any = false;
    QString error;
    QSqlQuery q(db);
    if (!ServerSchema::hasEveryTable(db, &all, &error) ||
        !q.exec(
            QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = current_schema() AND c.relkind = 'r'")) ||
        !q.next()) {
        // hasEveryTable's own message comes first. When that call succeeded, the failure came from
        // the count query, and its error is shown instead.
        result.message = QStringLiteral("Connexion au serveur impossible : ") +
                         (error.isEmpty() ? q.lastError().text() : error);
        return result;
    }
    // Only ordinary tables (relkind 'r') in the current schema are counted, so a schema holding
    // only views or sequences still counts as empty.
    any = q.value(0).toInt() > 0;
    // all is tested first. A database with every program table plus extra ones is Ready. One with
    // only some of the program's tables has any set and becomes ForeignDatabase.
    if (all) {
        result.outcome = ServerCheck::Ready;
        result.message = QStringLiteral("Connexion réussie : la base %1 est prête.").arg(settings.database);
    } else if (!any) {
        result.outcome = ServerCheck::EmptyDatabase;
        result.message =
            QStringLiteral("Connexion réussie : la base %1 est vide ; ses tables seront créées au "
                           "démarrage sur le serveur.")
                .arg(settings.database);
    } else {
        result.outcome = ServerCheck::ForeignDatabase;
        result.message =
            QStringLiteral("La base %1 n'est pas une base de ce programme : elle contient d'autres tables.")
                .arg(settings.database);
    }
    return result;
}
