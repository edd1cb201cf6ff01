/*
 * Turns a computed Dashboard into nine titled tables of cells, and renders any table as CSV text
 * or writes it to a file. Number cells keep plain text with a point as the decimal mark.
 * displayText groups the digits for the screen, and csvField swaps the point for a comma, so the
 * same table feeds the screen grid, the export and the printout. A table's name is its export's
 * file base name. The table order is also the order of the dashboard's tabs after its chart tab.
 */
#include "dashboardtables.h"

#include <QFile>
#include <QSaveFile>

namespace Owner
{

namespace
{

Cell text(const QString &t)
{
    return {t, false};
}

Cell amount(Money m)
{
    return {m.toPlainText(), true};
}

Cell count(int n)
{
    return {QString::number(n), true};
}

Cell hours(double h)
{
    return {QString::number(h, 'f', 1), true};
}

// Takes a share as a fraction: 0.1234 becomes "12.34", and 1 becomes "100.00".
Cell percent(double share)
{
    return {QString::number(share * 100, 'f', 2), true};
}

// The cell order matches TakingsHeaders, which every takings-style table appends after its own
// leading columns; changing one without the other shifts the columns.
QVector<Cell> takingsCells(const Takings &t)
{
    return {count(t.invoices), amount(t.totalHT), amount(t.remise), amount(t.htNet),
            amount(t.tva),     amount(t.stamp),   amount(t.ttc)};
}

const QStringList TakingsHeaders = {QStringLiteral("Factures"), QStringLiteral("Total H.T"),
                                    QStringLiteral("Remise"),   QStringLiteral("H.T ap. remise"),
                                    QStringLiteral("TVA"),      QStringLiteral("Timbre"),
                                    QStringLiteral("T.T.C.")};

// The three vehicle tables share this so they keep the same eight columns. Cars appear in the
// order given, so any ranking is up to the caller.
Table carTable(const QString &name, const QString &title, const QVector<CarUse> &cars)
{
    Table t{name,
            title,
            {QStringLiteral("Code"), QStringLiteral("Désignation"), QStringLiteral("Immatriculation"),
             QStringLiteral("Heures sous contrat"), QStringLiteral("Utilisation (%)"),
             QStringLiteral("Factures"), QStringLiteral("Recettes H.T"), QStringLiteral("Recettes T.T.C.")},
            {}};
    for (const CarUse &c : cars)
        t.rows.append({text(c.code), text(c.designation), text(c.plate), hours(c.hours), percent(c.share),
                       count(c.takings.invoices), amount(c.takings.htNet), amount(c.takings.ttc)});
    return t;
}

// Numbers only swap their decimal point for a comma ("-1234.50" becomes "-1234,50") and are never
// quoted. Text is quoted only when it holds ";", a quote or a line break, with inner quotes
// doubled: a"b;c becomes "a""b;c".
QString csvField(const Cell &cell)
{
    if (cell.number)
        return QString(cell.text).replace(QLatin1Char('.'), QLatin1Char(','));
    QString t = cell.text;
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
        t.contains(QLatin1Char('\r')))
        t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t;
}

} // namespace

QVector<Table> dashboardTables(const Dashboard &d)
{
    QVector<Table> tables;

    Table takings{QStringLiteral("recettes"),
                  QStringLiteral("Recettes par mois et mode de paiement"),
                  QStringList{QStringLiteral("Mois"), QStringLiteral("Mode de paiement")} + TakingsHeaders,
                  {}};
    // Each month gets one row per payment mode that has invoices, then its total row, which is
    // always written. After all months come one row per payment mode for the whole period, written
    // even when a mode had no invoice, and then the period total.
    for (const MonthFigures &m : d.months) {
        for (int mode = 0; mode < PaymentModeCount; ++mode)
            if (m.byMode[mode].invoices > 0)
                takings.rows.append(QVector<Cell>{text(monthLabel(m.month)), text(paymentModeText(mode))} +
                                    takingsCells(m.byMode[mode]));
        takings.rows.append(QVector<Cell>{text(monthLabel(m.month)), text(QStringLiteral("Total du mois"))} +
                            takingsCells(m.takings));
    }
    for (int mode = 0; mode < PaymentModeCount; ++mode)
        takings.rows.append(QVector<Cell>{text(QStringLiteral("Période")), text(paymentModeText(mode))} +
                            takingsCells(d.byMode[mode]));
    takings.rows.append(QVector<Cell>{text(QStringLiteral("Période")), text(QStringLiteral("Total"))} +
                        takingsCells(d.takings));
    tables.append(takings);

    Table margin{QStringLiteral("marge"),
                 QStringLiteral("Recettes, dépenses et marge par mois"),
                 {QStringLiteral("Mois"), QStringLiteral("Recettes H.T"), QStringLiteral("Dépenses"),
                  QStringLiteral("Marge")},
                 {}};
    for (const MonthFigures &m : d.months)
        margin.rows.append(
            {text(monthLabel(m.month)), amount(m.takings.htNet), amount(m.expenses), amount(m.margin())});
    margin.rows.append(
        {text(QStringLiteral("Total")), amount(d.takings.htNet), amount(d.expenses), amount(d.margin())});
    tables.append(margin);

    Table natures{QStringLiteral("depenses"),
                  QStringLiteral("Dépenses par nature"),
                  {QStringLiteral("Nature"), QStringLiteral("Montant"), QStringLiteral("Part (%)")},
                  {}};
    // Each nature's share is its amount over total expenses, using raw values: 250 over 1000 gives
    // 0.25, shown as "25.00". With no expenses every share is 0, so nothing is divided by zero.
    for (const auto &n : d.expenseNatures)
        natures.rows.append(
            {text(n.first), amount(n.second),
             percent(d.expenses.isZero() ? 0 : double(n.second.raw()) / double(d.expenses.raw()))});
    // The total row shows 100.00, or 0.00 when there are no expenses, rather than a sum of the
    // rounded shares.
    natures.rows.append(
        {text(QStringLiteral("Total")), amount(d.expenses), percent(d.expenses.isZero() ? 0 : 1)});
    tables.append(natures);

    Table use{QStringLiteral("utilisation"),
              QStringLiteral("Utilisation du parc par mois"),
              {QStringLiteral("Mois"), QStringLiteral("Heures sous contrat"),
               QStringLiteral("Heures du parc"), QStringLiteral("Utilisation (%)")},
              {}};
    for (const MonthFigures &m : d.months)
        use.rows.append(
            {text(monthLabel(m.month)), hours(m.contractHours), hours(m.fleetHours), percent(m.use())});
    use.rows.append({text(QStringLiteral("Période")), hours(d.contractHours), hours(d.fleetHours),
                     percent(d.fleetShare)});
    tables.append(use);

    tables.append(carTable(QStringLiteral("vehicules"),
                           QStringLiteral("Utilisation et recettes par véhicule"), d.cars));
    tables.append(carTable(QStringLiteral("vehicules_plus"),
                           QStringLiteral("Les dix véhicules les plus utilisés"), rankedCars(d, 10, true)));
    tables.append(carTable(QStringLiteral("vehicules_moins"),
                           QStringLiteral("Les dix véhicules les moins utilisés"), rankedCars(d, 10, false)));

    Table clients{QStringLiteral("clients"),
                  QStringLiteral("Les dix meilleurs clients"),
                  QStringList{QStringLiteral("Code"), QStringLiteral("Nom")} + TakingsHeaders,
                  {}};
    for (const ClientTakings &c : d.topClients)
        clients.rows.append(QVector<Cell>{text(c.code), text(c.name)} + takingsCells(c.takings));
    tables.append(clients);

    Table fresh{QStringLiteral("nouveaux_clients"),
                QStringLiteral("Nouveaux clients par mois"),
                {QStringLiteral("Mois"), QStringLiteral("Nouveaux clients")},
                {}};
    for (const MonthFigures &m : d.months)
        fresh.rows.append({text(monthLabel(m.month)), count(m.newClients)});
    fresh.rows.append({text(QStringLiteral("Total")), count(d.newClients)});
    tables.append(fresh);
    return tables;
}

// Text cells come back unchanged. For numbers the sign is set aside, a blank goes every three
// digits from the right of the whole part, and the decimals keep their point. Example:
// "-1234567.50" gives whole "1234567" and decimals ".50"; blanks are inserted at 4 then 1, so the
// result is "-1 234 567.50".
QString displayText(const Cell &cell)
{
    if (!cell.number)
        return cell.text;
    QString t = cell.text;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    const int dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot);
    const QString decimals = dot < 0 ? QString() : t.mid(dot);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + decimals;
}

// The header line is built from the header strings as text cells, so headers get the same quoting
// as text fields; then comes one line per row. The UTF-8 byte-order mark is put before the encoded
// text, not inside it.
QByteArray tableCsv(const Table &table)
{
    QString out;
    const auto line = [&](const QVector<Cell> &cells) {
        QStringList fields;
        for (const Cell &c : cells)
            fields << csvField(c);
        out += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    QVector<Cell> header;
    for (const QString &h : table.headers)
        header.append(text(h));
    line(header);
    for (const QVector<Cell> &row : table.rows)
        line(row);
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open,
// write or commit leaves any existing file at path as it was. On failure, error gets a message
// naming the path and the file's error string, so error must be non-null.
bool writeTableCsv(const Table &table, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(tableCsv(table)) < 0 || !file.commit()) {
        *error = QStringLiteral("Impossible d'écrire le fichier %1 :\n%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace Owner
