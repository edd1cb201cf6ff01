#pragma once

#include "datasource.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// A connection of its own to the agency server, removed from Qt's registry when it goes out
// of scope: the structure check before "RentDB" opens, the connection test, a transfer, a
// second counter in the tests.
class ServerConnection
{
public:
    ServerConnection(const ServerSettings &settings, const QString &password);
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    QSqlDatabase database() const;

    // Sets up a QPSQL connection from the settings (not opened).
    static void configure(QSqlDatabase &db, const ServerSettings &settings, const QString &password);
    // The session settings of a counter's open connection; the server's messages of those it
    // refused.
    static QStringList applyCounterSettings(const QSqlDatabase &db);

    // How long maintenance and the structure check wait for a table another counter holds
    // (its transaction, a save under way), then give up with a message saying so.
    static constexpr int LockWaitSeconds = 15;
    static bool setLockWait(const QSqlDatabase &db, bool transactionOnly, QString *error,
                            int seconds = LockWaitSeconds);
    static bool clearLockWait(const QSqlDatabase &db);
    // Whether a statement failed on that wait.
    static bool isLockTimeout(const QSqlError &error);

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

// What a connection test found, each failure with its French message.
enum class ServerCheck {
    Ready,
    EmptyDatabase,
    Unreachable,
    NoEncryption,
    WrongPassword,
    MissingDatabase,
    ForeignDatabase,
    Incomplete,
    OtherError
};
struct ServerCheckResult {
    ServerCheck outcome = ServerCheck::OtherError;
    QString message;
};
// Connects with the settings and looks at the database: every table of the program (ready),
// none at all (the program creates them at its start), or something else.
ServerCheckResult checkServer(const ServerSettings &settings, const QString &password);
// The kind of failure behind the server's message of a failed connection.
ServerCheck classifyConnectionError(const QString &message);
