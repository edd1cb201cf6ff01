#include "reservationlist.h"

#include "core/sqlvalues.h"
#include "store/sqllistmodel.h"

namespace ReservationList {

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
    // Selected in the grid's column order; the names are the grid's fields.
    QString sql = QStringLiteral(
        "SELECT B.NOM AS NOM, A.DATED_CTR AS DATED_CTR, A.HRED_CTR AS HRED_CTR, A.DATEF_CTR AS DATEF_CTR, "
        "A.HREF_CTR AS HREF_CTR, C.DESIG AS DESIG, C.IMMAT AS IMMAT, "
        "A.NUMCTR AS NUMCTR, A.ANNEE AS ANNEE, A.CLIENT AS CLIENT, A.CAR AS CAR "
        "FROM FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR "
        "WHERE A.DATED_CTR BETWEEN :DATE_D AND :DATE_F");
    if (!client.isEmpty())
        sql += QStringLiteral(" AND A.CLIENT = :CLIENT");
    model->setSource(sql, QStringLiteral("NUMCTR"), QString(), QStringLiteral("DATEF_CTR"));
    model->setOrderField(QStringLiteral("DATEF_CTR"), true);
    model->clearBindings();
    model->setBinding(QStringLiteral(":DATE_D"), SqlValues::fromDate(from));
    model->setBinding(QStringLiteral(":DATE_F"), SqlValues::fromDate(to));
    if (!client.isEmpty())
        model->setBinding(QStringLiteral(":CLIENT"), client);
}

} // namespace ReservationList
