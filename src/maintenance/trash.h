#pragma once

#include <QString>

// Moves a file out of the way without destroying it: to the desktop trash when it works and
// lands where a trash belongs, otherwise renamed beside itself to a dated ".bak" name.
// *where receives the file's new path.
bool moveToTrash(const QString &path, QString *where, QString *error);
