#pragma once

#include <QString>

struct zip_error;

// French texts for the archive library's and the engine's errors, their own message kept in brackets.
namespace ArchiveErrors
{
QString zipText(const zip_error *error);
// The system's reason for a failed file operation (errno), in French where it matters.
QString systemText(int code);
QString zipCodeText(int zipCode);
QString sqliteText(int resultCode, const QString &engineMessage);
} // namespace ArchiveErrors
