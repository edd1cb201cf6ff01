#pragma once

#include "document.h"

#include <QFont>
#include <QSizeF>

class QPainter;
class QTextLayout;

// One way of laying a text item out, shared by the renderer and the layouts that measure,
// so a text measured to fit its box is the text that prints.
namespace Reports
{

// Text is laid out at this scale whatever the device, so lines break at the same place on
// the preview, the printer and the PDF.
constexpr double TextUnitsPerMm = 50;

// A face that covers Latin and Arabic (DejaVu Sans).
QFont printFont(const Font &font, bool rightToLeft = false);

// The space the item's text takes, in millimetres: its widest line and the height of its
// lines (wrapped in the box's width when the item wraps).
QSizeF textSize(const Item &item);

// The height a wrapped text takes in that width, in millimetres.
double wrappedHeight(const QString &text, const Font &font, double width);

// Whether the text's lines stay inside the item's box.
bool textFits(const Item &item);

// Lowers the item's type size until its text fits its box, down to minPoints.
void shrinkToFit(Item *item, double minPoints = 4);

// Paints the item's text in rect (device coordinates) at k device units per millimetre.
void drawTextItem(QPainter *painter, const Item &item, const QRectF &rect, double k);

} // namespace Reports
