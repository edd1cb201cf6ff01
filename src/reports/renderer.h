#pragma once

#include "document.h"

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace Reports
{

// Paints one page into target (device pixels) at dpi device pixels per inch.
void paintPage(QPainter *painter, const Document &doc, int pageIndex, const QPointF &origin, double dpi);

// The page as a white picture at that resolution (the preview's page view).
QImage pageImage(const Document &doc, int pageIndex, double dpi);

// Pages (1-based) sent to a device for a range and a copy count, collated: 2..3 twice gives
// 2, 3, 2, 3. The range is clamped to the document; an empty range gives nothing.
QList<int> printSequence(int pageCount, int fromPage, int toPage, int copies);

// Paints that sequence on a paged device (printer or PDF writer) whose page size is set.
bool paintPages(QPagedPaintDevice *device, const Document &doc, const QList<int> &pages);

// The whole document as a PDF file; false with the reason when it cannot be written.
bool writePdf(const Document &doc, const QString &path, QString *error);

} // namespace Reports
