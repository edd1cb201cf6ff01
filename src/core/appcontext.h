#pragma once

#include <QString>

// Where the program keeps its files, fixed once in main() from the executable's
// directory (tests build one on a temporary directory). Every directory ends with "/".
struct AppContext {
    QString exeDir;

    QString dataDir() const { return exeDir + QStringLiteral("D1000/"); }
    QString pictureDir() const { return exeDir + QStringLiteral("BMP/"); }
    QString tempDir() const { return exeDir + QStringLiteral("Temp/"); }
    // The binary company-parameters record.
    QString paramsFilePath() const { return exeDir + QStringLiteral("KALVIS.INI"); }
    // Window positions and the planning column width.
    QString formPlacementFile() const { return dataDir() + QStringLiteral("KALVIS.INI"); }
    // Settings shared by every user of the installation (welcome picture, password hash, company name).
    QString settingsFile() const { return exeDir + QStringLiteral("kalvis-settings.ini"); }

    static AppContext forDirectory(const QString &directory);
};

const AppContext &appContext();
void setAppContext(const AppContext &context);
