/*
 * Two shortcuts that add text items to a band at millimetre positions and return the added item,
 * so a caller can still adjust it. captionValue puts the value right after the caption, and only
 * the value receives the name.
 */
#include "layouthelpers.h"

namespace Reports
{

Item &captionValue(Band *band, double x, double y, double captionWidth, double valueWidth,
                   const QString &caption, const QString &value, const QString &name, const Font &valueFont,
                   double height)
{
    band->text(QRectF(x, y, captionWidth, height), caption, Font{10}, Qt::AlignRight | Qt::AlignVCenter);
    return band->text(QRectF(x + captionWidth, y, valueWidth, height), value, valueFont,
                      Qt::AlignLeft | Qt::AlignVCenter, name);
}

Item &heading(Band *band, double x, double y, double width, const QString &caption, const Font &font)
{
    return band->text(QRectF(x, y, width, 6), caption, font, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace Reports
