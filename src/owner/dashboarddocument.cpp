/*
 * Lays out the dashboard as an A4 report: a title band, a page footer, each chart image scaled to
 * the content width, then each table with its caption, column titles and rows. layoutColumns
 * measures cells with the same textSize the layout uses and picks each table's column widths and
 * single font size. headerRow builds the shaded, wrapping title row from them. A page header
 * returns whatever band continued holds. While a table is being added, that band is the table's
 * caption marked "(suite)" with its column titles; between tables it is an empty band.
 */
#include "dashboarddocument.h"

#include "reports/textlayout.h"

namespace Owner
{

using namespace Reports;

namespace
{

const double FullPoints = 7.5;
const double LeastPoints = 5;
const double RowH = 5;
// Between the text of two columns, so that "9" beside "181 165.00" never reads "9 181 165.00".
const double ColumnGap = 3;

// The measuring rectangle is 1000 wide, so the text is measured on one line.
double textWidth(const QString &text, const Font &font)
{
    Item item;
    item.text = text;
    item.font = font;
    item.rect = QRectF(0, 0, 1000, RowH);
    // A little over the measure: a size scaled down must still pass the layout's own fit.
    return textSize(item).width() * 1.05;
}

// Each column as wide as its widest value or title word and a gap; the room left over shared
// out evenly. When the page is too narrow every column takes one smaller size, the same from
// the first row to the last.
struct Columns {
    QVector<double> widths;
    double points = FullPoints;
};

// For example, with width 180 and 4 columns the room is 168. If the content totals 200, scale is
// 0.84, the size is 6.3 points and there is no extra width. If it totals 100, scale is 1 and each
// column gets (168 - 100) / 4 = 17 extra.
Columns layoutColumns(const Table &table, double width)
{
    const int count = int(table.headers.size());
    QVector<double> content(count, 0);
    for (int c = 0; c < count; ++c) {
        for (const QString &word : table.headers.at(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            content[c] = qMax(content[c], textWidth(word, Font{FullPoints, true}));
        for (const QVector<Cell> &row : table.rows)
            content[c] = qMax(content[c], textWidth(displayText(row.value(c)), Font{FullPoints}));
    }
    double total = 0;
    for (double w : std::as_const(content))
        total += w;
    Columns columns;
    const double room = width - count * ColumnGap;
    const double scale = total > room && total > 0 ? room / total : 1;
    columns.points = qMax(LeastPoints, FullPoints * scale);
    const double extra = qMax(0.0, room - total * scale) / qMax(1, count);
    for (int c = 0; c < count; ++c)
        columns.widths.append(content.at(c) * scale + ColumnGap + extra);
    // Below the least size the columns keep their share of the page.
    if (FullPoints * scale < LeastPoints)
        for (double &w : columns.widths)
            w = w / (total * scale + count * ColumnGap) * width;
    return columns;
}

// The row is as tall as the highest wrapped title plus 1.5, and never less than RowH. Each title
// is inset by half a gap on each side.
Band headerRow(const Table &table, const Columns &columns, double width)
{
    Band b;
    const Font font{columns.points, true};
    double height = RowH;
    for (int c = 0; c < columns.widths.size(); ++c)
        height =
            qMax(height, wrappedHeight(table.headers.at(c), font, columns.widths.at(c) - ColumnGap) + 1.5);
    b.shade(QRectF(0, 0, width, height), QColor(210, 210, 210), true);
    double x = 0;
    for (int c = 0; c < columns.widths.size(); ++c) {
        Item &t = b.text(QRectF(x + ColumnGap / 2, 0, columns.widths.at(c) - ColumnGap, height),
                         table.headers.at(c), font, Qt::AlignCenter);
        t.wrap = true;
        x += columns.widths.at(c);
    }
    b.height = height;
    return b;
}

} // namespace

Document dashboardDocument(const Dashboard &d, const QVector<Table> &tables, const QList<QImage> &charts,
                           const QString &companyName)
{
    // The builder places the bands handed to it below.
    ReportBuilder builder(QStringLiteral("Tableau de bord"), Paper::A4);
    const double w = builder.contentWidth();

    Band title;
    title.text(QRectF(0, 0, w, 8), companyName, Font{12, true}, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("lSociete"));
    title.text(QRectF(0, 8, w, 9), QStringLiteral("Tableau de bord"), Font{16, true}, Qt::AlignCenter,
               QStringLiteral("lTitre"));
    title.text(QRectF(0, 17, w, 7), d.period.label, Font{11}, Qt::AlignCenter, QStringLiteral("lPeriode"));
    // Three lines at 0, 8 and 17, with heights 8, 9 and 7, leave a 3-unit margin below.
    title.height = 27;
    builder.setTitleBand(title);

    builder.setPageFooter([&](int page) {
        Band f;
        f.line(QPointF(0, 1), QPointF(w, 1), 0.2);
        f.text(QRectF(0, 2, w, 5), QStringLiteral("Tableau de bord : ") + d.period.label, Font{7},
               Qt::AlignLeft | Qt::AlignVCenter);
        f.text(QRectF(0, 2, w, 5), QStringLiteral("Page %1").arg(page), Font{7},
               Qt::AlignRight | Qt::AlignVCenter);
        f.height = 8;
        return f;
    });

    for (const QImage &chart : charts) {
        if (chart.isNull())
            continue;
        Band b;
        // Keeps the aspect ratio. qMax guards against a zero width. For example, an 800 × 400
        // image at width 180 is 90 high, plus 4 of spacing.
        const double h = w * chart.height() / qMax(1, chart.width());
        b.image(QRectF(0, 0, w, h), chart);
        b.height = h + 4;
        builder.addDetail(b);
    }

    // A table that runs onto the next page opens it with its caption and column titles again.
    Band continued;
    // The lambda reads continued whenever it is called, so the assignments below decide what a new
    // page starts with.
    builder.setPageHeader([&continued](int) { return continued; });

    for (const Table &table : tables) {
        const Columns columns = layoutColumns(table, w);
        const Band header = headerRow(table, columns, w);
        Band caption;
        caption.text(QRectF(0, 2, w, 7), table.title, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter);
        caption.height = 9;
        // The caption stays with the column titles and the first row.
        Band opening = caption;
        opening.append(header, caption.height);
        opening.height = caption.height + header.height;
        Band again;
        again.text(QRectF(0, 2, w, 7), table.title + QStringLiteral(" (suite)"), Font{10, true},
                   Qt::AlignLeft | Qt::AlignVCenter);
        again.append(header, caption.height);
        again.height = caption.height + header.height;
        const int rows = table.rows.size();
        // Runs one pass more than the number of rows. With rows, that pass is skipped. Without
        // rows, it prints the opening with a "no data" line instead.
        for (int r = 0; r <= rows; ++r) {
            Band row;
            if (r == 0)
                row = opening;
            if (r < rows) {
                const double top = row.height;
                double x = 0;
                for (int c = 0; c < columns.widths.size(); ++c) {
                    const Cell cell = table.rows.at(r).value(c);
                    row.text(QRectF(x + ColumnGap / 2, top, columns.widths.at(c) - ColumnGap, RowH),
                             displayText(cell), Font{columns.points},
                             (cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                    x += columns.widths.at(c);
                }
                // Odd rows are shaded. The shade is prepended, so the text is drawn over it.
                if (r % 2 == 1) {
                    Band shade;
                    shade.shade(QRectF(0, top, w, RowH), QColor(238, 238, 238), false);
                    row.items.prepend(shade.items.first());
                }
                row.height = top + RowH;
            } else if (rows > 0) {
                continue;
            } else {
                row.text(QRectF(0, row.height, w, RowH), QStringLiteral("Aucune donnée pour la période."),
                         Font{FullPoints});
                row.height += RowH;
            }
            builder.addDetail(row);
            // Set after the first row is added, so any later page of this table opens with
            // "(suite)".
            continued = again;
        }
        // Cleared so that pages after this table start with an empty header band.
        continued = Band();
        Band gap;
        gap.height = 4;
        builder.addDetail(gap);
    }
    return builder.finish();
}

} // namespace Owner
