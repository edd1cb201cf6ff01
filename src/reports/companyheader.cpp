/*
 * Draws the agency's letterhead into a Band in four layouts. Each one starts at the band's current
 * height and stacks rows of fixed height downward. Each then sets the band's height just below
 * what it drew, so callers can keep adding beneath it. All four read the same Company value, a
 * name plus a parameter record, and two of them share phonesLine for their phone row.
 */
#include "companyheader.h"

namespace Reports
{

Company Company::current()
{
    // Pairs CompanyName's result with the CompanyParameters record, in member order.
    return {CompanyName(), CompanyParameters()};
}

QString phonesLine(const Company &company)
{
    // Mobile first, then the fixed line: Mob "0550" and Tel "021" give "Mobile : 0550 / Fixe :
    // 021".
    return QStringLiteral("Mobile : ") + company.params.Mob + QStringLiteral(" / Fixe : ") +
           company.params.Tel;
}

void centredHeader(Band *band, const Company &c, double width)
{
    // Starting from an empty band the name fills 0 to 10, the status 10 to 15.5, the address 15.5
    // to 21 and the phones 21 to 26.5, so the height becomes 28.
    double y = band->height;
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    band->text(QRectF(0, y, width, 10), c.name, Font{18, true}, centred, QStringLiteral("hdrName"));
    y += 10;
    band->text(QRectF(0, y, width, 5.5), c.params.Statut, Font{10}, centred, QStringLiteral("hdrStatut"));
    y += 5.5;
    band->text(QRectF(0, y, width, 5.5), c.params.Adr, Font{10}, centred, QStringLiteral("hdrAdr"));
    y += 5.5;
    band->text(QRectF(0, y, width, 5.5), phonesLine(c), Font{10}, centred, QStringLiteral("hdrPhones"));
    // y still points at the top of the phone row, so 7 covers its 5.5 plus a gap of 1.5.
    band->height = y + 7;
}

void reservationHeader(Band *band, const Company &c, double width)
{
    double y = band->height;
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // Name and status share the first line, joined by one space.
    band->text(QRectF(0, y, width, 10), c.name + QLatin1Char(' ') + c.params.Statut, Font{16, true}, centred,
               QStringLiteral("hdrName"));
    y += 10;
    band->text(QRectF(0, y, width, 5.5),
               QStringLiteral("Société de location de véhicules avec et sans chauffeur"),
               Font{10, false, true}, centred, QStringLiteral("hdrActivity"));
    y += 5.5;
    band->text(QRectF(0, y, width, 5.5), c.params.Adr, Font{10}, centred, QStringLiteral("hdrAdr"));
    y += 5.5;
    band->text(QRectF(0, y, width, 5.5), phonesLine(c), Font{10}, centred, QStringLiteral("hdrPhones"));
    band->height = y + 7;
}

void leftHeader(Band *band, const Company &c, double width, bool identifiers)
{
    const double top = band->height;
    const double row = 5;
    // With identifiers the particulars keep 60% of the width and the identifiers take the
    // remaining 40%.
    const double left = identifiers ? width * 0.6 : width;
    const QStringList lines = {c.name,
                               c.params.Statut,
                               QStringLiteral("Adresse : ") + c.params.Adr,
                               QStringLiteral("Tél : ") + c.params.Tel,
                               QStringLiteral("Fax : ") + c.params.Fax,
                               QStringLiteral("Mob.: ") + c.params.Mob};
    const QStringList names = {QStringLiteral("hdrName"), QStringLiteral("hdrStatut"),
                               QStringLiteral("hdrAdr"),  QStringLiteral("hdrTel"),
                               QStringLiteral("hdrFax"),  QStringLiteral("hdrMob")};
    for (int i = 0; i < lines.size(); ++i) {
        const Font f = i == 0 ? Font{13, true} : i == 1 ? Font{10, true} : Font{9};
        // The name row is 6.5 high, and every later row i starts at top + 5i + 1.5, so row 1
        // starts at top + 6.5, right under the name.
        band->text(QRectF(0, top + i * row + (i > 0 ? 1.5 : 0), left, i == 0 ? row + 1.5 : row), lines.at(i),
                   f, Qt::AlignLeft | Qt::AlignVCenter, names.at(i));
    }
    if (identifiers) {
        const QStringList ids = {
            QStringLiteral("R.I.B : ") + c.params.RIB, QStringLiteral("R.C : ") + c.params.RC,
            QStringLiteral("M.F : ") + c.params.MF, QStringLiteral("A.I : ") + c.params.AI};
        const QStringList idNames = {QStringLiteral("hdrRIB"), QStringLiteral("hdrRC"),
                                     QStringLiteral("hdrMF"), QStringLiteral("hdrAI")};
        for (int i = 0; i < ids.size(); ++i)
            band->text(QRectF(left, top + (2 + i) * row + 1.5, width - left, row), ids.at(i), Font{9},
                       Qt::AlignLeft | Qt::AlignVCenter, idNames.at(i));
    }
    // Six rows put the rule at top + 33, 1.5 below the mobile row, which ends at top + 31.5; the
    // height then becomes top + 38.
    const double ruleY = top + lines.size() * row + 3;
    band->doubleRule(0, ruleY, width);
    band->height = ruleY + 5;
}

void invoiceHeader(Band *band, const Company &c, double width)
{
    double y = band->height;
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    band->text(QRectF(0, y, width, 10), c.name, Font{18, true}, centred, QStringLiteral("hdrName"));
    y += 10;
    band->text(QRectF(0, y, width, 5), c.params.Capital, Font{9}, centred, QStringLiteral("hdrCapital"));
    y += 5;
    band->text(QRectF(0, y, width, 5.5), c.params.Statut, Font{10, true}, centred,
               QStringLiteral("hdrStatut"));
    // The status row is 5.5 high, but y moves 7, leaving 1.5 before the rule.
    y += 7;
    band->doubleRule(0, y, width);
    y += 3;
    const QStringList left = {QStringLiteral("Adresse : ") + c.params.Adr,
                              QStringLiteral("Tél. : ") + c.params.Tel,
                              QStringLiteral("Fax  : ") + c.params.Fax};
    const QStringList right = {QStringLiteral("M.F : ") + c.params.MF, QStringLiteral("A.I : ") + c.params.AI,
                               QStringLiteral("R.C : ") + c.params.RC,
                               QStringLiteral("R.I.B : ") + c.params.RIB};
    for (int i = 0; i < left.size(); ++i)
        band->text(QRectF(0, y + i * 4.5, width * 0.55, 4.5), left.at(i), Font{9});
    for (int i = 0; i < right.size(); ++i)
        band->text(QRectF(width * 0.6, y + i * 4.5, width * 0.4, 4.5), right.at(i), Font{9});
    // The height follows the right block because it has four rows to the left block's three: y +
    // 18 + 3.
    band->height = y + right.size() * 4.5 + 3;
}

} // namespace Reports
