/*
 * Fills the technical sheet's values from the rental record and the client and car lookups, then
 * draws them as an A4 inspection form. readTechSheet expects the caller to set the inspection line
 * in *out beforehand and keeps it. techSheetDocument reads only those finished values and the
 * company header, so the two run in that order. The form is one detail band whose running position
 * y grows block by block, each block placed below the one before.
 */
#include "techsheet.h"

#include "records/carrecords.h"
#include "records/codes.h"
#include "records/rentalrecord.h"

namespace Reports
{

// Joins the two words and the date, written dd/MM/yyyy with day and month on two digits, into the
// line centred under the sheet's title.
QString inspectionLine(const QString &departureOrReturn, const QDate &date)
{
    return QStringLiteral("AU ") + departureOrReturn + QStringLiteral(" DU ") +
           date.toString(QStringLiteral("dd/MM/yyyy"));
}

bool readTechSheet(const QSqlDatabase &db, const QString &recordKey, TechSheet *out, QString *error)
{
    TechSheet s;
    // Kept from *out because s replaces the whole of *out at the end; the caller puts the
    // inspection line there before the call.
    s.inspection = out->inspection;
    Records::RentalRecord record;
    bool found = false;
    // A failed query returns false with *out untouched; a key with no row is not an error, and
    // found simply stays false.
    if (!Records::loadRentalRecord(db, recordKey, &record, &found, error))
        return false;
    // Number and date are filled only for a found record; an invalid date leaves the date empty.
    if (found) {
        s.number = record.number;
        s.date = record.date.isValid() ? record.date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    // The client's name and address and the vehicle come from separate lookups keyed on the
    // record's client and car fields.
    s.clientName = LookupClientName(db, record.client);
    s.clientAddress = LookupClientAddress(db, record.client);
    const CarRecord car = ReadCarRecord(db, record.car);
    s.designation = car.DESIG;
    s.plate = car.IMMAT;
    *out = s;
    return true;
}

Document techSheetDocument(const TechSheet &v, const Company &company)
{
    ReportBuilder builder(QStringLiteral("Fiche technique descriptive"), Paper::A4);
    const double w = builder.contentWidth();
    Band title;
    // The company header goes in the title band; everything below it is one detail band.
    leftHeader(&title, company, w, true);
    builder.setTitleBand(title);

    Band d;
    double y = 0;
    d.text(QRectF(0, y, w, 7), QStringLiteral("Fiche Technique descriptive de  l'état du véhicule"),
           Font{13, true}, Qt::AlignCenter);
    y += 7;
    d.text(QRectF(0, y, w, 7), v.inspection, Font{12, true}, Qt::AlignCenter, QStringLiteral("lInspection"));
    y += 10;
    d.text(QRectF(0, y, 28, 6), QStringLiteral("N° Contrat : "), Font{10}, Qt::AlignRight | Qt::AlignVCenter);
    d.text(QRectF(28, y, 50, 6), v.number, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lNumero"));
    d.text(QRectF(120, y, 20, 6), QStringLiteral("Date : "), Font{10}, Qt::AlignRight | Qt::AlignVCenter);
    d.text(QRectF(140, y, 50, 6), v.date, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lDate"));
    y += 9;
    // Two equal columns with a 6-unit gap between them: a content width of 190 gives columns of
    // 92, the right one starting at 98.
    const double colW = (w - 6) / 2;
    const Font headingFont{10, true, true, true};
    d.text(QRectF(0, y, colW, 6), QStringLiteral("Client : "), headingFont);
    d.text(QRectF(colW + 6, y, colW, 6), QStringLiteral("Véhicule : "), headingFont);
    y += 7;
    d.box(QRectF(0, y, colW, 16));
    d.box(QRectF(colW + 6, y, colW, 16));
    d.text(QRectF(0, y + 1, colW, 7), v.clientName, Font{10, true}, Qt::AlignCenter, QStringLiteral("lNom"));
    d.text(QRectF(0, y + 8, colW, 7), v.clientAddress, Font{9}, Qt::AlignCenter, QStringLiteral("lAdresse"));
    d.text(QRectF(colW + 6, y + 1, colW, 7), v.designation, Font{10, true}, Qt::AlignCenter,
           QStringLiteral("lDesig"));
    d.text(QRectF(colW + 6, y + 8, colW, 7), v.plate, Font{9}, Qt::AlignCenter, QStringLiteral("lImmat"));
    y += 21;

    const double rowH = 9, capW = 38;
    // Draws one caption per row, right-aligned in capW, with an empty box 1 unit after it. Each
    // row is 9 high and its box 7.5, which leaves a gap between boxes. Returns the top of the next
    // free row: seven captions starting at 7 end at 70.
    const auto rows = [&](double x, double top, const QStringList &captions) {
        for (int i = 0; i < captions.size(); ++i) {
            d.text(QRectF(x, top + i * rowH, capW, rowH - 1), captions.at(i), Font{9},
                   Qt::AlignRight | Qt::AlignVCenter);
            d.box(QRectF(x + capW + 1, top + i * rowH, colW - capW - 1, rowH - 1.5));
        }
        return top + captions.size() * rowH;
    };
    const Font sub{10, true};
    d.text(QRectF(0, y, colW, 6), QStringLiteral("Etat extérieur du véhicule : "), sub);
    double left =
        rows(0, y + 7,
             {QStringLiteral("Carrosserie : "), QStringLiteral("Pneumatiques : "),
              QStringLiteral("Roue de secours : "), QStringLiteral("Pare-brise : "),
              QStringLiteral("Vitres : "), QStringLiteral("Retroviseurs : "), QStringLiteral("Feux : ")});
    // The fuel gauge sits under the exterior rows: five squares of 8, placed 10 apart from x = 39,
    // each labelled in the 4 units above it.
    d.text(QRectF(0, left + 4, capW, 8), QStringLiteral("Carburant : "), Font{9},
           Qt::AlignRight | Qt::AlignVCenter);
    const QStringList fuel = {QStringLiteral("4/4"), QStringLiteral("3/4"), QStringLiteral("1/2"),
                              QStringLiteral("1/4"), QStringLiteral("0")};
    for (int i = 0; i < fuel.size(); ++i) {
        const double x = capW + 1 + i * 10;
        d.text(QRectF(x, left, 8, 4), fuel.at(i), Font{7}, Qt::AlignCenter);
        d.box(QRectF(x, left + 4, 8, 8));
    }
    // Label strip of 4, square of 8, then 2 of space.
    left += 14;

    const double rx = colW + 6;
    d.text(QRectF(rx, y, colW, 6), QStringLiteral("Etat intérieur du véhicule : "), sub);
    // The right column starts at the same y as the left one.
    double right = rows(rx, y + 7, {QStringLiteral("Tapis : "), QStringLiteral("Auto-radio : ")});
    d.text(QRectF(rx, right + 1, colW, 6), QStringLiteral("Contrôles mécaniques & lubrifiants : "), sub);
    right = rows(rx, right + 8,
                 {QStringLiteral("Moteur : "), QStringLiteral("Huiles : "),
                  QStringLiteral("Liquide refroidis. : "), QStringLiteral("Liquide lave-glace : "),
                  QStringLiteral("Allumage : "), QStringLiteral("Kilométrage : ")});
    // The observations start below the taller column. From a block top of y, the left column ends
    // at y + 84 and the right at y + 87, so here the right one decides.
    y = qMax(left, right) + 6;
    d.text(QRectF(0, y, 40, 6), QStringLiteral("Observations : "), Font{10, true, false, true});
    y += 6;
    // Four writing lines across the full width, 8 apart.
    for (int i = 0; i < 4; ++i) {
        y += 8;
        d.line(QPointF(0, y), QPointF(w, y), 0.2);
    }
    y += 8;
    d.text(QRectF(0, y, 70, 6), QStringLiteral("Signature du client"), Font{10, true, false, true});
    d.text(QRectF(w - 70, y, 70, 6), QStringLiteral("Cachet et signature"), Font{10, true, false, true},
           Qt::AlignRight | Qt::AlignVCenter);
    // The band reaches 8 below the signature captions so that they lie inside it.
    d.height = y + 8;
    builder.addDetail(d);
    return builder.finish();
}

} // namespace Reports
