#pragma once

#include <QString>

// Forces written data to the disk before a rename makes it the file of record.
namespace FileSync
{
bool syncFile(const QString &path);
bool syncDirectory(const QString &path);
} // namespace FileSync
