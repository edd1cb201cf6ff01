#include "ownerreads.h"

#include "core/sqlvalues.h"
#include "query.h"

#include <QMap>

namespace Records
{

bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last,
                            const std::function<void(const InvoicedContract &)> &visit, QString *error)
{
    // One correlated sum per contract over the lines' index: no grouping of the whole period.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q,
             QStringLiteral("SELECT A.NUMCTR, A.DATECTR, A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, "
                            "(SELECT SUM(B.TOT) FROM FFACT B WHERE B.NUMCTR = A.NUMCTR), "
                            "(SELECT COUNT(*) FROM FFACT B WHERE B.NUMCTR = A.NUMCTR) "
                            "FROM FCTR A WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'"),
             {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
        return false;
    while (q.next()) {
        if (q.value(8).toLongLong() == 0)
            continue;
        InvoicedContract c;
        c.number = SqlValues::toText(q.value(0)).trimmed();
        c.date = SqlValues::toDate(q.value(1));
        c.client = SqlValues::toText(q.value(2)).trimmed();
        c.car = SqlValues::toText(q.value(3)).trimmed();
        c.mp = SqlValues::toText(q.value(4)).trimmed();
        c.tvaRate = SqlValues::toMoney(q.value(5));
        c.remise = SqlValues::toMoney(q.value(6));
        c.linesTotal = SqlValues::toMoney(q.value(7));
        visit(c);
    }
    return true;
}

bool visitContractSpans(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        const std::function<void(const ContractSpan &)> &visit, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q,
             QStringLiteral("SELECT CAR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
                            "WHERE DATEF_CTR >= :FIRST AND DATED_CTR <= :LAST AND ETAT = 'C'"),
             {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
        return false;
    while (q.next()) {
        ContractSpan s;
        s.car = SqlValues::toText(q.value(0)).trimmed();
        s.dateD = SqlValues::toDate(q.value(1));
        s.timeD = SqlValues::toTime(q.value(2));
        s.dateF = SqlValues::toDate(q.value(3));
        s.timeF = SqlValues::toTime(q.value(4));
        visit(s);
    }
    return true;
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
        // first rental record.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!run(q,
                 QStringLiteral("SELECT MIN(B.DATECTR) FROM FCLD A, FCTR B WHERE A.DATEC IS NULL AND "
                                "B.CLIENT = A.CODE GROUP BY A.CODE HAVING MIN(B.DATECTR) >= :FIRST AND "
                                "MIN(B.DATECTR) <= :LAST"),
                 {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
            return false;
        while (q.next())
            count[SqlValues::toDate(q.value(0))] += 1;
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        days->append({it.key(), it.value()});
    return true;
}

} // namespace Records
