/*
 * Reads and writes window geometry in an INI file through QSettings, one group per window with
 * TOP, LEFT, WIDTH and HEIGHT keys. load starts from the window's current rect and replaces only
 * what the file holds as valid integers, and a fixed-size window keeps its size.
 */
#include "formplacement.h"

#include <QSettings>

namespace FormPlacement
{

int readInt(const QString &iniPath, const QString &section, const QString &key, int defaultValue)
{
    // Each call opens its own QSettings on the file, so load opens it up to four times.
    QSettings settings(iniPath, QSettings::IniFormat);
    bool ok = false;
    // The value is trimmed before conversion, so " 120" reads as 120; a missing or non-numeric
    // entry gives defaultValue.
    const int value = settings.value(section + QLatin1Char('/') + key).toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void writeInt(const QString &iniPath, const QString &section, const QString &key, int value)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.setValue(section + QLatin1Char('/') + key, value);
}

QRect load(const QString &iniPath, const QString &section, const QRect &current, bool fixedSize)
{
    QRect r = current;
    r.moveTo(readInt(iniPath, section, QStringLiteral("LEFT"), current.left()),
             readInt(iniPath, section, QStringLiteral("TOP"), current.top()));
    if (!fixedSize) {
        const int width = readInt(iniPath, section, QStringLiteral("WIDTH"), current.width());
        const int height = readInt(iniPath, section, QStringLiteral("HEIGHT"), current.height());
        // A zero or negative saved size is ignored, and the window keeps its current size.
        if (width > 0 && height > 0)
            r.setSize(QSize(width, height));
    }
    return r;
}

void save(const QString &iniPath, const QString &section, const QRect &geometry)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(QStringLiteral("TOP"), geometry.top());
    settings.setValue(QStringLiteral("LEFT"), geometry.left());
    settings.setValue(QStringLiteral("WIDTH"), geometry.width());
    settings.setValue(QStringLiteral("HEIGHT"), geometry.height());
    settings.endGroup();
}

} // namespace FormPlacement
