#pragma once

#include "document.h"

namespace Reports
{

// A caption right-aligned in captionWidth, then its value (bold unless told) after it.
Item &captionValue(Band *band, double x, double y, double captionWidth, double valueWidth,
                   const QString &caption, const QString &value, const QString &name,
                   const Font &valueFont = Font{10, true}, double height = 6);
// A caption written as a heading (left-aligned).
Item &heading(Band *band, double x, double y, double width, const QString &caption, const Font &font);

} // namespace Reports
