#pragma once

#include <QString>

// Where the tables live: the local table files (the default) or the agency's PostgreSQL
// server. Chosen once per installation in the settings section [Serveur], which an
// administrator copies from counter to counter; the password never goes there.
struct ServerSettings {
    bool useServer = false; // Source=serveur
    QString host;           // Hote: a name, an address, or a Unix socket folder
    int port = 5432;
    QString database;                           // Base
    QString user;                               // Utilisateur
    QString sslMode = QStringLiteral("prefer"); // SSL: prefer or require
    // SauvegardeAuto=oui: this counter makes the backup at exit. On the server one counter
    // does it for all; on the local files every counter does, as always.
    bool autoBackup = false;

    // Whether the server fields are complete enough to try a connection.
    bool isComplete() const { return !host.isEmpty() && !database.isEmpty() && !user.isEmpty(); }
};

namespace DataSource
{

// The section [Serveur] of an installation settings file; defaults for missing keys.
ServerSettings read(const QString &settingsFile);
// Writes the section (never a password); false when the file cannot be written.
bool write(const QString &settingsFile, const ServerSettings &settings);

// The source of this run, used by RentDb::open and the structure check.
void use(const ServerSettings &settings);
const ServerSettings &current();
bool isServer();

// Whether this run offers the backup at exit: always on the local files, on the server only
// on the counter whose settings say so.
bool offersExitBackup(const ServerSettings &settings);

// The password of this run, kept in memory only. Empty leaves libpq to its own means
// (~/.pgpass, the service file, PGPASSWORD).
void setPassword(const QString &password);
QString password();

// The source as the status line names it.
QString description(const ServerSettings &settings);

// libpq options of a connection: TLS as the settings say, a bounded wait for the server.
QString connectOptions(const ServerSettings &settings);

} // namespace DataSource
