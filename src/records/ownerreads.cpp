#include "ownerreads.h"

#include "core/sqlvalues.h"
#include "query.h"
#include "rentalrecord.h"
#include "store/rowreader.h"

#include <QMap>

namespace Records
{

int CodeIndex::indexOf(QByteArrayView utf8)
{
    // QString::trimmed's spaces outside ASCII, and longer codes, take the string path.
    bool ascii = utf8.size() <= 7;
    for (qsizetype i = 0; ascii && i < utf8.size(); ++i)
        ascii = uchar(utf8.at(i)) < 0x80;
    if (!ascii)
        return indexOf(QString::fromUtf8(utf8));
    const QByteArrayView t = utf8.trimmed();
    if (t.size() == 1 && m_single[uchar(t.at(0))] > 0)
        return m_single[uchar(t.at(0))] - 1;
    quint64 key = quint64(t.size());
    for (qsizetype i = 0; i < t.size(); ++i)
        key |= quint64(uchar(t.at(i))) << (8 * (i + 1));
    const auto it = m_short.constFind(key);
    return it != m_short.constEnd() ? *it : add(qint64(key), QString::fromLatin1(t));
}

int CodeIndex::indexOf(const QString &code)
{
    const QString t = code.trimmed();
    const QByteArray bytes = t.toUtf8();
    if (bytes.size() <= 7 && t.size() == bytes.size())
        return indexOf(QByteArrayView(bytes));
    const auto it = m_long.constFind(t);
    return it != m_long.constEnd() ? *it : add(-1, t);
}

int CodeIndex::add(qint64 shortKey, const QString &code)
{
    const int index = int(m_codes.size());
    m_codes.append(code);
    if (shortKey >= 0)
        m_short.insert(quint64(shortKey), index);
    if (shortKey >= 0 && (shortKey & 0xff) == 1)
        m_single[(shortKey >> 8) & 0x7f] = index + 1;
    else
        m_long.insert(code, index);
    return index;
}

bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last, ContractCodes *codes,
                            const std::function<void(const InvoicedContract &)> &visit, QString *error)
{
    // The engine sums each contract's lines on the (number, total) index, one seek per contract
    // of the date range: the program sees one short row per invoice, never a line. Every line
    // the program writes has a total, so no sum means no line.
    InvoicedContract c;
    return readRows(
        db,
        QStringLiteral("SELECT A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, "
                       "(SELECT SUM(B.TOT) FROM FFACT B WHERE B.NUMCTR = A.NUMCTR) "
                       "FROM FCTR A WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'"),
        {{QStringLiteral(":FIRST"), SqlValues::fromDate(first)}, {QStringLiteral(":LAST"), SqlValues::fromDate(last)}},
        [&](const RowView &row) {
            if (row.isNull(5))
                return;
            c.client = codes->clients.indexOf(row.utf8(0));
            c.car = codes->cars.indexOf(row.utf8(1));
            c.mode = codes->modes.indexOf(row.utf8(2));
            c.tvaRate = row.money(3);
            c.remise = row.money(4);
            c.linesTotal = row.money(5);
            visit(c);
        },
        error);
}

bool visitContractSpans(const QSqlDatabase &db, const QDate &first, const QDate &last, ContractCodes *codes,
                        const std::function<void(const ContractSpan &)> &visit, QString *error)
{
    // Bounded on both sides of the start date, so the (start, end) index gives the period's
    // contracts and not every one that started before its end.
    int longest = 0;
    if (!longestRentalDays(db, &longest, error))
        return false;
    return readRows(
        db,
        QStringLiteral("SELECT CAR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR FROM FCTR "
                       "WHERE DATED_CTR >= :EARLIEST AND DATED_CTR <= :LAST AND DATEF_CTR >= :FIRST AND ETAT = 'C'"),
        {{QStringLiteral(":EARLIEST"), SqlValues::fromDate(first.addDays(-qMax(0, longest)))},
         {QStringLiteral(":FIRST"), SqlValues::fromDate(first)},
         {QStringLiteral(":LAST"), SqlValues::fromDate(last)}},
        [&](const RowView &row) {
            ContractSpan s;
            s.car = codes->cars.indexOf(row.utf8(0));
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
