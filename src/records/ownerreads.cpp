#include "ownerreads.h"

#include "core/sqlvalues.h"
#include "query.h"
#include "store/rowreader.h"

#include <QMap>

namespace Records
{

bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last,
                            const std::function<void(const InvoicedContract &)> &visit, QString *error)
{
    // One correlated sum per contract over the (number, total) index: no grouping of the whole
    // period. Every line the program writes has a total, so no sum means no line.
    return readRows(
        db,
        QStringLiteral("SELECT A.NUMCTR, A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, "
                       "(SELECT SUM(B.TOT) FROM FFACT B WHERE B.NUMCTR = A.NUMCTR) "
                       "FROM FCTR A WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'"),
        {{QStringLiteral(":FIRST"), SqlValues::fromDate(first)}, {QStringLiteral(":LAST"), SqlValues::fromDate(last)}},
        [&](const RowView &row) {
            if (row.isNull(6))
                return;
            InvoicedContract c;
            c.number = row.text(0).trimmed();
            c.client = row.text(1).trimmed();
            c.car = row.text(2).trimmed();
            c.mp = row.text(3).trimmed();
            c.tvaRate = row.money(4);
            c.remise = row.money(5);
            c.linesTotal = row.money(6);
            visit(c);
        },
        error);
}

bool visitContractSpans(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        const std::function<void(const ContractSpan &)> &visit, QString *error)
{
    return readRows(
        db,
        QStringLiteral("SELECT CAR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
                       "WHERE DATEF_CTR >= :FIRST AND DATED_CTR <= :LAST AND ETAT = 'C'"),
        {{QStringLiteral(":FIRST"), SqlValues::fromDate(first)}, {QStringLiteral(":LAST"), SqlValues::fromDate(last)}},
        [&](const RowView &row) {
            ContractSpan s;
            s.car = row.text(0).trimmed();
            s.dateD = row.date(1);
            s.timeD = row.time(2);
            s.dateF = row.date(3);
            s.timeF = row.time(4);
            visit(s);
        },
        error);
}

bool readExpensesPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        QVector<std::pair<QDate, Money>> *days, QString *error)
{
    days->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q,
             QStringLiteral("SELECT DATEDEP, SUM(MONTANT) FROM FDEP WHERE DATEDEP >= :FIRST AND DATEDEP <= :LAST "
                            "GROUP BY DATEDEP ORDER BY DATEDEP"),
             {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
        return false;
    while (q.next())
        days->append({SqlValues::toDate(q.value(0)), SqlValues::toMoney(q.value(1))});
    return true;
}

bool readExpensesPerNature(const QSqlDatabase &db, const QDate &first, const QDate &last,
                           QVector<std::pair<QString, Money>> *natures, QString *error)
{
    natures->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q,
             QStringLiteral("SELECT LIBELLE, SUM(MONTANT) FROM FDEP WHERE DATEDEP >= :FIRST AND DATEDEP <= :LAST "
                            "GROUP BY LIBELLE ORDER BY 2 DESC, 1"),
             {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
        return false;
    while (q.next())
        natures->append({SqlValues::toText(q.value(0)).trimmed(), SqlValues::toMoney(q.value(1))});
    return true;
}

bool readNewClientsPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                          QVector<std::pair<QDate, int>> *days, QString *error)
{
    days->clear();
    QMap<QDate, int> count;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!run(q,
                 QStringLiteral("SELECT DATEC, COUNT(*) FROM FCLD WHERE DATEC >= :FIRST AND DATEC <= :LAST "
                                "GROUP BY DATEC"),
                 {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
            return false;
        while (q.next())
            count[SqlValues::toDate(q.value(0))] += q.value(1).toInt();
    }
    {
        // The client screen leaves the creation date empty: such a client counts from its
        // first rental record, one seek per client over the (client, date) index.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!run(q,
                 QStringLiteral("SELECT G.FIRSTDAY, COUNT(*) FROM (SELECT (SELECT MIN(B.DATECTR) FROM FCTR B "
                                "WHERE B.CLIENT = A.CODE) AS FIRSTDAY FROM FCLD A WHERE A.DATEC IS NULL) G "
                                "WHERE G.FIRSTDAY >= :FIRST AND G.FIRSTDAY <= :LAST GROUP BY G.FIRSTDAY"),
                 {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
            return false;
        while (q.next())
            count[SqlValues::toDate(q.value(0))] += q.value(1).toInt();
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        days->append({it.key(), it.value()});
    return true;
}

} // namespace Records
