#include "serverrentalseconds.h"

#include "core/sqlvalues.h"
#include "rowreader.h"

#include <QHash>

#include <algorithm>

namespace
{

// The server's spelling of a moment: days from 1 January 2000, Julian day 2 451 545. The
// time's seconds as a double (EXTRACT would give a slow decimal).
QString serverMoment(const QString &date, const QString &time)
{
    return QStringLiteral("((CAST(%1 - DATE '2000-01-01' AS BIGINT) + 2451545) * 86400 "
                          "+ COALESCE(CAST(FLOOR(DATE_PART('epoch', %2)) AS BIGINT), 0))")
        .arg(date, time);
}

QString serverArray(const QStringList &items)
{
    return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString serverArray(const QVector<qint64> &values)
{
    QStringList items;
    for (qint64 v : values)
        items.append(QString::number(v));
    return serverArray(items);
}

} // namespace

// The seconds come from two statements whatever the number of windows. With
// m(t) the seconds of a contract [S, E) before t, its seconds inside [a, b) are m(b) - m(a);
// summed over contracts, that is the length E - S of those starting in [a, b), less what runs
// past b of those crossing b, plus what runs past a of those crossing a. The first statement
// sums E - S per car and per slice between consecutive boundaries; the second what runs past
// each boundary, read on the start index a longest rental back from it.
bool sumServerRentalSeconds(const QSqlDatabase &db, int longest, qint64 from, qint64 to,
                            const QVector<std::pair<qint64, qint64>> &windows, Storage::RentalSeconds *out,
                            QString *error)
{
    out->perCar.clear();
    out->perWindow.fill(0, windows.size());
    // Each car's seconds in the order the cars are first met.
    QHash<QByteArray, int> carAt;
    const auto addToCar = [&](QByteArrayView car, qint64 seconds) {
        const QByteArray code = car.toByteArray();
        auto it = carAt.constFind(code);
        if (it == carAt.constEnd()) {
            it = carAt.insert(code, int(out->perCar.size()));
            out->perCar.append({code, 0});
        }
        out->perCar[*it].second += seconds;
    };
    QVector<qint64> bounds{from, to};
    for (const auto &w : windows)
        bounds << w.first << w.second;
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const auto boundIndex = [&](qint64 t) {
        return int(std::lower_bound(bounds.cbegin(), bounds.cend(), t) - bounds.cbegin());
    };
    const auto dayOf = [](qint64 moment) { return QDate::fromJulianDay(moment / 86400); };
    QStringList days;
    for (qint64 t : std::as_const(bounds))
        days.append(dayOf(t).toString(Qt::ISODate));
    const QString moments = QStringLiteral("SELECT CAR, %1 AS S, %2 AS E ")
                                .arg(serverMoment(QStringLiteral("DATED_CTR"), QStringLiteral("HRED_CTR")),
                                     serverMoment(QStringLiteral("DATEF_CTR"), QStringLiteral("HREF_CTR")));

    // Slice k (1-based, as WIDTH_BUCKET counts) is [bounds[k-1], bounds[k]). Each contract's
    // E - S is summed as its whole days, its end time and its start time: at midnight bounds
    // (every caller's) the slice is found from the start date alone, and no moment is worked
    // out per row.
    const bool midnights =
        std::all_of(bounds.cbegin(), bounds.cend(), [](qint64 t) { return t % 86400 == 0; });
    const QString seconds = QStringLiteral("COALESCE(CAST(FLOOR(DATE_PART('epoch', %1)) AS INTEGER), 0)");
    const QString slice =
        midnights ? QStringLiteral("WIDTH_BUCKET(DATED_CTR, CAST(:BOUNDS AS DATE[]))")
                  : QStringLiteral("WIDTH_BUCKET(%1, CAST(:BOUNDS AS BIGINT[]))")
                        .arg(serverMoment(QStringLiteral("DATED_CTR"), QStringLiteral("HRED_CTR")));
    const QString inside =
        midnights ? QString()
                  : QStringLiteral(" AND %1 >= :FROM AND %1 < :TO")
                        .arg(serverMoment(QStringLiteral("DATED_CTR"), QStringLiteral("HRED_CTR")));
    QVariantMap sliceBindings{
        {QStringLiteral(":BOUNDS"), midnights ? serverArray(days) : serverArray(bounds)},
        {QStringLiteral(":FIRSTDAY"), SqlValues::fromDate(dayOf(from))},
        {QStringLiteral(":LASTDAY"), SqlValues::fromDate(dayOf(to - 1))}};
    if (!midnights) {
        sliceBindings.insert(QStringLiteral(":FROM"), from);
        sliceBindings.insert(QStringLiteral(":TO"), to);
    }
    QVector<qint64> slices(bounds.size() + 1, 0);
    if (!readRows(
            db,
            QStringLiteral(
                "SELECT GROUPING(CAR), CAR, %1 AS K, SUM(DATEF_CTR - DATED_CTR), SUM(%2), SUM(%3) "
                "FROM FCTR WHERE DATED_CTR >= :FIRSTDAY AND DATED_CTR <= :LASTDAY AND ETAT = 'C' "
                "AND (DATEF_CTR > DATED_CTR OR (DATEF_CTR = DATED_CTR AND COALESCE(HREF_CTR, TIME "
                "'00:00') > COALESCE(HRED_CTR, TIME '00:00')))%4 GROUP BY GROUPING SETS ((CAR), (K))")
                .arg(slice, seconds.arg(QStringLiteral("HREF_CTR")), seconds.arg(QStringLiteral("HRED_CTR")),
                     inside),
            sliceBindings,
            [&](const RowView &row) {
                const qint64 length = row.integer(3) * 86400 + row.integer(4) - row.integer(5);
                if (row.integer(0) == 0) {
                    addToCar(row.utf8(1), length);
                } else {
                    const qint64 k = row.integer(2);
                    if (k >= 0 && k < slices.size())
                        slices[k] += length;
                }
            },
            error))
        return false;

    // What runs past each boundary; per car only past the period's two ends.
    QVector<qint64> pastBound(bounds.size(), 0);
    const int fromK = boundIndex(from) + 1, toK = boundIndex(to) + 1;
    if (!readRows(
            db,
            QStringLiteral(
                "SELECT W.K, CASE WHEN W.K IN (:FROMK, :TOK) THEN X.CAR END, CAST(SUM(X.E - W.T) AS BIGINT) "
                "FROM UNNEST(CAST(:BOUNDS AS BIGINT[]), CAST(:DAYS AS DATE[])) WITH ORDINALITY AS W(T, D, K) "
                "CROSS JOIN LATERAL (%1 FROM FCTR WHERE DATED_CTR >= W.D - CAST(:LONGEST AS INTEGER) AND "
                "DATED_CTR <= W.D "
                "AND DATEF_CTR >= W.D AND ETAT = 'C' OFFSET 0) X WHERE X.S < W.T AND X.E > W.T GROUP BY 1, 2")
                .arg(moments),
            {{QStringLiteral(":BOUNDS"), serverArray(bounds)},
             {QStringLiteral(":DAYS"), serverArray(days)},
             {QStringLiteral(":LONGEST"), longest},
             {QStringLiteral(":FROMK"), fromK},
             {QStringLiteral(":TOK"), toK}},
            [&](const RowView &row) {
                const int k = int(row.integer(0));
                const qint64 seconds = row.integer(2);
                if (k < 1 || k > bounds.size())
                    return;
                pastBound[k - 1] += seconds;
                if (row.isNull(1) || (k != fromK && k != toK))
                    return;
                // Seconds past the period's start belong to it, those past its end do not.
                addToCar(row.utf8(1), k == fromK ? seconds : -seconds);
            },
            error))
        return false;

    for (int w = 0; w < windows.size(); ++w) {
        const int a = boundIndex(windows.at(w).first), b = boundIndex(windows.at(w).second);
        qint64 seconds = pastBound.at(a) - pastBound.at(b);
        for (int k = a + 1; k <= b; ++k)
            seconds += slices.at(k);
        out->perWindow[w] = seconds;
    }
    return true;
}
