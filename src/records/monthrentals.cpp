#include "monthrentals.h"

#include "core/sqlvalues.h"
#include "rentalrecord.h"
#include "store/storage.h"

namespace Records
{

bool visitMonthRentals(const QSqlDatabase &db, const QDate &first, const QDate &last,
                       const std::function<void(const RowView &)> &visit, QString *error)
{
    // A record running through the whole month started at most the longest record's length
    // before the month's end: that bounds its search to a range of start dates, whatever the
    // history holds before or after the month.
    int longest = 0;
    if (!longestRentalDays(db, &longest, error))
        return false;
    // Overlap of the month, both bounds included, in three disjoint parts that each read one
    // date range: what starts in the month, what ends in it having started before, what runs
    // through it. The end date is kept unindexed there: a planner that took its index would
    // walk the unbounded end-date side. Each client's name is read by its key: a join had the
    // server hash every client of the agency at each redraw. No ORDER BY: given one, the
    // engine scans the car index whole rather than sort a few thousand rows.
    const QString columns = QStringLiteral(
        "SELECT NUMCTR, CLIENT, CAR, DATED_CTR, DATEF_CTR, HRED_CTR, HREF_CTR, ETAT FROM FCTR ");
    const QString sql =
        QStringLiteral(
            "SELECT A.NUMCTR, A.CLIENT, A.CAR, A.DATED_CTR, A.DATEF_CTR, A.HRED_CTR, A.HREF_CTR, A.ETAT, "
            "(SELECT B.NOM FROM FCLD B WHERE B.CODE = A.CLIENT) FROM (") +
        columns + QStringLiteral("WHERE DATED_CTR BETWEEN :DATE_D AND :DATE_F UNION ALL ") + columns +
        QStringLiteral("WHERE DATEF_CTR BETWEEN :DATE_D AND :DATE_F AND DATED_CTR < :DATE_D UNION ALL ") +
        columns +
        QStringLiteral("WHERE DATED_CTR >= :FIRST_START AND DATED_CTR < :DATE_D AND %1 > :DATE_F")
            .arg(Storage::of(db).unindexed(QStringLiteral("DATEF_CTR"))) +
        QStringLiteral(") A");
    return readRows(db, sql,
                    {{QStringLiteral(":DATE_D"), SqlValues::fromDate(first)},
                     {QStringLiteral(":DATE_F"), SqlValues::fromDate(last)},
                     {QStringLiteral(":FIRST_START"), SqlValues::fromDate(last.addDays(-longest))}},
                    visit, error);
}

} // namespace Records
