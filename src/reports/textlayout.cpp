/*
 * Measures and paints text items with one QTextLayout routine. Text is always laid out at
 * TextUnitsPerMm units per millimetre and converted to millimetres or device units only at the
 * edges. textSize, wrappedHeight, textFits and shrinkToFit measure. drawTextItem paints the same
 * layout, scaled to the device.
 */
#include "textlayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

namespace Reports
{

QFont printFont(const Font &f, bool rightToLeft)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Without hinting, glyph advances are not snapped to a device grid, so widths stay the same at
    // every scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Pixel size in text units: 10 points are 10 × 25.4 / 72 ≈ 3.53 mm, and times 50 that gives
    // 176. The floor of 1 keeps tiny sizes valid.
    font.setPixelSize(qMax(1, qRound(f.points * 25.4 / 72.0 * TextUnitsPerMm)));
    font.setBold(f.bold);
    // Arabic has no slanted face; the upright one carries its letters.
    font.setItalic(f.italic && !rightToLeft);
    font.setUnderline(f.underline);
    return font;
}

namespace
{

// Lays the text out in the layout's own units; returns its size in those units.
QSizeF layOut(QTextLayout *layout, const QString &text, const Font &f, Qt::Alignment align, bool wrap,
              double width)
{
    const bool rtl = text.isRightToLeft();
    QString shown = text;
    // QTextLayout breaks lines at QChar::LineSeparator, not at '\n'.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = printFont(f, rtl);
    layout->setText(shown);
    layout->setFont(font);
    // The box keeps its place on the form whatever the writing direction.
    QTextOption option(Qt::Alignment(align & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    const double leading = QFontMetricsF(font).leading();
    double height = 0, widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // Leading goes between lines only, never above the first.
        if (line.lineNumber() > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    return {widest, height};
}

} // namespace

QSizeF textSize(const Item &item)
{
    // Without a QGuiApplication no font can be laid out, so the size is empty, as it is for an
    // empty text.
    if (item.text.isEmpty() || !qGuiApp)
        return {};
    QTextLayout layout;
    const QSizeF s =
        layOut(&layout, item.text, item.font, item.align, item.wrap, item.rect.width() * TextUnitsPerMm);
    return s / TextUnitsPerMm;
}

double wrappedHeight(const QString &text, const Font &font, double width)
{
    Item item;
    item.text = text;
    item.font = font;
    item.wrap = true;
    // Only the width matters; the height of a wrapping item's box is not used in the layout.
    item.rect = QRectF(0, 0, width, 0);
    return textSize(item).height();
}

bool textFits(const Item &item)
{
    const QSizeF s = textSize(item);
    // 0.01 mm absorbs rounding from the unit conversion.
    const double tolerance = 0.01;
    return s.width() <= item.rect.width() + tolerance && s.height() <= item.rect.height() + tolerance;
}

void shrinkToFit(Item *item, double minPoints)
{
    // Steps of 0.25 point that never go below minPoints. Starting at 4.1 with a minimum of 4, the
    // next step would be 3.85, so nothing changes. The text may still overflow at the minimum.
    while (item->font.points - 0.25 >= minPoints && !textFits(*item))
        item->font.points -= 0.25;
}

void drawTextItem(QPainter *painter, const Item &item, const QRectF &rect, double k)
{
    if (item.text.isEmpty())
        return;
    const double boxW = item.rect.width() * TextUnitsPerMm;
    const double boxH = item.rect.height() * TextUnitsPerMm;
    QTextLayout layout;
    const QSizeF s = layOut(&layout, item.text, item.font, item.align, item.wrap, boxW);
    double top = 0;
    // Vertical alignment is applied here, because the layout takes only the horizontal flags. A
    // text taller than its box gets a negative top and, when centred, overflows both edges.
    if (item.align & Qt::AlignVCenter)
        top = (boxH - s.height()) / 2;
    else if (item.align & Qt::AlignBottom)
        top = boxH - s.height();
    painter->save();
    painter->translate(rect.topLeft());
    // Maps text units to device units: at k = 12 device units per mm the scale is 0.24.
    painter->scale(k / TextUnitsPerMm, k / TextUnitsPerMm);
    painter->setPen(Qt::black);
    layout.draw(painter, QPointF(0, top));
    painter->restore();
}

} // namespace Reports
