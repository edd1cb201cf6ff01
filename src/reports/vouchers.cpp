/*
 * Turns a rental record into the printed strings of a reservation voucher, and lays out the
 * reservation and payment vouchers as A4 documents. readReservationVoucher fills a
 * ReservationVoucher whose defaults stand for the record's fields when the record is missing. Each
 * document function builds its bands from top to bottom with a running y, adding a fixed offset
 * per line, and hands one detail band to a ReportBuilder. Value items carry names such as lNom or
 * lMontant.
 */
#include "vouchers.h"

#include "core/amountinwords.h"
#include "layouthelpers.h"
#include "records/carrecords.h"
#include "records/codes.h"
#include "records/rentalrecord.h"

namespace Reports
{

namespace
{

// Dates print day first with a four-digit year; an invalid date gives an empty string.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// An invalid time prints as 00:00; the trailing space matches the struct's "00:00 " default.
QString voucherTime(const QTime &t)
{
    return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("hh:mm")) + QLatin1Char(' ');
}

} // namespace

bool readReservationVoucher(const QSqlDatabase &db, const QString &recordKey, ReservationVoucher *out,
                            QString *error)
{
    ReservationVoucher v;
    Records::RentalRecord record;
    bool found = false;
    // Only an engine error fails; a missing record leaves found false and the defaults in place
    // for the record's fields.
    if (!Records::loadRentalRecord(db, recordKey, &record, &found, error))
        return false;
    if (found) {
        // Printed as number/year.
        v.number = record.number + QLatin1Char('/') + record.year;
        v.date = dateText(record.date);
        v.advance = record.amounts.Avance.toText().trimmed();
        v.dateStart = dateText(record.dateD);
        v.dateEnd = dateText(record.dateF);
        v.timeStart = voucherTime(record.timeD);
        v.timeEnd = voucherTime(record.timeF);
        v.rate = record.amounts.Tarif.toText().trimmed();
    }
    v.clientName = LookupClientName(db, record.client);
    v.clientAddress = LookupClientAddress(db, record.client);
    const CarRecord c = ReadCarRecord(db, record.car);
    v.make = c.MARQUE;
    v.designation = c.DESIG;
    v.chassis = c.NOSERIE;
    v.plate = c.IMMAT;
    *out = v;
    return true;
}

Document reservationVoucherDocument(const ReservationVoucher &v, const Company &company)
{
    ReportBuilder builder(QStringLiteral("Bon de resérvation"), Paper::A4);
    const double w = builder.contentWidth();
    Band title;
    reservationHeader(&title, company, w);
    // The title sits 4 below the company header, and the band grows by 24 to hold it.
    title.text(QRectF(0, title.height + 4, w, 12), QStringLiteral("BON DE RESERVATION"), Font{20, true},
               Qt::AlignCenter);
    title.height += 24;
    builder.setTitleBand(title);

    Band d;
    const Font headingFont{12, true, true, true};
    // y steps 9 under a heading, 7 between lines, and more before a new block; traced through, the
    // N.B. line sits at y = 139 and the band is 147 high.
    double y = 0;
    heading(&d, 0, y, 60, QStringLiteral("Client : "), headingFont);
    y += 9;
    captionValue(&d, 0, y, 38, 92, QStringLiteral("Nom et prénoms : "), v.clientName, QStringLiteral("lNom"));
    captionValue(&d, 130, y, 20, 40, QStringLiteral("N°  : "), v.number, QStringLiteral("lNumero"));
    y += 7;
    // The address value is 11 high and wraps from the top, so a long address continues inside that
    // box; the next block starts 16 lower to clear it.
    Item &adr = captionValue(&d, 0, y, 38, 92, QStringLiteral("Adresse : "), v.clientAddress,
                             QStringLiteral("lAdresse"), Font{10, true}, 11);
    adr.wrap = true;
    adr.align = Qt::AlignLeft | Qt::AlignTop;
    d.items[d.items.size() - 2].align = Qt::AlignRight | Qt::AlignTop;
    captionValue(&d, 130, y, 20, 40, QStringLiteral("Date : "), v.date, QStringLiteral("lDate"));
    y += 16;
    heading(&d, 0, y, 80, QStringLiteral("Véhicule réservé : "), headingFont);
    y += 9;
    captionValue(&d, 0, y, 38, 55, QStringLiteral("Marque : "), v.make, QStringLiteral("lMarque"));
    captionValue(&d, 95, y, 30, 65, QStringLiteral("Type : "), v.designation, QStringLiteral("lDesig"));
    y += 7;
    captionValue(&d, 0, y, 38, 55, QStringLiteral("N° de série : "), v.chassis, QStringLiteral("lNoSerie"));
    captionValue(&d, 95, y, 30, 65, QStringLiteral("Immatr.: "), v.plate, QStringLiteral("lImmat"));
    y += 7;
    captionValue(&d, 0, y, 38, 55, QStringLiteral("Tarif : "), v.rate, QStringLiteral("lTarif"));
    captionValue(&d, 95, y, 30, 65, QStringLiteral("Avance : "), v.advance, QStringLiteral("lAvance"));
    y += 14;
    heading(&d, 0, y, 80, QStringLiteral("Période : "), headingFont);
    y += 9;
    captionValue(&d, 0, y, 38, 30, QStringLiteral("Du : "), v.dateStart, QStringLiteral("lDateD"));
    captionValue(&d, 68, y, 12, 30, QStringLiteral("à : "), v.timeStart, QStringLiteral("lHeureD"));
    y += 7;
    captionValue(&d, 0, y, 38, 30, QStringLiteral("Au : "), v.dateEnd, QStringLiteral("lDateF"));
    captionValue(&d, 68, y, 12, 30, QStringLiteral("à : "), v.timeEnd, QStringLiteral("lHeureF"));
    y += 14;
    d.text(QRectF(120, y, 70, 6), QStringLiteral("Cachet et signature"), Font{11, true, false, true},
           Qt::AlignCenter);
    // 40 is left between the stamp caption and the note, as room for the stamp and signature.
    y += 40;
    d.text(QRectF(0, y, 16, 6), QStringLiteral("N.B :"), Font{10, true, false, true});
    d.text(QRectF(16, y, 174, 6), QStringLiteral("Veuillez présenter ce Bon à la remise du véhicule"),
           Font{10, true, true, true});
    d.height = y + 8;
    builder.addDetail(d);
    return builder.finish();
}

Document paymentVoucherDocument(const PaymentVoucher &v, const Company &company)
{
    ReportBuilder builder(QStringLiteral("Reçu"), Paper::A4);
    const double w = builder.contentWidth();
    Band b;
    centredHeader(&b, company, w);
    // Every position follows the company header's height h: the title at h + 6, and the band
    // closing at h + 139.
    double y = b.height + 6;
    b.text(QRectF(0, y, w, 14), QStringLiteral("B O N    P O U R"), Font{24, true, false, true},
           Qt::AlignCenter, QStringLiteral("lTitre"));
    y += 16;
    b.text(QRectF(0, y, w, 7), QStringLiteral("N° : ") + v.number, Font{12, true}, Qt::AlignCenter,
           QStringLiteral("lNumero"));
    y += 12;
    b.text(QRectF(0, y, 40, 7), QStringLiteral("Client : "), Font{12, true, false, true});
    y += 8;
    // A frame around the client's name, drawn under the centred name text, which is inset by 3 on
    // each side.
    b.box(QRectF(0, y, w, 14), false, 0.8);
    b.text(QRectF(3, y, w - 6, 14), v.clientName, Font{16, true}, Qt::AlignCenter, QStringLiteral("lClient"));
    y += 20;
    b.text(QRectF(0, y, w, 7), QStringLiteral("Location de voiture"), Font{12, true});
    y += 10;
    b.text(QRectF(0, y, 50, 7), QStringLiteral("Pour une durée de : "), Font{12, false, false, true});
    b.text(QRectF(50, y, w - 50, 7), v.duration, Font{12, true}, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lDuree"));
    y += 10;
    b.text(QRectF(0, y, 50, 10), QStringLiteral("Total : "), Font{12, false, false, true});
    b.text(QRectF(50, y, w - 50, 10), v.amountToPay.toText(), Font{18, true},
           Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("lMontant"));
    y += 13;
    // The amount again in words, taken from its double value and wrapping within an 18-high box; y
    // then moves 26 to clear it.
    Item &words = b.text(QRectF(0, y, w, 18), AmountInWords(v.amountToPay.toDouble()), Font{12, true, true},
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("lLettres"));
    words.wrap = true;
    y += 26;
    // The place and date and the signature caption share a 90-wide block against the right margin.
    b.text(QRectF(w - 90, y, 90, 7), v.placeDate, Font{11}, Qt::AlignCenter, QStringLiteral("lVilleDate"));
    y += 8;
    b.text(QRectF(w - 90, y, 90, 7), QStringLiteral("Cachet et signature"), Font{11, true}, Qt::AlignCenter);
    b.height = y + 10;
    builder.addDetail(b);
    return builder.finish();
}

} // namespace Reports
