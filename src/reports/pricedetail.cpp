/*
 * Builds the A5 price detail from texts that were formatted beforehand and keyed by label name. A
 * title band holding the company header and a centred heading is set once. Every row then goes
 * into one detail band, whose height grows with y as rows are placed, and finish lays it out. A
 * label missing from the map prints empty, because QMap::value returns a default-constructed
 * QString.
 */
#include "pricedetail.h"

namespace Reports
{

QStringList priceDetailLabels()
{
    // The order matches the order in which priceDetailDocument prints these labels.
    return {QStringLiteral("lNoCtr"),    QStringLiteral("lNom"),     QStringLiteral("lDuree"),
            QStringLiteral("lTarif"),    QStringLiteral("lHT"),      QStringLiteral("lKmSup"),
            QStringLiteral("lTotKmSup"), QStringLiteral("lDommage"), QStringLiteral("lHtBrut"),
            QStringLiteral("lRem"),      QStringLiteral("lHTNet"),   QStringLiteral("lTVA"),
            QStringLiteral("lTmb"),      QStringLiteral("lTTC"),     QStringLiteral("lAvance"),
            QStringLiteral("lCaution"),  QStringLiteral("lAPayer")};
}

Document priceDetailDocument(const QMap<QString, QString> &l, const Company &company)
{
    ReportBuilder builder(QStringLiteral("Bon de resérvation"), Paper::A5);
    const double w = builder.contentWidth();
    Band title;
    leftHeader(&title, company, w, false);
    title.text(QRectF(0, title.height + 1, w, 8), QStringLiteral("DETAIL DE LA FACTURATION"), Font{13, true},
               Qt::AlignCenter);
    // The 12 mm covers the 1 mm gap, the 8 mm heading and 3 mm of space below it.
    title.height += 12;
    builder.setTitleBand(title);

    Band d;
    // Captions end at 62 mm, right-aligned. Amounts sit right-aligned between 64 and 98 mm, and a
    // third column from 100 mm to the content's right edge holds the extra kilometres' total.
    const double capW = 62, valX = 64, valW = 34, extraX = 100, row = 6;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    double y = 0;
    // Each call places one row at the current y and then advances y by 6 mm. The underline flag
    // applies to both the caption and its value.
    const auto line = [&](const QString &caption, const QString &name, bool underline = false) {
        d.text(QRectF(0, y, capW, row), caption, Font{10, true, false, underline}, right);
        d.text(QRectF(valX, y, valW, row), l.value(name), Font{10, false, false, underline}, right, name);
        y += row;
    };
    line(QStringLiteral("Contrat N°  : "), QStringLiteral("lNoCtr"));
    // The client's name takes the rest of the line, not an amount's column.
    d.text(QRectF(0, y, capW, row), QStringLiteral("Client  : "), Font{10, true}, right);
    d.text(QRectF(valX, y, w - valX, row), l.value(QStringLiteral("lNom")), Font{10},
           Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("lNom"));
    y += row;
    y += 2;
    d.text(QRectF(0, y, capW, row), QStringLiteral("Détails"), Font{11, true, false, true});
    y += row + 1;
    line(QStringLiteral("Nombre de jours : "), QStringLiteral("lDuree"));
    line(QStringLiteral("Tarif : "), QStringLiteral("lTarif"));
    line(QStringLiteral("Montant H.T : "), QStringLiteral("lHT"), true);
    d.text(QRectF(0, y, capW, row), QStringLiteral("Km en sus : "), Font{10, true}, right);
    d.text(QRectF(valX, y, valW, row), l.value(QStringLiteral("lKmSup")), Font{10}, right,
           QStringLiteral("lKmSup"));
    // The extra kilometres' total shares the row of their count, so y advances only once for both.
    d.text(QRectF(extraX, y, w - extraX, row), l.value(QStringLiteral("lTotKmSup")), Font{10}, right,
           QStringLiteral("lTotKmSup"));
    y += row;
    line(QStringLiteral("Dommages : "), QStringLiteral("lDommage"));
    line(QStringLiteral("Total H.T : "), QStringLiteral("lHtBrut"));
    line(QStringLiteral("Remise : "), QStringLiteral("lRem"));
    line(QStringLiteral("H.T Net : "), QStringLiteral("lHTNet"), true);
    line(QStringLiteral("T.V.A : "), QStringLiteral("lTVA"));
    line(QStringLiteral("Timbre : "), QStringLiteral("lTmb"));
    line(QStringLiteral("Total TTC : "), QStringLiteral("lTTC"), true);
    line(QStringLiteral("Avance : "), QStringLiteral("lAvance"));
    line(QStringLiteral("Caution : "), QStringLiteral("lCaution"));
    y += 4;
    // The amount due sits in an 11 mm framed box 4 mm below the last row, drawn with a 0.5 mm
    // outline.
    d.box(QRectF(0, y, w, 11), false, 0.5);
    d.text(QRectF(0, y, capW, 11), QStringLiteral("Total à payer : "), Font{12, true}, right);
    d.text(QRectF(valX, y, valW, 11), l.value(QStringLiteral("lAPayer")), Font{12, true}, right,
           QStringLiteral("lAPayer"));
    // The band ends 2 mm below the box.
    d.height = y + 13;
    builder.addDetail(d);
    return builder.finish();
}

} // namespace Reports
