#include "reservationlist.h"

#include "core/sqlvalues.h"
#include "records/rentalrecord.h"
#include "store/sqllistmodel.h"
#include "store/storage.h"

namespace ReservationList
{

void prepare(MasterListModel *model, const QSqlDatabase &db, const QDate &from, const QDate &to,
             const QString &client)
{
    const Qt::Alignment centred = Qt::AlignCenter;
    model->setDatabase(db);
    model->setColumns({
        {QStringLiteral("NOM"), QStringLiteral("Client"), 250},
        {QStringLiteral("DATED_CTR"), QStringLiteral("Date Départ"), 90, centred, centred, ListColumn::Date},
        {QStringLiteral("HRED_CTR"), QStringLiteral("Heure Dép."), 70, centred, centred, ListColumn::Time},
        {QStringLiteral("DATEF_CTR"), QStringLiteral("Date Retour"), 90, centred, centred, ListColumn::Date},
        {QStringLiteral("HREF_CTR"), QStringLiteral("Heure Ret."), 70, centred, centred, ListColumn::Time},
        {QStringLiteral("DESIG"), QStringLiteral("Véhicule"), 190},
        {QStringLiteral("IMMAT"), QStringLiteral("Immat."), 110},
    });
    // Selected in the grid's column order; the names are the grid's fields. Two parts, the
    // records with a return date and those without, each on a bounded range of the return
    // date's index: the rows come in the list's order as they are read, the first screenful
    // without sorting the whole window. A record's return lies between its start plus the
    // shortest and the longest record's length.
    QString error;
    int shortest = 0;
    int longest = 0;
    const bool bounded = Records::shortestRentalDays(db, &shortest, &error) &&
                         Records::longestRentalDays(db, &longest, &error);
    const QString columns = QStringLiteral(
        "SELECT B.NOM AS NOM, A.DATED_CTR AS DATED_CTR, A.HRED_CTR AS HRED_CTR, A.DATEF_CTR AS DATEF_CTR, "
        "A.HREF_CTR AS HREF_CTR, C.DESIG AS DESIG, C.IMMAT AS IMMAT, "
        "A.NUMCTR AS NUMCTR, A.ANNEE AS ANNEE, A.CLIENT AS CLIENT, A.CAR AS CAR "
        "FROM FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR ");
    QString window = QStringLiteral("A.DATED_CTR BETWEEN :DATE_D AND :DATE_F");
    if (!client.isEmpty())
        window += QStringLiteral(" AND A.CLIENT = :CLIENT");
    const QString sql =
        bounded ? columns + QStringLiteral("WHERE ") + window +
                      QStringLiteral(" AND A.DATEF_CTR BETWEEN :FIRST_END AND :LAST_END UNION ALL ") +
                      columns + QStringLiteral("WHERE ") + window + QStringLiteral(" AND A.DATEF_CTR IS NULL")
                : columns + QStringLiteral("WHERE ") + window;
    model->setSource(sql, QStringLiteral("NUMCTR"), QString(), QStringLiteral("DATEF_CTR"));
    model->setCountStatement(QStringLiteral("SELECT COUNT(*) FROM FCTR A WHERE ") + window);
    model->setOrderField(QStringLiteral("DATEF_CTR"), true);
    // An engine that sends a whole result at once would send a window of half a year with its
    // joins: there the keys are read in order and the rows a page at a time.
    model->setPagedByKey(Storage::of(db).sendsWholeResults());
    model->clearBindings();
    model->setBinding(QStringLiteral(":DATE_D"), SqlValues::fromDate(from));
    model->setBinding(QStringLiteral(":DATE_F"), SqlValues::fromDate(to));
    if (!client.isEmpty())
        model->setBinding(QStringLiteral(":CLIENT"), client);
    if (bounded) {
        model->setBinding(QStringLiteral(":FIRST_END"), SqlValues::fromDate(from.addDays(shortest)));
        model->setBinding(QStringLiteral(":LAST_END"), SqlValues::fromDate(to.addDays(longest)));
    }
}

} // namespace ReservationList
