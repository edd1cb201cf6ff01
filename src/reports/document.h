#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

// A printed document as pages of positioned items, in millimetres from the page's top left.
// Every output (preview, printer, PDF) paints the same model.
namespace Reports
{

enum class Paper { A4, A5 };

// Portrait size in millimetres.
QSizeF paperSize(Paper paper);

struct Font {
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static Font plain(double points = 10) { return {points, false, false, false}; }
};

struct Item {
    enum class Kind { Text, Line, DoubleRule, Box, Image };

    Kind kind = Kind::Text;
    QRectF rect;  // a line runs from rect's top left to its bottom right
    QString name; // tests and callers find values by it; may be empty
    QString text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    bool frame = true;   // box: draw its outline
    bool shadow = false; // box: black drop shadow to the bottom right
    QColor fill;         // box: background, invalid for none
    double pen = 0.25;   // outline or line width, millimetres
    QImage image;
};

// Items of one band or page, positioned relative to its top.
class Band
{
public:
    double height = 0;
    QList<Item> items;

    Item &text(const QRectF &rect, const QString &text, const Font &font = {},
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, const QString &name = {});
    Item &line(QPointF from, QPointF to, double pen = 0.25);
    Item &doubleRule(double x, double y, double width);
    Item &box(const QRectF &rect, bool shadow = false, double pen = 0.25);
    Item &shade(const QRectF &rect, const QColor &fill = QColor(220, 220, 220), bool frame = true);
    Item &image(const QRectF &rect, const QImage &image);
    // Shifts every item down by dy (for placing a band on a page).
    void append(const Band &other, double dy);
};

struct Page {
    QList<Item> items;
};

struct Document {
    QString title;
    Paper paper = Paper::A4;
    QList<Page> pages;

    int pageCount() const { return pages.size(); }
    QSizeF size() const { return paperSize(paper); }
    // Every text of a page, in order (all pages when page is -1).
    QStringList texts(int page = -1) const;
    // The first text item of that name on any page; nullptr when there is none.
    const Item *named(const QString &name) const;
    QString value(const QString &name) const;
    bool hasText(const QString &text) const;
};

// Lays bands out page by page: the title once at the top of the first page, the page
// header at the top of every page, the details in order, a new page when a detail does not
// fit, and the page footer at the bottom of every page, the last one included. The footer
// is made when its page closes, so it can show totals accumulated so far.
class ReportBuilder
{
public:
    ReportBuilder(const QString &title, Paper paper, double margin = 10);

    void setTitleBand(const Band &band) { m_title = band; }
    void setPageHeader(std::function<Band(int page)> header) { m_header = std::move(header); }
    void setPageFooter(std::function<Band(int page)> footer) { m_footer = std::move(footer); }
    // What is printed once when no detail was added (the empty record).
    void setEmptyDetail(const Band &band)
    {
        m_emptyDetail = band;
        m_hasEmptyDetail = true;
    }

    void addDetail(const Band &band);
    Document finish();

    double contentWidth() const;

private:
    void openPage();
    void closePage();
    double footerHeight();

    Document m_doc;
    double m_margin;
    Band m_title, m_emptyDetail;
    bool m_hasEmptyDetail = false;
    std::function<Band(int)> m_header, m_footer;
    bool m_pageOpen = false;
    double m_y = 0;
    int m_details = 0;
    int m_detailsOnPage = 0;
    double m_footerHeight = -1;
};

} // namespace Reports
