/*
 * Produces the rental contract's printable pages: a front filled from the database, the same front
 * left blank for handwriting, and a back carrying the rental conditions. readContractFront gathers
 * the rental record, the client's name and address, the car and up to two drivers into a
 * ContractFront of ready-to-print strings. Whatever is not found keeps the struct's defaults.
 * contractFrontDocument and blankContractDocument give that struct to frontDetail, under the band
 * from frontTitle, inside a ReportBuilder. The blank form uses the same layout filled with
 * underscores. contractBackDocument lays out two wrapped columns of conditions and a closing
 * warning.
 */
#include "contractforms.h"

#include "layouthelpers.h"
#include "records/carrecords.h"
#include "records/codes.h"
#include "records/driverrecords.h"
#include "records/rentalrecord.h"
#include "textlayout.h"

#include <QRegularExpression>

namespace Reports
{

QString driverDashes()
{
    return QString(53, QLatin1Char('-'));
}

QString mileageDashes()
{
    return QString(37, QLatin1Char('-'));
}

DriverColumn DriverColumn::empty(bool first)
{
    const QString d = driverDashes();
    // The fields in declaration order are name, birth, nationality, permit, permitAt, passport,
    // passportAt and expiry; only nationality differs for the first driver.
    return {d, d, first ? QStringLiteral("ALGERIENNE") : d, d, d, d, d, d};
}

QString contractDurationText(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                             const QTime &endTime)
{
    // seconds stays 0 when either date is invalid, which yields "0 jour"; an invalid time counts
    // as midnight.
    qint64 seconds = 0;
    if (startDate.isValid() && endDate.isValid()) {
        const QDateTime start(startDate, startTime.isValid() ? startTime : QTime(0, 0));
        const QDateTime end(endDate, endTime.isValid() ? endTime : QTime(0, 0));
        seconds = start.secsTo(end);
    }
    // From 01/03 08:00 to 04/03 10:00 is 266400 s, so n is 3, rest is 7200 and the result is "3
    // jour(s) et 02 Heure(s)".
    const qint64 n = seconds / 86400;
    const qint64 rest = seconds % 86400;
    // Only whole hours are shown, padded to two digits, so a 30-minute remainder still takes the
    // "et 00 Heure(s)" form; qAbs keeps the hours positive when the end comes before the start.
    const QString h = QStringLiteral("%1").arg(qAbs(rest) / 3600, 2, 10, QLatin1Char('0'));
    // The plural form is used only above one day; n of 0 or 1, and any negative n, take the
    // singular wording.
    if (n > 1)
        return rest != 0 ? QStringLiteral("%1 jour(s) et %2 Heure(s)").arg(n).arg(h)
                         : QStringLiteral("%1 jour(s)").arg(n);
    return rest != 0 ? QStringLiteral("%1 jour et %2 Heure(s)").arg(n).arg(h)
                     : QStringLiteral("%1 jour").arg(n);
}

namespace
{

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString timeText(const QTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

} // namespace

bool readDriverColumn(const QSqlDatabase &db, const QString &client, const QString &code, DriverColumn *col,
                      QString *error)
{
    Records::DriverData d;
    bool found = false;
    // A load failure is passed on as false; a missing driver returns true and leaves col
    // untouched, so it keeps what it held, such as the dashed defaults.
    if (!Records::LoadDriver(db, client, code, &d, &found, error))
        return false;
    if (!found)
        return true;
    col->name = d.name;
    col->birth = dateText(d.birthDate) + QStringLiteral(" à ") + d.birthPlace;
    // A blank permit number prints a "..." placeholder ahead of " du " and the permit date.
    col->permit = (d.numPermis.trimmed().isEmpty() ? QStringLiteral("...     ") : d.numPermis) +
                  QStringLiteral(" du ") + dateText(d.datePermis);
    col->permitAt = d.authorityPermis;
    // Nationality is overwritten only when the record has one, so the first driver otherwise keeps
    // "ALGERIENNE" from DriverColumn::empty.
    if (!d.nationality.isEmpty())
        col->nationality = d.nationality;
    // Without a passport number, the passport, passportAt and expiry rows keep their previous
    // text.
    if (!d.numPsp.isEmpty()) {
        col->passport = d.numPsp + QStringLiteral(" du ") + dateText(d.datePsp);
        col->passportAt = d.authorityPsp;
        if (d.datePsp.isValid())
            col->expiry = d.datePsp.addDays(1825).toString(QStringLiteral("dd/MM/yyyy"));
    }
    return true;
}

bool readContractFront(const QSqlDatabase &db, const QString &recordKey, const QString &town,
                       ContractFront *out, QString *error)
{
    // f is filled locally and copied to out only at the end, so any failure returns with out
    // unchanged.
    ContractFront f;
    Records::RentalRecord record;
    bool found = false;
    if (!Records::loadRentalRecord(db, recordKey, &record, &found, error))
        return false;
    // With no record these fields keep ContractFront's defaults, but the client, car and driver
    // lookups below still run, using the default-constructed record's fields.
    if (found) {
        // Printed as number/year.
        f.number = record.number + QLatin1Char('/') + record.year;
        // A zero departure reading keeps the dashed default, to be written by hand.
        if (record.amounts.KmDp != 0)
            f.departureKm = QString::number(record.amounts.KmDp);
        f.dateStart = dateText(record.dateD);
        f.timeStart = timeText(record.timeD);
        f.dateEnd = dateText(record.dateF);
        f.timeEnd = timeText(record.timeF);
        f.duration = contractDurationText(record.dateD, record.timeD, record.dateF, record.timeF);
    }
    f.clientName = LookupClientName(db, record.client);
    f.clientAddress = LookupClientAddress(db, record.client);
    {
        Records::CarData car;
        bool carFound = false;
        if (!Records::LoadCar(db, record.car, &car, &carFound, error))
            return false;
        if (carFound) {
            f.designation = car.designation;
            f.chassis = car.serial;
            f.plate = car.plate;
            f.policy = car.policy;
            // allowedKm stays empty unless the car record marks its per-day allowance as stored.
            f.allowedKm = car.kmPerDayStored ? QString::number(car.kmPerDay) : QString();
        }
    }
    if (!readDriverColumn(db, record.client, record.driver1, &f.driver1, error))
        return false;
    // The second driver is read only when the record names one; otherwise that column keeps its
    // dashes.
    if (!record.driver2.isEmpty() && !readDriverColumn(db, record.client, record.driver2, &f.driver2, error))
        return false;
    // The town comes first, then the record's date; nothing follows ", le " when the date is
    // invalid.
    f.placeDate = town + QStringLiteral(", le ") +
                  (record.date.isValid() ? record.date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    *out = f;
    return true;
}

namespace
{

// Draws the letterhead, then a shadowed 110-wide title box centred from w/2 - 55 to w/2 + 55. The
// subtitle sits 14 below the box's top, and the band ends 23 below it.
Band frontTitle(const Company &company, double w)
{
    Band t;
    centredHeader(&t, company, w);
    const double y = t.height + 2;
    t.box(QRectF(w / 2 - 55, y, 110, 12), true, 0.5);
    t.text(QRectF(w / 2 - 55, y, 110, 12), QStringLiteral("CONTRAT DE LOCATION"), Font{18, true},
           Qt::AlignCenter);
    t.text(QRectF(0, y + 14, w, 6), QStringLiteral("ET ATTESTATION DE CIRCULATION"), Font{11, true},
           Qt::AlignCenter);
    t.height = y + 23;
    return t;
}

QString underscores(int n)
{
    return QString(n, QLatin1Char('_'));
}

// Draws the whole front from top to bottom, moving y down by each block's height. blank selects
// the handwriting version: the client rows span almost the full width, and the contract number
// gets its own line instead of the box at the right.
Band frontDetail(const ContractFront &v, bool blank, double w)
{
    Band d;
    const Font value{9.5, true};
    const Font cap{9};
    double y = 0;
    d.text(QRectF(0, y, 40, 6), QStringLiteral("Client : "), Font{11, true, false, true});
    y += 7;
    const double boxH = 16;
    d.box(QRectF(0, y, w, boxH));
    // w - 50 leaves room for the 40-wide number box at w - 44.
    const double nameW = blank ? w - 4 : w - 50;
    d.text(QRectF(2, y + 1, 20, 7), QStringLiteral("Nom : "), cap);
    d.text(QRectF(22, y + 1, nameW - 22, 7), v.clientName, Font{12, true}, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lNom"));
    d.text(QRectF(2, y + 8, 20, 7), QStringLiteral("Adresse : "), cap);
    d.text(QRectF(22, y + 8, nameW - 22, 7), v.clientAddress, value, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lAdresse"));
    if (!blank) {
        const QRectF numBox(w - 44, y + 1.5, 40, boxH - 3);
        d.box(numBox, true, 0.4);
        d.text(QRectF(numBox.x(), numBox.y(), numBox.width(), 6), QStringLiteral("N° Contrat"), Font{9, true},
               Qt::AlignCenter);
        d.line(QPointF(numBox.x(), numBox.y() + 6), QPointF(numBox.right(), numBox.y() + 6));
        d.text(QRectF(numBox.x(), numBox.y() + 6, numBox.width(), numBox.height() - 6), v.number,
               Font{11, true}, Qt::AlignCenter, QStringLiteral("lNumero"));
    }
    y += boxH + 3;
    if (blank) {
        d.text(QRectF(0, y, 26, 6), QStringLiteral("N° Contrat : "), Font{10, true});
        d.text(QRectF(26, y, 60, 6), v.number, value, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("lNumero"));
        y += 7;
    }

    // Drivers, two columns under grey bars.
    const double colW = (w - 4) / 2;
    const QStringList rows = {QStringLiteral("Nom : "),         QStringLiteral("Né(e) le : "),
                              QStringLiteral("Nationalité : "), QStringLiteral("P.C N° : "),
                              QStringLiteral("Délivré à : "),   QStringLiteral("Passep. n° : "),
                              QStringLiteral("Délivré à : "),   QStringLiteral("Expirant le : ")};
    // Both columns read y by reference without changing it, so they sit side by side. Item names
    // join the prefix and the row, giving for example "d1Nom" and "d2Nom".
    const auto column = [&](double x, const QString &title, const DriverColumn &c, const QString &prefix) {
        d.shade(QRectF(x, y, colW, 6), QColor(200, 200, 200), true);
        d.text(QRectF(x, y, colW, 6), title, Font{10, true}, Qt::AlignCenter);
        const QStringList values = {c.name,     c.birth,    c.nationality, c.permit,
                                    c.permitAt, c.passport, c.passportAt,  c.expiry};
        const QStringList names = {QStringLiteral("Nom"),         QStringLiteral("Naissance"),
                                   QStringLiteral("Nationalite"), QStringLiteral("Permis"),
                                   QStringLiteral("PermisA"),     QStringLiteral("Passeport"),
                                   QStringLiteral("PasseportA"),  QStringLiteral("Expiration")};
        for (int i = 0; i < rows.size(); ++i) {
            d.text(QRectF(x, y + 7 + i * 5.2, 24, 5.2), rows.at(i), Font{8.5},
                   Qt::AlignRight | Qt::AlignVCenter);
            d.text(QRectF(x + 24, y + 7 + i * 5.2, colW - 24, 5.2), values.at(i), Font{8.5, true},
                   Qt::AlignLeft | Qt::AlignVCenter, prefix + names.at(i));
        }
    };
    column(0, QStringLiteral("1er conducteur"), v.driver1, QStringLiteral("d1"));
    column(colW + 4, QStringLiteral("2éme conducteur"), v.driver2, QStringLiteral("d2"));
    // A 6-high title bar, eight rows of 5.2 starting 7 down, and 3 of spacing move y down by 51.6.
    y += 7 + rows.size() * 5.2 + 3;

    d.text(QRectF(0, y, 40, 6), QStringLiteral("Véhicule : "), Font{11, true, false, true});
    y += 7;
    // Five rows of 6.2 plus 2 of padding make 33.
    const double vh = 5 * 6.2 + 2;
    d.box(QRectF(0, y, w, vh));
    double r = y + 1;
    // Each pair draws a right-aligned caption and then its value on row r, read by reference, so
    // each r += 6.2 moves every later pair down one row.
    const auto pair = [&](double x, double capW, double valW, const QString &caption, const QString &val,
                          const QString &name) {
        d.text(QRectF(x, r, capW, 6.2), caption, cap, Qt::AlignRight | Qt::AlignVCenter);
        d.text(QRectF(x + capW, r, valW, 6.2), val, value, Qt::AlignLeft | Qt::AlignVCenter, name);
    };
    pair(0, 40, 56, QStringLiteral("Type : "), v.designation, QStringLiteral("lType"));
    pair(96, 44, 50, QStringLiteral("Immatriculation : "), v.plate, QStringLiteral("lImmat"));
    r += 6.2;
    pair(0, 40, 56, QStringLiteral("Chassis N° : "), v.chassis, QStringLiteral("lChassis"));
    pair(96, 44, 50, QStringLiteral("N° de Police d'assurance : "), v.policy, QStringLiteral("lPolice"));
    r += 6.2;
    pair(0, 40, 50, QStringLiteral("Durée de la location : "), v.duration, QStringLiteral("lDuree"));
    pair(90, 20, 25, QStringLiteral("Allant du : "), v.dateStart, QStringLiteral("lDateD"));
    pair(135, 9, 45, QStringLiteral("au : "), v.dateEnd, QStringLiteral("lDateF"));
    r += 6.2;
    // All three readings share the row: the departure's dashes get the room, the return's
    // line (written by hand) is drawn finer.
    pair(0, 40, 52, QStringLiteral("Km de départ : "), v.departureKm, QStringLiteral("lKmDep"));
    pair(92, 23, 16, QStringLiteral("Km autorisé : "), v.allowedKm, QStringLiteral("lKmAut"));
    pair(131, 24, 35, QStringLiteral("Km au retour : "),
         blank ? underscores(24) : QString(30, QLatin1Char('-')), QStringLiteral("lKmRet"));
    // The last item is the value text that pair just added, so only the return reading takes the
    // smaller font.
    d.items.last().font = Font{8};
    r += 6.2;
    pair(0, 40, 40, QStringLiteral("Heure de départ : "), v.timeStart, QStringLiteral("lHeureD"));
    pair(90, 36, 40, QStringLiteral("Heure de retour : "), v.timeEnd, QStringLiteral("lHeureF"));
    y += vh + 4;

    // Inspection boxes.
    const QString dashes44(44, QLatin1Char('-'));
    // A 6-high title bar, four 6-high rows and 2 of padding make 32.
    const double bh = 6 + 4 * 6 + 2;
    d.box(QRectF(0, y, colW, bh));
    d.shade(QRectF(0, y, colW, 6), QColor(200, 200, 200), true);
    d.text(QRectF(0, y, colW, 6), QStringLiteral("Fiche descriptive"), Font{10, true}, Qt::AlignCenter);
    const QStringList left = {QStringLiteral("Observation le : "), QStringLiteral("Carrosserie : "),
                              QStringLiteral("Interieur : "), QStringLiteral("Moteur : ")};
    for (int i = 0; i < left.size(); ++i) {
        d.text(QRectF(1, y + 7 + i * 6, 28, 6), left.at(i), Font{8.5}, Qt::AlignRight | Qt::AlignVCenter);
        d.text(QRectF(29, y + 7 + i * 6, colW - 30, 6), dashes44, Font{8.5});
    }
    // The return box has only its date row; the rest is left empty for writing.
    d.box(QRectF(colW + 4, y, colW, bh));
    d.shade(QRectF(colW + 4, y, colW, 6), QColor(200, 200, 200), true);
    d.text(QRectF(colW + 4, y, colW, 6), QStringLiteral("Restitution"), Font{10, true}, Qt::AlignCenter);
    d.text(QRectF(colW + 5, y + 7, 28, 6), QStringLiteral("Observation le : "), Font{8.5},
           Qt::AlignRight | Qt::AlignVCenter);
    d.text(QRectF(colW + 33, y + 7, colW - 30, 6), dashes44, Font{8.5});
    y += bh + 4;

    Item &cert =
        d.text(QRectF(0, y, w, 10),
               QStringLiteral("Je certifie que les informations portées dérrière sont vraies et j'ai pris "
                              "connaissance des conditions et obligations que j'accepte."),
               Font{9.5, true, false, true}, Qt::AlignLeft | Qt::AlignTop);
    // wrap lets the certification sentence break across lines inside its 10-high rect.
    cert.wrap = true;
    y += 13;
    d.text(QRectF(0, y, 64, 6), v.placeDate, Font{10}, Qt::AlignLeft | Qt::AlignVCenter,
           QStringLiteral("lVilleDate"));
    d.text(QRectF(64, y, 62, 6), QStringLiteral("Cachet et signature"), Font{10, true}, Qt::AlignCenter);
    d.text(QRectF(126, y, 64, 6), QStringLiteral("Signature du client"), Font{10, true}, Qt::AlignCenter);
    d.text(QRectF(126, y + 6, 64, 5), QStringLiteral("(avec la mention LU ET APPROUVE)"), Font{8},
           Qt::AlignCenter);
    // 34 leaves room below the captions for the stamp and both signatures.
    y += 34;
    d.text(QRectF(0, y, 22, 6), QStringLiteral("Important : "), Font{9.5, true, false, true});
    d.text(
        QRectF(22, y, w - 22, 6),
        QStringLiteral("Le présent document doit être présenté à tout contrôle de police ou de gendarmerie"),
        Font{9.5, true, true});
    d.height = y + 7;
    return d;
}

} // namespace

Document contractFrontDocument(const ContractFront &values, const Company &company)
{
    // The title band goes on the first page only, and the detail is one band, so addDetail never
    // splits it across pages.
    ReportBuilder builder(QStringLiteral("Contrat de location"), Paper::A4);
    builder.setTitleBand(frontTitle(company, builder.contentWidth()));
    builder.addDetail(frontDetail(values, false, builder.contentWidth()));
    return builder.finish();
}

Document blankContractDocument(const Company &company)
{
    // Starts from ContractFront's defaults and overwrites every printed field with underscores;
    // the driver, mileage and duration defaults are all replaced.
    ContractFront v;
    v.number = underscores(12);
    v.clientName = v.clientAddress = underscores(51);
    DriverColumn c;
    c.name = c.birth = c.nationality = c.permit = c.permitAt = c.passport = c.passportAt = c.expiry =
        underscores(36);
    v.driver1 = v.driver2 = c;
    v.designation = underscores(43);
    v.chassis = underscores(38);
    v.duration = v.departureKm = underscores(22);
    v.dateStart = underscores(12);
    v.allowedKm = v.timeStart = underscores(9);
    v.timeEnd = underscores(8);
    v.plate = v.policy = v.dateEnd = underscores(24);
    // Only the town comes from the company parameters; the date is left as slots to fill in.
    v.placeDate = company.params.Ville + QStringLiteral(", le ___/___/______");
    ReportBuilder builder(QStringLiteral("Contrat de location - vierge"), Paper::A4);
    builder.setTitleBand(frontTitle(company, builder.contentWidth()));
    builder.addDetail(frontDetail(v, true, builder.contentWidth()));
    return builder.finish();
}

namespace
{

// One paragraph of the conditions. A Heading prints in a larger font on its own, an Item spans the
// full column, and a Numbered paragraph is indented by 5.
struct Para {
    enum Kind { Heading, Item, Numbered } kind;
    QString text;
};

QList<Para> leftColumn()
{
    // This list ends on the section 4 heading, whose items open rightColumn.
    return {
        {Para::Heading, QStringLiteral("1- Conditions de location")},
        {Para::Item, QStringLiteral("- Le locataire doit être âgé de plus de 25 ans.")},
        {Para::Item,
         QStringLiteral("- Il justifie de ses nom, prénoms et adresse par la présentation de son permis "
                        "de conduire, de sa carte d'identité ou de son passeport.")},
        {Para::Item, QStringLiteral("- Il présente un permis de conduire obtenu depuis au moins 2 ans.")},
        {Para::Item,
         QStringLiteral("- Il laisse en dépôt son passeport et une caution de 30 000.00 DA, en espèces ou "
                        "par chèque certifié.")},
        {Para::Item,
         QStringLiteral("- Une société locataire justifie de son inscription au registre du commerce et, "
                        "lorsque le signataire n'est pas son représentant légal, d'un pouvoir de louer "
                        "en son nom.")},
        {Para::Item, QStringLiteral("- Le montant total de la location est payable d'avance.")},
        {Para::Item,
         QStringLiteral("- Toute réservation exige le versement d'une avance de 3 000.00 DA ; elle est "
                        "confirmée ou annulée 48 heures à l'avance.")},
        {Para::Item,
         QStringLiteral("- Le kilométrage autorisé est de 350 km par 24 heures ; chaque kilomètre "
                        "supplémentaire est facturé 10.00 DA.")},
        {Para::Item,
         QStringLiteral("- Tout retard de moins de 2 heures est facturé 250.00 DA par heure ; au-delà, "
                        "une journée de location supplémentaire est due.")},
        {Para::Item,
         QStringLiteral("- Un véhicule rendu moins propre qu'au départ entraîne des frais de lavage de "
                        "800.00 DA.")},
        {Para::Item,
         QStringLiteral("- Le carburant, ainsi que le carburant manquant au retour, est à la charge du "
                        "client.")},
        {Para::Heading, QStringLiteral("2 - Qu'est ce que je loue")},
        {Para::Item,
         QStringLiteral("- Le véhicule décrit dans la fiche technique, que le locataire remplit avec "
                        "l'agence avant de prendre le véhicule et qu'il accepte ainsi.")},
        {Para::Heading, QStringLiteral("3 - Pour quelle utilisation du véhicule")},
        {Para::Item, QStringLiteral("- La location est personnelle et ne peut être cédée.")},
        {Para::Item,
         QStringLiteral("- Hors utilisation, le véhicule est fermé à clé et les clés ne sont jamais "
                        "laissées à l'intérieur.")},
        {Para::Item,
         QStringLiteral("- Le contrat, le véhicule, ses équipements ou son outillage ne sont jamais "
                        "cédés, vendus, hypothéqués ni donnés en gage.")},
        {Para::Heading, QStringLiteral("4 - Qui est autorisé à conduire")},
    };
}

QList<Para> rightColumn()
{
    // The first two items continue section 4, whose heading ends the left column.
    return {
        {Para::Item,
         QStringLiteral("- Seul le conducteur désigné au contrat est couvert par l'assurance de "
                        "l'agence ; à défaut, le locataire supporte seul la totalité du coût d'un "
                        "sinistre.")},
        {Para::Item, QStringLiteral("- Le locataire répond des conséquences financières de l'utilisation du "
                                    "véhicule par tout conducteur agréé.")},
        {Para::Heading, QStringLiteral("ATTENTION : ")},
        {Para::Item,
         QStringLiteral("- Les réparations dues à l'emploi d'un carburant inadapté sont à la charge du "
                        "locataire.")},
        {Para::Item,
         QStringLiteral("- Le locataire accepte que l'agence lui facture les frais supplémentaires dus.")},
        {Para::Item, QStringLiteral("- Il répond seul des amendes, contraventions et mises en fourrière.")},
        {Para::Item, QStringLiteral("- Il ne fait pas sortir le véhicule du territoire national.")},
        {Para::Heading, QStringLiteral("5 - Quelles sont mes obligations en cas d'accident ou de vol ?")},
        {Para::Numbered,
         QStringLiteral("1. Déclarer tout vol ou tentative de vol aux services de police ou de "
                        "gendarmerie et à l'agence dès qu'il en a connaissance.")},
        {Para::Numbered,
         QStringLiteral("2. Déclarer immédiatement à l'agence tout accident de la circulation, avec "
                        "un constat amiable lisible signé des deux parties et les coordonnées des "
                        "témoins.")},
        {Para::Numbered,
         QStringLiteral("3. Après un accident sans tiers, remplir seul un constat dans les 24 "
                        "heures.")},
    };
}

// Amounts in running text break as a whole: "30 000.00 DA" never ends a line on "30".
QString keepAmountsTogether(QString text)
{
    // A space becomes a no-break space when a digit comes before it and three digits or the word
    // "DA" follow. "30 000.00 DA" keeps both of its spaces unbreakable, while "2 ans" and "350 km"
    // are left as they are.
    static const QRegularExpression group(QStringLiteral("(\\d) (?=\\d{3}\\b|DA\\b)"));
    return text.replace(group, QStringLiteral("\\1\u00A0"));
}

// Stacks paragraphs down one column from y and returns the y just past the last one, trailing gap
// included, so the caller can place what follows.
double layColumn(Band *b, const QList<Para> &paras, double x, double y, double width)
{
    // Each text takes the height of its own lines, so every gap is the same.
    const double gap = 1.2;
    for (const Para &p : paras) {
        if (p.kind == Para::Heading) {
            const Font font{10, true, false, true};
            // Headings get 2 of extra space above them and are not passed through
            // keepAmountsTogether.
            y += 2;
            const double h = wrappedHeight(p.text, font, width);
            Item &it = b->text(QRectF(x, y, width, h), p.text, font, Qt::AlignLeft | Qt::AlignTop);
            it.wrap = true;
            y += h + gap;
        } else {
            const Font font{8.5};
            // The indent both shifts and narrows the rect, so the wrapped height is measured at
            // the width actually used.
            const double indent = p.kind == Para::Numbered ? 5 : 0;
            const QString text = keepAmountsTogether(p.text);
            const double h = wrappedHeight(text, font, width - indent);
            Item &it =
                b->text(QRectF(x + indent, y, width - indent, h), text, font, Qt::AlignLeft | Qt::AlignTop);
            it.wrap = true;
            y += h + gap;
        }
    }
    return y;
}

} // namespace

Document contractBackDocument()
{
    ReportBuilder builder(QStringLiteral("Contrat de location"), Paper::A4);
    const double w = builder.contentWidth();
    Band b;
    b.text(QRectF(0, 0, w, 10), QStringLiteral("CONDITIONS DE LOCATION"), Font{16, true, true, true},
           Qt::AlignCenter);
    // Two equal columns with an 8 gutter between them, both starting 14 down, under the 10-high
    // title.
    const double colW = (w - 8) / 2;
    const double leftBottom = layColumn(&b, leftColumn(), 0, 14, colW);
    // The warning goes under whichever column ends lower.
    const double bottom = qMax(leftBottom, layColumn(&b, rightColumn(), colW + 8, 14, colW));
    Item &warn =
        b.text(QRectF(0, bottom + 8, w, 20),
               QStringLiteral("EN CAS D'ACCIDENT, LA REMISE EN ÉTAT COMPLÈTE DU VÉHICULE ET LES FRAIS DE SON "
                              "IMMOBILISATION SONT À LA CHARGE DU CLIENT."),
               Font{12, true, false, true}, Qt::AlignCenter);
    warn.wrap = true;
    b.text(QRectF(w - 70, bottom + 40, 70, 7), QStringLiteral("LU ET APPROUVE"), Font{11, true, false, true},
           Qt::AlignCenter);
    // The height is the 40 offset plus the 7-high approval line plus 1.
    b.height = bottom + 48;
    // The page is one detail band; if it is taller than the page, addDetail still places it, since
    // it is the first detail on that page.
    builder.addDetail(b);
    return builder.finish();
}

} // namespace Reports
