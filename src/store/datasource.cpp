/*
 * Reads and writes the [Serveur] section of an INI settings file. The settings and password of the
 * current run live in function-local statics, created on first use and shared by every caller.
 * read never fails: a missing or malformed key leaves the ServerSettings default. write turns the
 * flags back into the words read accepts, so a written file reads back the same, and the
 * connection options are derived from the settings alone.
 */
#include "datasource.h"

#include <QSettings>

namespace DataSource
{

namespace
{

// Process-wide: use replaces these settings, while current and isServer read them.
ServerSettings &currentSettings()
{
    static ServerSettings settings;
    return settings;
}

QString &currentPassword()
{
    static QString password;
    return password;
}

} // namespace

ServerSettings read(const QString &settingsFile)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Serveur"));
    ServerSettings s;
    // Only serveur, compared trimmed and case-blind, selects the server, so " Serveur " counts and
    // any other word means the local files.
    s.useServer = ini.value(QStringLiteral("Source"))
                      .toString()
                      .trimmed()
                      .compare(QLatin1String("serveur"), Qt::CaseInsensitive) == 0;
    s.host = ini.value(QStringLiteral("Hote")).toString().trimmed();
    bool ok = false;
    // A port that is not a number, or lies outside 1..65535, keeps the default 5432.
    const int port = ini.value(QStringLiteral("Port")).toString().trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        s.port = port;
    s.database = ini.value(QStringLiteral("Base")).toString().trimmed();
    s.user = ini.value(QStringLiteral("Utilisateur")).toString().trimmed();
    const QString ssl = ini.value(QStringLiteral("SSL")).toString().trimmed().toLower();
    // Only require is kept; anything else, empty included, becomes prefer.
    s.sslMode = ssl == QLatin1String("require") ? ssl : QStringLiteral("prefer");
    s.autoBackup = ini.value(QStringLiteral("SauvegardeAuto"))
                       .toString()
                       .trimmed()
                       .compare(QLatin1String("oui"), Qt::CaseInsensitive) == 0;
    return s;
}

bool write(const QString &settingsFile, const ServerSettings &settings)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Serveur"));
    ini.setValue(QStringLiteral("Source"),
                 settings.useServer ? QStringLiteral("serveur") : QStringLiteral("fichiers"));
    ini.setValue(QStringLiteral("Hote"), settings.host);
    ini.setValue(QStringLiteral("Port"), settings.port);
    ini.setValue(QStringLiteral("Base"), settings.database);
    ini.setValue(QStringLiteral("Utilisateur"), settings.user);
    ini.setValue(QStringLiteral("SSL"), settings.sslMode == QLatin1String("require")
                                            ? QStringLiteral("require")
                                            : QStringLiteral("prefer"));
    ini.setValue(QStringLiteral("SauvegardeAuto"),
                 settings.autoBackup ? QStringLiteral("oui") : QStringLiteral("non"));
    ini.endGroup();
    // sync writes to the file now, so status can report a write failure to the caller.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void use(const ServerSettings &settings)
{
    currentSettings() = settings;
}

const ServerSettings &current()
{
    return currentSettings();
}

bool isServer()
{
    return currentSettings().useServer;
}

bool offersExitBackup(const ServerSettings &settings)
{
    return !settings.useServer || settings.autoBackup;
}

void setPassword(const QString &password)
{
    currentPassword() = password;
}

QString password()
{
    return currentPassword();
}

QString description(const ServerSettings &settings)
{
    if (!settings.useServer)
        return QStringLiteral("Fichiers locaux");
    return QStringLiteral("Serveur %1, base %2").arg(settings.host, settings.database);
}

QString connectOptions(const ServerSettings &settings)
{
    // Normalised as read does it: only require survives, and anything else becomes prefer.
    const QString ssl =
        settings.sslMode == QLatin1String("require") ? QStringLiteral("require") : QStringLiteral("prefer");
    return QStringLiteral("sslmode=%1;connect_timeout=10;application_name=kalvis").arg(ssl);
}

} // namespace DataSource
