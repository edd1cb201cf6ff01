/*
 * Paints a Document onto any QPainter target, converting millimetres to device pixels at dpi /
 * 25.4. On top of that it provides the preview image, the printed page sequence and PDF output.
 * paintPage is the only drawing routine. pageImage paints on a white image, paintPages drives a
 * paged device page by page, and writePdf sets up a QPdfWriter with the document's paper and no
 * margins, then sends every page through paintPages.
 */
#include "renderer.h"

#include "textlayout.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace Reports
{

namespace
{

QPen penOf(double widthMm, double scale)
{
    QPen pen(Qt::black);
    // A pen is never thinner than one device pixel. For example, 0.25 mm at 96 dpi is about 0.94
    // px and is drawn as 1 px.
    pen.setWidthF(qMax(1.0, widthMm * scale));
    return pen;
}

} // namespace

void paintPage(QPainter *painter, const Document &doc, int pageIndex, const QPointF &origin, double dpi)
{
    // An index outside the document paints nothing.
    if (pageIndex < 0 || pageIndex >= doc.pages.size())
        return;
    // k is pixels per millimetre, for example 300 / 25.4 ≈ 11.81.
    const double k = dpi / 25.4;
    const auto map = [&](const QRectF &r) {
        return QRectF(origin.x() + r.x() * k, origin.y() + r.y() * k, r.width() * k, r.height() * k);
    };
    // The save and restore pair keeps this page's pen, brush and render hints from leaking into
    // the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (const Item &item : doc.pages.at(pageIndex).items) {
        const QRectF r = map(item.rect);
        switch (item.kind) {
        case Item::Kind::Text:
            drawTextItem(painter, item, r, k);
            break;
        case Item::Kind::Line:
            painter->setPen(penOf(item.pen, k));
            painter->drawLine(r.topLeft(), r.bottomRight());
            break;
        case Item::Kind::DoubleRule:
            painter->setPen(penOf(item.pen, k));
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            break;
        case Item::Kind::Box:
            // The shadow is painted first and offset 1.2 mm down and to the right. The box's fill
            // then covers all of it except that strip, and a shadowed box with no fill is filled
            // white for this reason.
            if (item.shadow)
                painter->fillRect(r.translated(1.2 * k, 1.2 * k), Qt::black);
            if (item.fill.isValid() || item.shadow)
                painter->fillRect(r, item.fill.isValid() ? item.fill : QColor(Qt::white));
            if (item.frame) {
                painter->setPen(penOf(item.pen, k));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(r);
            }
            break;
        case Item::Kind::Image:
            if (!item.image.isNull())
                painter->drawImage(r, item.image);
            break;
        }
    }
    painter->restore();
}

QImage pageImage(const Document &doc, int pageIndex, double dpi)
{
    const QSizeF mm = doc.size();
    // The size is rounded and kept at least 1 px. For example, 210 mm at 96 dpi gives 793.7, which
    // rounds to 794.
    const QSize px(qMax(1, qRound(mm.width() * dpi / 25.4)), qMax(1, qRound(mm.height() * dpi / 25.4)));
    QImage image(px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(&painter, doc, pageIndex, QPointF(0, 0), dpi);
    return image;
}

QList<int> printSequence(int pageCount, int fromPage, int toPage, int copies)
{
    QList<int> pages;
    // A reversed range or copies ≤ 0 gives an empty list. For example, 3 pages, 2..5 twice gives
    // 2, 3, 2, 3.
    const int first = qMax(1, fromPage);
    const int last = qMin(pageCount, toPage);
    for (int c = 0; c < copies; ++c)
        for (int p = first; p <= last; ++p)
            pages << p;
    return pages;
}

bool paintPages(QPagedPaintDevice *device, const Document &doc, const QList<int> &pages)
{
    // An empty sequence succeeds without opening a painter on the device.
    if (pages.isEmpty())
        return true;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Pages are placed on the paper itself: the device's own margins are ignored.
    const QRect full = device->pageLayout().fullRectPixels(device->logicalDpiX());
    const QRect paint = device->pageLayout().paintRectPixels(device->logicalDpiX());
    // The paint rectangle is shifted by the device's margins, so this negative offset moves
    // drawing back to the paper's edge. With no margins it is (0, 0).
    const QPointF origin(full.x() - paint.x(), full.y() - paint.y());
    bool first = true;
    for (int page : pages) {
        // Every page after the first starts with newPage, and a failed newPage stops the run with
        // false.
        if (!first && !device->newPage())
            return false;
        first = false;
        // The sequence is 1-based, while paintPage takes a 0-based index.
        paintPage(&painter, doc, page - 1, origin, device->logicalDpiX());
    }
    return painter.end();
}

bool writePdf(const Document &doc, const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("KALVIS"));
    // A5 maps to A5 and any other paper to A4. Zero margins make the paint rect equal the full
    // rect.
    writer.setPageLayout(QPageLayout(QPageSize(doc.paper == Paper::A5 ? QPageSize::A5 : QPageSize::A4),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QList<int> all;
    for (int p = 1; p <= doc.pageCount(); ++p)
        all << p;
    if (!paintPages(&writer, doc, all)) {
        if (error)
            *error = QStringLiteral("Impossible d'écrire le fichier %1.").arg(path);
        return false;
    }
    return true;
}

} // namespace Reports
