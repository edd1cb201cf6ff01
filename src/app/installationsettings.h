#pragma once

#include <QString>

// Settings shared by every user of the installation, kept in one INI file in the
// program directory: welcome picture, password hash, company name, the counter's lock delay.
class InstallationSettings
{
public:
    explicit InstallationSettings(const QString &filePath);

    QString welcomePicture() const;
    bool setWelcomePicture(const QString &fileName);

    QString companyName() const;
    // Whether the file names the agency (companyName otherwise gives the program's name).
    bool companyNameIsSet() const;

    QString passwordHash() const;
    bool setPasswordHash(const QString &hash);

    // Minutes without a key or a click before the counter locks itself, while a user works;
    // 0 never. 15 when the file does not say.
    int lockMinutes() const;
    bool setLockMinutes(int minutes);

private:
    QString value(const QString &key) const;
    bool setValue(const QString &key, const QString &value);

    QString m_filePath;
};
