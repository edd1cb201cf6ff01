#pragma once

#include <QRect>
#include <QString>

// Window positions in the window-position INI file (one section per window: TOP, LEFT,
// WIDTH, HEIGHT) and the few other integers kept there. Missing or garbled values keep
// the caller's current ones.
namespace FormPlacement
{

QRect load(const QString &iniPath, const QString &section, const QRect &current, bool fixedSize);
void save(const QString &iniPath, const QString &section, const QRect &geometry);

int readInt(const QString &iniPath, const QString &section, const QString &key, int defaultValue);
void writeInt(const QString &iniPath, const QString &section, const QString &key, int value);

} // namespace FormPlacement
