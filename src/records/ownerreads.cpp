#include "ownerreads.h"

#include "core/sqlvalues.h"
#include "query.h"
#include "rentalrecord.h"
#include "store/rowreader.h"
#include "store/storage.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>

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

namespace
{

// Where range passes are cheaper, a long period's lines are summed in one pass over the
// (number, total) index and joined to the contracts: one seek per contract costs several
// times a line read in that pass, so past a third of the history the pass is cheaper.
bool sumsLinesInOnePass(const QSqlDatabase &db, const QDate &first, const QDate &last, QString *error)
{
    if (!Storage::of(db).prefersRangePasses())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MIN(DATECTR), MAX(DATECTR) FROM FCTR")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const QDate oldest = SqlValues::toDate(q.value(0)), newest = SqlValues::toDate(q.value(1));
    if (!oldest.isValid() || !newest.isValid())
        return false;
    const qint64 covered = qMin(last, newest).toJulianDay() - qMax(first, oldest).toJulianDay() + 1;
    return covered * 3 > oldest.daysTo(newest) + 1;
}

} // namespace

bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last,
                            ContractCodes *codes, const std::function<void(const InvoicedContract &)> &visit,
                            QString *error)
{
    // The engine sums each contract's lines on the (number, total) index, one seek per contract
    // of the date range: the program sees one short row per invoice, never a line. Every line
    // the program writes has a total, so no sum means no line. Sums as integers: the server's
    // sum of integers is a decimal, slow to convert.
    error->clear();
    const bool onePass = sumsLinesInOnePass(db, first, last, error);
    if (!error->isEmpty())
        return false;
    QVariantMap bindings{{QStringLiteral(":FIRST"), SqlValues::fromDate(first)},
                         {QStringLiteral(":LAST"), SqlValues::fromDate(last)}};
    QString sql;
    if (onePass) {
        sql = QStringLiteral(
            "SELECT A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, A.DATECTR, CAST(L.TOT AS BIGINT) "
            "FROM FCTR A JOIN (SELECT NUMCTR, SUM(TOT) AS TOT FROM FFACT GROUP BY NUMCTR) L "
            "ON L.NUMCTR = A.NUMCTR WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'");
    } else if (Storage::of(db).prefersRangePasses()) {
        // A shorter period's contracts hold numbers of a narrow range: the lines of that range are
        // summed in one pass over the (number, total) index, which costs less there than a seek
        // per contract. The range holds every line of the period's contracts, whatever it holds
        // besides: the join keeps only theirs.
        QString lowest, highest;
        if (!readRows(
                db,
                QStringLiteral(
                    "SELECT MIN(X.NUMCTR), MAX(X.NUMCTR) FROM (SELECT NUMCTR FROM FCTR WHERE DATECTR >= "
                    ":FIRST AND DATECTR <= :LAST AND ETAT = 'C'%1) X")
                    .arg(Storage::of(db).planFence()),
                bindings,
                [&](const RowView &row) {
                    if (!row.isNull(0)) {
                        lowest = row.text(0);
                        highest = row.text(1);
                    }
                },
                error))
            return false;
        if (lowest.isEmpty() && highest.isEmpty())
            return true;
        bindings.insert(QStringLiteral(":LOWEST"), lowest);
        bindings.insert(QStringLiteral(":HIGHEST"), highest);
        sql = QStringLiteral(
            "SELECT A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, A.DATECTR, CAST(L.TOT AS BIGINT) "
            "FROM FCTR A JOIN (SELECT NUMCTR, SUM(TOT) AS TOT FROM FFACT WHERE NUMCTR >= :LOWEST "
            "AND NUMCTR <= :HIGHEST GROUP BY NUMCTR) L ON L.NUMCTR = A.NUMCTR "
            "WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'");
    } else {
        sql = QStringLiteral("SELECT A.CLIENT, A.CAR, A.MP, A.TVA, A.REMISE, A.DATECTR, "
                             "CAST((SELECT SUM(B.TOT) FROM FFACT B WHERE B.NUMCTR = A.NUMCTR) AS BIGINT) "
                             "FROM FCTR A WHERE A.DATECTR >= :FIRST AND A.DATECTR <= :LAST AND A.ETAT = 'C'");
    }
    InvoicedContract c;
    return readRows(
        db, sql, bindings,
        [&](const RowView &row) {
            if (row.isNull(6))
                return;
            c.client = codes->clients.indexOf(row.utf8(0));
            c.car = codes->cars.indexOf(row.utf8(1));
            c.mode = codes->modes.indexOf(row.utf8(2));
            c.tvaRate = row.money(3);
            c.remise = row.money(4);
            c.date = row.date(5);
            c.linesTotal = row.money(6);
            visit(c);
        },
        error);
}

namespace
{

qint64 momentOf(const QDate &day, const QTime &time)
{
    return day.toJulianDay() * 86400 + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

// The contracts that may meet [firstDay, lastDay]: they start at most the longest rental
// before it, so the (start, end) index gives a bounded range.
const char ContractsMeeting[] = "FROM FCTR WHERE DATED_CTR >= :EARLIEST AND DATED_CTR <= :LASTDAY "
                                "AND DATEF_CTR >= :FIRSTDAY AND ETAT = 'C'";

} // namespace

bool readContractSeconds(const QSqlDatabase &db, const QDate &first, const QDate &last, qint64 from,
                         qint64 to, const QVector<std::pair<qint64, qint64>> &windows, ContractCodes *codes,
                         ContractSeconds *out, QString *error)
{
    *out = ContractSeconds();
    out->perWindow.fill(0, windows.size());
    if (from >= to) // a period wholly ahead of the clock: no second of it is used yet
        return true;
    int longest = 0;
    if (!longestRentalDays(db, &longest, error))
        return false;
    longest = qMax(0, longest);
    Storage::RentalSeconds sums;
    bool summed = false;
    if (!Storage::of(db).sumRentalSeconds(db, longest, from, to, windows, &sums, &summed, error))
        return false;
    if (summed) {
        for (const auto &[code, seconds] : std::as_const(sums.perCar)) {
            const int car = codes->cars.indexOf(QByteArrayView(code));
            if (out->perCar.size() <= car)
                out->perCar.resize(car + 1);
            out->perCar[car] += seconds;
        }
        out->perWindow = sums.perWindow;
        return true;
    }
    // An engine that gives its rows quickly leaves them to be clipped here, windows in order.
    return readRows(
        db,
        QStringLiteral("SELECT CAR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR ") +
            QLatin1String(ContractsMeeting),
        {{QStringLiteral(":EARLIEST"), SqlValues::fromDate(first.addDays(-longest))},
         {QStringLiteral(":FIRSTDAY"), SqlValues::fromDate(first)},
         {QStringLiteral(":LASTDAY"), SqlValues::fromDate(last)}},
        [&](const RowView &row) {
            const qint64 start = momentOf(row.date(1), row.time(2)), end = momentOf(row.date(3), row.time(4));
            if (qMax(start, from) >= qMin(end, to))
                return;
            const int car = codes->cars.indexOf(row.utf8(0));
            if (out->perCar.size() <= car)
                out->perCar.resize(car + 1);
            out->perCar[car] += qMin(end, to) - qMax(start, from);
            // The first window that may hold the contract, found by halving.
            const auto w0 =
                std::lower_bound(windows.cbegin(), windows.cend(), start,
                                 [](const std::pair<qint64, qint64> &w, qint64 s) { return w.second <= s; });
            for (auto w = w0; w != windows.cend() && w->first < end; ++w)
                if (qMax(start, w->first) < qMin(end, w->second))
                    out->perWindow[int(w - windows.cbegin())] += qMin(end, w->second) - qMax(start, w->first);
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
             QStringLiteral(
                 "SELECT DATEDEP, SUM(MONTANT) FROM FDEP WHERE DATEDEP >= :FIRST AND DATEDEP <= :LAST "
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
             QStringLiteral(
                 "SELECT LIBELLE, SUM(MONTANT) FROM FDEP WHERE DATEDEP >= :FIRST AND DATEDEP <= :LAST "
                 "GROUP BY LIBELLE ORDER BY 2 DESC, 1"),
             {{"FIRST", SqlValues::fromDate(first)}, {"LAST", SqlValues::fromDate(last)}}, error))
        return false;
    // "VIDANGE " and "VIDANGE" are one nature: the engine's groups are joined on the trimmed label.
    QHash<QString, int> rowOf;
    while (q.next()) {
        const QString label = SqlValues::toText(q.value(0)).trimmed();
        const auto known = rowOf.constFind(label);
        if (known != rowOf.constEnd()) {
            (*natures)[*known].second += SqlValues::toMoney(q.value(1));
        } else {
            rowOf.insert(label, int(natures->size()));
            natures->append({label, SqlValues::toMoney(q.value(1))});
        }
    }
    std::stable_sort(natures->begin(), natures->end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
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
