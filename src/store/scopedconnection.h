#pragma once

#include <QSqlDatabase>
#include <QString>

// A private SQLite connection on one file, removed from Qt's registry when it goes out of scope.
// Used where a table file is worked on by itself (structure check, snapshots, restore checks).
class ScopedConnection
{
public:
    // readOnly opens without creating the file.
    explicit ScopedConnection(const QString &filePath, bool readOnly = false);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    QSqlDatabase database() const;

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};
