#pragma once

#include <QString>

// Moves a file out of the way without destroying it: to the desktop trash when it works and
// lands where a trash belongs, otherwise renamed beside itself to a dated ".bak" name.
// *where receives the file's new path.
bool moveToTrash(const QString &path, QString *where, QString *error);

// Puts a copy of the file (a second name when the disk allows it) where moveToTrash would
// put the file itself, leaving the file in place.
bool copyToTrash(const QString &path, QString *where, QString *error);
