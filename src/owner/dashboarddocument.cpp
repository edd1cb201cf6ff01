#include "dashboarddocument.h"

#include "reports/textlayout.h"

namespace Owner
{

using namespace Reports;

namespace
{

const Font CellFont{7.5};
const Font HeaderFont{7.5, true};
const double RowH = 5;

// Text columns take more room than amounts; names and designations most.
QVector<double> columnWidths(const Table &table, double width)
{
    QVector<double> weights;
    for (int c = 0; c < table.headers.size(); ++c) {
        const bool textColumn = table.rows.isEmpty() ? c == 0 : !table.rows.first().value(c).number;
        const QString h = table.headers.at(c);
        const bool wide =
            h == QLatin1String("Nom") || h == QLatin1String("Désignation") || h == QLatin1String("Nature");
        weights.append(wide ? 2.6 : textColumn ? 1.6 : 1.0);
    }
    double sum = 0;
    for (double w : weights)
        sum += w;
    for (double &w : weights)
        w = w / sum * width;
    return weights;
}

Band headerRow(const Table &table, const QVector<double> &widths, double width)
{
    Band b;
    double height = RowH;
    for (int c = 0; c < widths.size(); ++c)
        height = qMax(height, wrappedHeight(table.headers.at(c), HeaderFont, widths.at(c) - 1.5) + 1.5);
    b.shade(QRectF(0, 0, width, height), QColor(210, 210, 210), true);
    double x = 0;
    for (int c = 0; c < widths.size(); ++c) {
        Item &t = b.text(QRectF(x + 0.75, 0, widths.at(c) - 1.5, height), table.headers.at(c), HeaderFont,
                         Qt::AlignCenter);
        t.wrap = true;
        x += widths.at(c);
    }
    b.height = height;
    return b;
}

} // namespace

Document dashboardDocument(const Dashboard &d, const QVector<Table> &tables, const QList<QImage> &charts,
                           const QString &companyName)
{
    ReportBuilder builder(QStringLiteral("Tableau de bord"), Paper::A4);
    const double w = builder.contentWidth();

    Band title;
    title.text(QRectF(0, 0, w, 8), companyName, Font{12, true}, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("lSociete"));
    title.text(QRectF(0, 8, w, 9), QStringLiteral("Tableau de bord"), Font{16, true}, Qt::AlignCenter,
               QStringLiteral("lTitre"));
    title.text(QRectF(0, 17, w, 7), d.period.label, Font{11}, Qt::AlignCenter, QStringLiteral("lPeriode"));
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
        const double h = w * chart.height() / qMax(1, chart.width());
        b.image(QRectF(0, 0, w, h), chart);
        b.height = h + 4;
        builder.addDetail(b);
    }

    for (const Table &table : tables) {
        const QVector<double> widths = columnWidths(table, w);
        const Band header = headerRow(table, widths, w);
        Band caption;
        caption.text(QRectF(0, 2, w, 7), table.title, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter);
        caption.height = 9;
        // The caption stays with the column titles and the first row.
        Band opening = caption;
        opening.append(header, caption.height);
        opening.height = caption.height + header.height;
        const int rows = table.rows.size();
        for (int r = 0; r <= rows; ++r) {
            Band row;
            if (r == 0)
                row = opening;
            if (r < rows) {
                const double top = row.height;
                double x = 0;
                for (int c = 0; c < widths.size(); ++c) {
                    const Cell cell = table.rows.at(r).value(c);
                    Item &t =
                        row.text(QRectF(x + 0.75, top, widths.at(c) - 1.5, RowH), displayText(cell), CellFont,
                                 (cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                    shrinkToFit(&t, 5);
                    x += widths.at(c);
                }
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
                         CellFont);
                row.height += RowH;
            }
            builder.addDetail(row);
        }
        Band gap;
        gap.height = 4;
        builder.addDetail(gap);
    }
    return builder.finish();
}

} // namespace Owner
