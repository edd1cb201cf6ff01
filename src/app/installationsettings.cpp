/*
 * Reads and writes single keys of the installation's INI file. Each call opens a new QSettings on
 * the stored path, so the object keeps no values between calls. The typed getters and setters pass
 * fixed section/key names to the two private helpers and replace a missing or unusable value with
 * a default.
 */
#include "installationsettings.h"

#include <QSettings>

InstallationSettings::InstallationSettings(const QString &filePath) : m_filePath(filePath) {}

QString InstallationSettings::value(const QString &key) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    return settings.value(key).toString();
}

bool InstallationSettings::setValue(const QString &key, const QString &value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    // False when sync could not write the file, so a caller can report a settings file that is
    // read-only or locked.
    return settings.status() == QSettings::NoError;
}

QString InstallationSettings::welcomePicture() const
{
    return value(QStringLiteral("Image/MAINPIC"));
}

bool InstallationSettings::setWelcomePicture(const QString &fileName)
{
    return setValue(QStringLiteral("Image/MAINPIC"), fileName);
}

QString InstallationSettings::companyName() const
{
    const QString name = value(QStringLiteral("Agence/Nom"));
    // A missing key and an empty name both give the program's name, so only companyNameIsSet can
    // tell them apart from a stored name.
    return name.isEmpty() ? QStringLiteral("KALVIS") : name;
}

bool InstallationSettings::companyNameIsSet() const
{
    return !value(QStringLiteral("Agence/Nom")).isEmpty();
}

QString InstallationSettings::passwordHash() const
{
    return value(QStringLiteral("Securite/MotDePasse"));
}

bool InstallationSettings::setPasswordHash(const QString &hash)
{
    return setValue(QStringLiteral("Securite/MotDePasse"), hash);
}

int InstallationSettings::lockMinutes() const
{
    bool ok = false;
    const int minutes = value(QStringLiteral("Securite/VerrouillageMinutes")).toInt(&ok);
    // Text that is not a number, or a negative number, gives 15: "abc" and "-3" give 15, while "0"
    // stays 0.
    return ok && minutes >= 0 ? minutes : 15;
}

bool InstallationSettings::setLockMinutes(int minutes)
{
    return setValue(QStringLiteral("Securite/VerrouillageMinutes"), QString::number(minutes));
}
