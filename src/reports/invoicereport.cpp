/*
 * Reads one invoice's contract, lines and client into an InvoiceReport, derives its totals, and
 * lays it out as a paged Document. readInvoiceReport fills the report from the database but keeps
 * the fields the caller set beforehand (date, payment texts, year, stamp formula). invoiceDocument
 * then hands one row band per line to a ReportBuilder that has a page header and a footer closure.
 * Both the footer and the final totals call invoiceTotals with the count of lines already added,
 * so each footer shows running totals. invoiceTotalsOf is the single place where the discount, TVA
 * and stamp duty are derived.
 */
#include "invoicereport.h"

#include "core/amountinwords.h"
#include "core/recordhelpers.h"
#include "core/stampduty.h"
#include "layouthelpers.h"
#include "records/clientrecords.h"
#include "records/codes.h"
#include "records/invoicelinerecords.h"
#include "records/rentalrecord.h"
#include "textlayout.h"

namespace Reports
{

bool readInvoiceReport(const QSqlDatabase &db, const QString &recordKey, InvoiceReport *out, QString *error)
{
    // Starting from a copy of *out keeps what the caller filled in. The fields read here are reset
    // first, so a record that is not found leaves rate and discount at zero, no payment mode and
    // no lines.
    InvoiceReport inv = *out;
    inv.recordKey = recordKey;
    inv.tvaRate = Money();
    inv.remise = Money();
    // Clearing the default "1" means that with no record mp is empty, which is not "0", so no
    // stamp duty is charged.
    inv.mp.clear();
    inv.lines.clear();
    {
        Records::RentalRecord record;
        bool found = false;
        // On any engine error the function returns early, and *out is left exactly as the caller
        // passed it.
        if (!Records::loadRentalRecord(db, recordKey, &record, &found, error))
            return false;
        if (found) {
            inv.tvaRate = record.amounts.Tva;
            inv.remise = record.amounts.Remise;
            inv.mp = record.paymentModeText.trimmed();
            inv.clientCode = record.client;
        }
    }
    {
        QVector<InvoiceLine> stored;
        if (!Records::readInvoiceLines(db, recordKey, &stored, error))
            return false;
        // Lines are copied field by field in the order readInvoiceLines returns them; that order
        // is the printed numbering.
        for (const InvoiceLine &l : std::as_const(stored)) {
            InvoiceReportLine line;
            line.designation = l.designation;
            line.hasQuantity = l.hasQuantity;
            line.quantity = l.quantity;
            line.hasUnitPrice = l.hasUnitPrice;
            line.unitPrice = l.unitPrice;
            line.tva = l.tva;
            line.total = l.total;
            inv.lines << line;
        }
    }
    {
        Records::ClientData client;
        bool found = false;
        // The client lookup runs even when no contract was found, using whatever clientCode holds
        // at this point.
        if (!Records::LoadClient(db, inv.clientCode, &client, &found, error))
            return false;
        inv.clientCode = found ? client.code : QString();
        inv.clientName = found ? client.name : QString();
        inv.clientAddress = found ? client.address : QString();
        inv.wilaya = LookupWilayaName(db, found ? client.wilaya : QString());
    }
    *out = inv;
    return true;
}

InvoiceTotals invoiceTotals(const InvoiceReport &inv, int count)
{
    Money totalHT;
    const int n = count < 0 ? int(inv.lines.size()) : qMin(count, int(inv.lines.size()));
    for (int i = 0; i < n; ++i)
        totalHT += inv.lines.at(i).total;
    return invoiceTotalsOf(totalHT, inv.remise, inv.tvaRate, inv.mp, inv.stampFormula);
}

InvoiceTotals invoiceTotalsOf(Money totalHT, Money remise, Money tvaRate, const QString &mp,
                              const QString &stampFormula)
{
    InvoiceTotals t;
    t.totalHT = totalHT;
    t.remise = remise;
    t.htNet = t.totalHT - t.remise;
    // The rate is a percentage, and the product is computed in double and cut to two decimals. For
    // example, htNet 1000.05 at 19 gives 190.0095, which becomes 190.00.
    t.tva = Money::fromDouble(TruncDecimals(2, t.htNet.toDouble() * tvaRate.toDouble() / 100));
    // The stamp is charged only when the payment mode is exactly "0". Otherwise stamp stays
    // default-constructed and stampValid stays true.
    if (mp == QLatin1String("0")) {
        const StampDutyResult duty = ComputeStampDuty(stampFormula, t.htNet, t.tva);
        t.stamp = duty.duty;
        // An invalid stamp result does not stop the invoice. The flag travels in the totals so the
        // caller can warn.
        t.stampValid = duty.valid;
    }
    t.totalAPayer = t.htNet + t.tva + t.stamp;
    return t;
}

QString invoiceAmountText(Money amount)
{
    // The value is trimmed before the comparison, so padded text still matches "0.00". Only
    // quantity and unit price go through this; the TVA and total columns print zeros.
    const QString text = amount.toText().trimmed();
    return text == QLatin1String("0.00") ? QString() : text;
}

namespace
{

// Columns of the lines' table: No, Désignation, Quantité, Tarif H.T, TVA, Total H.T. The amounts'
// columns hold 9 999 999 999.99; the designation wraps instead.
const double ColX[] = {0, 10, 77, 110, 143, 157};
// Each ColX[i] equals ColX[i-1] + ColW[i-1], so the last column ends at 157 + 33 = 190 mm, the
// same right edge as the client box and the total's shading.
const double ColW[] = {10, 67, 33, 33, 14, 33};
// RowH is the minimum row height. RowPad is the space kept above and below the designation, so a
// one-line designation gets 6 - 2 × 0.95 = 4.1 mm.
const double RowH = 6;
const double RowPad = 0.95;

// Builds the totals block on the right and the amount in words on the left. Each value text
// carries a name so Document::value can find it.
Band footerBand(const InvoiceTotals &t, double w, bool withWords)
{
    Band f;
    f.line(QPointF(0, 0), QPointF(w, 0), 0.3);
    const double labelX = 104, labelW = 38, valueX = 142, valueW = 48, row = 6.5;
    // Each entry is a caption paired with (value text, item name), and the name also picks the
    // bold rows below.
    QList<QPair<QString, QPair<QString, QString>>> rows; // caption, value, name
    rows.append({QStringLiteral("Total H.T :"), {t.totalHT.toText(), QStringLiteral("lTotalHT")}});
    // Discount and net rows appear only for a non-zero discount, and the stamp row only for a
    // non-zero stamp, so the block has 3 to 6 rows.
    if (!t.remise.isZero()) {
        // The discount is printed negated, as an amount subtracted from the total.
        rows.append({QStringLiteral("Remise :"), {(-t.remise).toText(), QStringLiteral("lRemise")}});
        rows.append({QStringLiteral("H.T ap. Remise :"), {t.htNet.toText(), QStringLiteral("lHTNet")}});
    }
    rows.append({QStringLiteral("T.V.A :"), {t.tva.toText(), QStringLiteral("lTVA")}});
    if (!t.stamp.isZero())
        rows.append({QStringLiteral("Timbre :"), {t.stamp.toText(), QStringLiteral("lTimbre")}});
    rows.append(
        {QStringLiteral("Total à payer :"), {t.totalAPayer.toText(), QStringLiteral("lTotalAPayer")}});
    double y = 3;
    for (int i = 0; i < rows.size(); ++i) {
        const bool last = i == rows.size() - 1;
        const bool bold = last || rows.at(i).second.second == QLatin1String("lHTNet");
        // The shading starts 2 mm left of the labels and is 38 + 48 + 2 = 88 mm wide, so it runs
        // from 102 to 190 mm, the table's right edge.
        if (last)
            f.shade(QRectF(labelX - 2, y - 0.5, valueW + labelW + 2, row + 1), QColor(225, 225, 225), true);
        f.text(QRectF(labelX, y, labelW, row), rows.at(i).first, Font{10, bold},
               Qt::AlignRight | Qt::AlignVCenter);
        f.text(QRectF(valueX, y, valueW - 1, row), rows.at(i).second.first, Font{10, bold},
               Qt::AlignRight | Qt::AlignVCenter, rows.at(i).second.second);
        y += row;
    }
    f.text(QRectF(0, 3, 100, 6), QStringLiteral("Arrêtée la présente facture à la somme de :"),
           Font{10, true, true});
    Item &words =
        f.text(QRectF(0, 10, 100, 24), withWords ? AmountInWords(t.totalAPayer.toDouble()) : QString(),
               Font{10, false, true}, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("lLettres"));
    words.wrap = true;
    // The block's height does not depend on the rows shown, so every page has the same room.
    f.height = 3 + 6 * row + 3;
    return f;
}

} // namespace

Document invoiceDocument(const InvoiceReport &inv, const Company &company, InvoiceTotals *totalsOut)
{
    ReportBuilder builder(QStringLiteral("Facture de vente"), Paper::A4);
    const double w = builder.contentWidth();
    // Keeps the year's last two digits, so 2024 gives "24" and record "123" prints as "123/24".
    const QString year = QString::number(inv.workYear).right(2);

    // The closure captures by reference and ignores the page number, so every page gets the same
    // header. It is called only while addDetail and finish run below, while these locals still
    // exist.
    builder.setPageHeader([&](int) {
        Band h;
        invoiceHeader(&h, company, w);
        // The invoice block starts 2 mm below whatever height invoiceHeader gave the company
        // header.
        const double top = h.height + 2;
        h.shade(QRectF(0, top, 92, 10), QColor(230, 230, 230), true);
        h.text(QRectF(2, top, 30, 10), QStringLiteral("Facture N° :"), Font{11, true});
        h.text(QRectF(32, top, 58, 10), inv.recordKey + QLatin1Char('/') + year, Font{12, true},
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("lNumFact"));
        double y = top + 12;
        h.text(QRectF(0, y, 30, 5.5), QStringLiteral("Date               :"), Font{10});
        h.text(QRectF(30, y, 62, 5.5), inv.invoiceDate, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("lDate"));
        y += 5.5;
        h.text(QRectF(0, y, 30, 5.5), QStringLiteral("Règlement    :"), Font{10});
        h.text(QRectF(30, y, 62, 5.5), inv.paymentText, Font{10, true}, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("lReglement"));
        y += 5.5;
        Item &ref = h.text(QRectF(0, y, 92, 8), inv.paymentRef, Font{8, true}, Qt::AlignLeft | Qt::AlignTop,
                           QStringLiteral("lRefMP"));
        ref.wrap = true;

        const QRectF client(108, top, 82, 28);
        h.box(client, true, 0.3);
        h.text(QRectF(client.x() + 2, top + 1, 78, 6), QStringLiteral("Client : ") + inv.clientCode, Font{10},
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("lClient"));
        h.text(QRectF(client.x() + 2, top + 7, 78, 6.5), inv.clientName, Font{11, true, true},
               Qt::AlignCenter, QStringLiteral("lNomClient"));
        h.text(QRectF(client.x() + 2, top + 13.5, 78, 6), inv.clientAddress, Font{9}, Qt::AlignCenter,
               QStringLiteral("lAdrClient"));
        h.text(QRectF(client.x() + 2, top + 19.5, 78, 6), inv.wilaya, Font{9}, Qt::AlignCenter,
               QStringLiteral("lWilaya"));

        // The bar sits 33 mm below top. This clears the 28 mm client box and its shadow, and the
        // payment reference, which ends at top + 31.
        const double bar = top + 33;
        h.shade(QRectF(0, bar, w, 7), QColor(200, 200, 200), true);
        const QStringList titles = {QStringLiteral("No"),       QStringLiteral("Désignation"),
                                    QStringLiteral("Quantité"), QStringLiteral("Tarif H.T"),
                                    QStringLiteral("TVA"),      QStringLiteral("Total H.T")};
        for (int c = 0; c < titles.size(); ++c)
            h.text(QRectF(ColX[c] + 1, bar, ColW[c] - 2, 7), titles.at(c), Font{10, true}, Qt::AlignCenter);
        // The header ends 2 mm below the 7 mm column bar, and this height is where details begin.
        h.height = bar + 9;
        return h;
    });

    // printed is read by the footer closure whenever a page closes. If addDetail closes a page to
    // make room for line i, printed is still i, so that footer sums exactly the lines already
    // placed.
    int printed = 0;
    builder.setPageFooter([&](int) { return footerBand(invoiceTotals(inv, printed), w, true); });

    // A null line gives a row with only its number, used as the empty record.
    const auto row = [&](int number, const InvoiceReportLine *line) {
        Band r;
        const QString designation = line ? line->designation : QString();
        // A long designation takes more lines; the row grows, the amounts stay on its first line.
        const double desigH = qMax(RowH - 2 * RowPad, wrappedHeight(designation, Font{10}, ColW[1] - 2));
        r.height = desigH + 2 * RowPad;
        const auto num = Qt::AlignRight | Qt::AlignVCenter;
        r.text(QRectF(ColX[0], 0, ColW[0], 6), QString::number(number), Font{10}, Qt::AlignCenter,
               QStringLiteral("No"));
        Item &desig = r.text(QRectF(ColX[1] + 1, RowPad, ColW[1] - 2, desigH), designation, Font{10},
                             Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Desig"));
        desig.wrap = true;
        // Quantity and unit price print empty when the stored value was NULL or when it prints as
        // 0.00.
        r.text(QRectF(ColX[2], 0, ColW[2] - 1, 6),
               line && line->hasQuantity ? invoiceAmountText(line->quantity) : QString(), Font{10}, num,
               QStringLiteral("Qte"));
        r.text(QRectF(ColX[3], 0, ColW[3] - 1, 6),
               line && line->hasUnitPrice ? invoiceAmountText(line->unitPrice) : QString(), Font{10}, num,
               QStringLiteral("Tarif"));
        r.text(QRectF(ColX[4], 0, ColW[4] - 1, 6), line ? line->tva.toText().trimmed() : QString(), Font{10},
               num, QStringLiteral("Tva"));
        r.text(QRectF(ColX[5], 0, ColW[5] - 1, 6), line ? line->total.toText().trimmed() : QString(),
               Font{10}, num, QStringLiteral("Tot"));
        return r;
    };
    // Row 1 with empty cells is what prints when the loop below adds nothing.
    builder.setEmptyDetail(row(1, nullptr));
    for (int i = 0; i < inv.lines.size(); ++i) {
        builder.addDetail(row(i + 1, &inv.lines.at(i)));
        printed = i + 1;
    }
    Document doc = builder.finish();
    // After the loop printed equals the number of lines, so these are the totals of every line,
    // the same as the last page's footer.
    if (totalsOut)
        *totalsOut = invoiceTotals(inv, printed);
    return doc;
}

} // namespace Reports
