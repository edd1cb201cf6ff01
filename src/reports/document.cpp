/*
 * Builds paginated report documents from bands of positioned items. A Band collects texts, lines,
 * rules, boxes, shades and images in its own coordinates. Each add returns the stored item so the
 * caller can adjust it. ReportBuilder places bands on pages of the chosen paper, shifted by the
 * margin: the title on page one, a header on every page, details stacked down with a break before
 * the footer area, and a footer at the bottom. finish shrinks texts to fit and returns the
 * Document, which can be searched by page or by item name.
 */
#include "document.h"

#include "textlayout.h"

namespace Reports
{

QSizeF paperSize(Paper paper)
{
    // Portrait A5 and A4 sizes in millimetres; any value other than A5 gives A4.
    return paper == Paper::A5 ? QSizeF(148, 210) : QSizeF(210, 297);
}

Item &Band::text(const QRectF &rect, const QString &text, const Font &font, Qt::Alignment align,
                 const QString &name)
{
    Item item;
    item.kind = Item::Kind::Text;
    item.rect = rect;
    item.text = text;
    item.font = font;
    item.align = align;
    item.name = name;
    items.append(item);
    // The reference points into items and stays valid only until the next append, which may
    // reallocate the list.
    return items.last();
}

Item &Band::line(QPointF from, QPointF to, double pen)
{
    Item item;
    item.kind = Item::Kind::Line;
    // The two points are stored as opposite corners of rect.
    item.rect = QRectF(from, to);
    item.pen = pen;
    items.append(item);
    return items.last();
}

Item &Band::doubleRule(double x, double y, double width)
{
    Item item;
    item.kind = Item::Kind::DoubleRule;
    item.rect = QRectF(x, y, width, 1.0);
    item.pen = 0.35;
    items.append(item);
    return items.last();
}

Item &Band::box(const QRectF &rect, bool shadow, double pen)
{
    Item item;
    item.kind = Item::Kind::Box;
    item.rect = rect;
    item.shadow = shadow;
    item.pen = pen;
    items.append(item);
    return items.last();
}

Item &Band::shade(const QRectF &rect, const QColor &fill, bool frame)
{
    Item item;
    item.kind = Item::Kind::Box;
    item.rect = rect;
    item.fill = fill;
    item.frame = frame;
    items.append(item);
    return items.last();
}

Item &Band::image(const QRectF &rect, const QImage &image)
{
    Item item;
    item.kind = Item::Kind::Image;
    item.rect = rect;
    item.image = image;
    item.frame = false;
    items.append(item);
    return items.last();
}

void Band::append(const Band &other, double dy)
{
    // Only y moves by dy; callers add the margin to x afterwards.
    for (Item item : other.items) {
        item.rect.translate(0, dy);
        items.append(item);
    }
}

QStringList Document::texts(int page) const
{
    QStringList out;
    for (int p = 0; p < pages.size(); ++p) {
        // A negative page collects every page; a page number out of range gives an empty list.
        if (page >= 0 && p != page)
            continue;
        for (const Item &item : pages.at(p).items)
            if (item.kind == Item::Kind::Text)
                out << item.text;
    }
    return out;
}

const Item *Document::named(const QString &name) const
{
    // Returns the first match in page order, as a pointer into this Document's pages.
    for (const Page &page : pages)
        for (const Item &item : page.items)
            if (item.kind == Item::Kind::Text && item.name == name)
                return &item;
    return nullptr;
}

QString Document::value(const QString &name) const
{
    const Item *item = named(name);
    return item ? item->text : QString();
}

bool Document::hasText(const QString &text) const
{
    return texts().contains(text);
}

ReportBuilder::ReportBuilder(const QString &title, Paper paper, double margin) : m_margin(margin)
{
    m_doc.title = title;
    m_doc.paper = paper;
}

double ReportBuilder::contentWidth() const
{
    // For example, A4 with a margin of 10 leaves 190.
    return paperSize(m_doc.paper).width() - 2 * m_margin;
}

double ReportBuilder::footerHeight()
{
    // Computed once from the page-1 footer, with a negative value meaning not yet computed; every
    // page's break point assumes that height.
    if (m_footerHeight < 0)
        m_footerHeight = m_footer ? m_footer(1).height : 0;
    return m_footerHeight;
}

void ReportBuilder::openPage()
{
    m_doc.pages.append(Page());
    m_pageOpen = true;
    m_detailsOnPage = 0;
    m_y = m_margin;
    Band placed;
    // The title goes on the first page only; the header callback receives the 1-based page number.
    if (m_doc.pages.size() == 1) {
        placed.append(m_title, m_y);
        m_y += m_title.height;
    }
    if (m_header) {
        const Band header = m_header(m_doc.pages.size());
        placed.append(header, m_y);
        m_y += header.height;
    }
    for (Item &item : placed.items)
        item.rect.translate(m_margin, 0);
    m_doc.pages.last().items += placed.items;
}

void ReportBuilder::closePage()
{
    if (!m_pageOpen)
        return;
    if (m_footer) {
        const Band footer = m_footer(m_doc.pages.size());
        Band placed;
        // The footer is bottom-aligned, so its lower edge sits at the paper height minus the
        // margin.
        placed.append(footer, paperSize(m_doc.paper).height() - m_margin - footer.height);
        for (Item &item : placed.items)
            item.rect.translate(m_margin, 0);
        m_doc.pages.last().items += placed.items;
    }
    m_pageOpen = false;
}

void ReportBuilder::addDetail(const Band &band)
{
    if (!m_pageOpen)
        openPage();
    const double bottom = paperSize(m_doc.paper).height() - m_margin - footerHeight();
    // A detail taller than an empty page is placed anyway rather than looping.
    if (m_y + band.height > bottom + 1e-6 && m_detailsOnPage > 0) {
        closePage();
        openPage();
    }
    Band placed;
    placed.append(band, m_y);
    for (Item &item : placed.items)
        item.rect.translate(m_margin, 0);
    m_doc.pages.last().items += placed.items;
    m_y += band.height;
    ++m_details;
    ++m_detailsOnPage;
}

Document ReportBuilder::finish()
{
    // With no details, an empty or configured placeholder detail is added so at least one page,
    // carrying the title, exists.
    if (m_details == 0)
        addDetail(m_hasEmptyDetail ? m_emptyDetail : Band());
    closePage();
    // Texts longer than the form was drawn for (a name of forty capitals) print smaller
    // rather than run over their neighbours.
    for (Page &page : m_doc.pages)
        for (Item &item : page.items)
            if (item.kind == Item::Kind::Text)
                shrinkToFit(&item);
    Document done = m_doc;
    // The finished pages are handed to the caller and cleared from the builder.
    m_doc.pages.clear();
    return done;
}

} // namespace Reports
