/*
 * Computes the owner's dashboard for a period: takings per invoice, month, payment mode, car and
 * client; hours of fleet use by contracts; expenses; and new clients. computeDashboard makes the
 * whole pass. It reads the fleet, then visits invoiced contracts, contract seconds, expenses and
 * new clients through Records. It fills a local Dashboard and copies it to out only after every
 * read succeeds. One Records::ContractCodes table maps the integer ids the reads give for cars,
 * modes and clients back to codes, and carRow, modeOf and perClient are indexed by these ids and
 * grow on demand. chartBars and rankedCars only read a finished Dashboard.
 */
#include "dashboard.h"

#include "core/clock.h"
#include "records/carrecords.h"
#include "records/codes.h"
#include "records/ownerreads.h"
#include "reports/invoicereport.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace Owner
{

namespace
{

// Indexed by month() - 1, so a valid date gives 0 to 11.
const char *const MonthNames[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                  "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

// Moments as seconds on one continuous scale: every day has 24 hours, whatever the clocks do.
qint64 startOf(const QDate &day)
{
    // Julian day times 86400, so consecutive days are always 86400 seconds apart, and a clock
    // change never adds or removes hours.
    return day.toJulianDay() * 86400;
}

// An invoice's totals depend only on these, and a period's invoices share a few thousand of
// them at most: each is worked out once through the printed invoice's own function.
struct TotalsKey {
    qint64 linesTotal;
    qint64 remise;
    qint64 tvaRate;
    bool cash;
    bool operator==(const TotalsKey &o) const
    {
        return linesTotal == o.linesTotal && remise == o.remise && tvaRate == o.tvaRate && cash == o.cash;
    }
};

// Hashes the same four fields operator== compares. Being declared beside TotalsKey lets QHash find
// it by argument-dependent lookup.
size_t qHash(const TotalsKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.linesTotal, k.remise, k.tvaRate, k.cash);
}

// A line may hold a sub-cent total: the owner adds the cents each invoice prints, so that a
// month equals the sum of its printed invoices.
Reports::InvoiceTotals printedTotals(Reports::InvoiceTotals t)
{
    // Halves away from zero, as the printed text rounds.
    constexpr qint64 Cent = Money::Scale / 100;
    // Works in whole cents, with Cent raw units to a cent. A raw amount of 2.5 cents gives (2.5 +
    // 0.5) → 3 cents, -2.5 cents gives -3, and 2.4 cents gives 2.
    for (Money *amount : {&t.totalHT, &t.remise, &t.htNet, &t.tva, &t.stamp, &t.totalAPayer}) {
        const qint64 raw = amount->raw();
        const qint64 cents = (qAbs(raw) + Cent / 2) / Cent;
        *amount = Money::fromRaw((raw < 0 ? -cents : cents) * Cent);
    }
    return t;
}

// Counts months from the first entry. For example, with months starting March 2024, a day in
// January 2025 gives (1 × 12) + 1 - 3 = 10. An empty list, an invalid day or a day outside the
// list gives -1.
int monthIndex(const QVector<QDate> &months, const QDate &day)
{
    if (months.isEmpty() || !day.isValid())
        return -1;
    const QDate first = months.first();
    const int i = (day.year() - first.year()) * 12 + day.month() - first.month();
    return i >= 0 && i < months.size() ? i : -1;
}

} // namespace

// The last day comes from the next month's first day minus one, so February 2024 ends on the 29th.
// A month outside 1 to 12 gives invalid dates, for which periodMonths returns no months.
Period monthPeriod(int year, int month)
{
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1), monthLabel(first)};
}

// Quarter 3 of 2024 runs from 1 July to 30 September, labelled "3e trimestre 2024". Only quarter 1
// reads "1er".
Period quarterPeriod(int year, int quarter)
{
    const QDate first(year, (quarter - 1) * 3 + 1, 1);
    const QString name = quarter == 1 ? QStringLiteral("1er") : QStringLiteral("%1e").arg(quarter);
    return {first, first.addMonths(3).addDays(-1), QStringLiteral("%1 trimestre %2").arg(name).arg(year)};
}

Period yearPeriod(int year)
{
    return {QDate(year, 1, 1), QDate(year, 12, 31), QStringLiteral("Année %1").arg(year)};
}

Period datesPeriod(const QDate &a, const QDate &b)
{
    const QDate first = qMin(a, b), last = qMax(a, b);
    return {
        first, last,
        QStringLiteral("Du %1 au %2")
            .arg(first.toString(QStringLiteral("dd/MM/yyyy")), last.toString(QStringLiteral("dd/MM/yyyy")))};
}

// Starts from the first day of period.first's month, so partial months count. For example, 15/01
// to 10/03 gives the first days of January, February and March.
QVector<QDate> periodMonths(const Period &period)
{
    QVector<QDate> months;
    if (!period.first.isValid() || !period.last.isValid())
        return months;
    for (QDate m(period.first.year(), period.first.month(), 1); m <= period.last; m = m.addMonths(1))
        months.append(m);
    return months;
}

QString monthLabel(const QDate &month)
{
    return QString::fromUtf8(MonthNames[month.month() - 1]) + QLatin1Char(' ') +
           QString::number(month.year());
}

// Only the trimmed values "0", "1" and "2" map to cash, cheque and transfer. Any other text,
// including an empty one, counts as Term.
int paymentModeOf(const QString &mp)
{
    const QString t = mp.trimmed();
    if (t == QLatin1String("0"))
        return Cash;
    if (t == QLatin1String("1"))
        return Cheque;
    if (t == QLatin1String("2"))
        return Transfer;
    return Term;
}

QString paymentModeText(int mode)
{
    switch (mode) {
    case Cash:
        return QStringLiteral("Espèces");
    case Cheque:
        return QStringLiteral("Chèque");
    case Transfer:
        return QStringLiteral("Virement");
    default:
        return QStringLiteral("Terme");
    }
}

// Counts one invoice and adds its six amounts. The other overload merges counts as well as
// amounts.
void Takings::add(const Reports::InvoiceTotals &t)
{
    ++invoices;
    totalHT += t.totalHT;
    remise += t.remise;
    htNet += t.htNet;
    tva += t.tva;
    stamp += t.stamp;
    ttc += t.totalAPayer;
}

void Takings::add(const Takings &o)
{
    invoices += o.invoices;
    totalHT += o.totalHT;
    remise += o.remise;
    htNet += o.htNet;
    tva += o.tva;
    stamp += o.stamp;
    ttc += o.ttc;
}

// Fails with error set and out untouched on the first failed read.
bool computeDashboard(const QSqlDatabase &db, const Period &period, const QString &stampFormula,
                      Dashboard *out, QString *error)
{
    Dashboard d;
    d.period = period;
    const QVector<QDate> months = periodMonths(period);
    for (const QDate &m : months) {
        MonthFigures f;
        f.month = m;
        d.months.append(f);
    }

    QString fleetError;
    // A failed fleet read is detected from a non-empty error string, not from the result.
    const QVector<Records::FleetCar> fleet = Records::ReadFleet(db, &fleetError);
    if (!fleetError.isEmpty()) {
        *error = fleetError;
        return false;
    }
    // Cars by the index the reads give their codes; a code outside the fleet gets a row of its own.
    Records::ContractCodes codes;
    QVector<int> carRow;
    // A row is made only when the code's id equals the number of rows so far. Ids and rows thus
    // stay in step, and a code met twice adds one row.
    for (const Records::FleetCar &car : fleet) {
        const int id = codes.cars.indexOf(car.code);
        if (id == carRow.size()) {
            carRow.append(d.cars.size());
            d.cars.append({car.code, car.designation, car.plate, 0, 0, {}});
        }
    }
    // Fleet rows end here. Rows added later by carOf are sorted apart.
    const int fleetRows = int(d.cars.size());
    const auto carOf = [&](int id) -> CarUse & {
        while (carRow.size() <= id) {
            carRow.append(d.cars.size());
            d.cars.append({codes.cars.code(int(carRow.size() - 1)),
                           QStringLiteral("????"),
                           QStringLiteral("????"),
                           0,
                           0,
                           {}});
        }
        return d.cars[carRow.at(id)];
    };

    // Takings: one invoice per contract, totalled as it prints (to the cent), in the month of its date.
    QVector<Takings> perClient;
    QVector<int> modeOf; // by the stored mode's index
    QHash<TotalsKey, Reports::InvoiceTotals> totalsOf;
    if (!Records::visitInvoicedContracts(
            db, period.first, period.last, &codes,
            [&](const Records::InvoicedContract &c) {
                // Each stored mode id is turned into a PaymentMode once, the first time it is met,
                // and cached.
                while (modeOf.size() <= c.mode)
                    modeOf.append(paymentModeOf(codes.modes.code(int(modeOf.size()))));
                const int mode = modeOf.at(c.mode);
                // Only whether the mode is cash enters the key, beside the three raw amounts.
                // Contracts equal on all four share one computed and rounded InvoiceTotals.
                const TotalsKey key{c.linesTotal.raw(), c.remise.raw(), c.tvaRate.raw(), mode == Cash};
                auto known = totalsOf.constFind(key);
                if (known == totalsOf.constEnd())
                    known = totalsOf.insert(
                        key, printedTotals(Reports::invoiceTotalsOf(c.linesTotal, c.remise, c.tvaRate,
                                                                    codes.modes.code(c.mode), stampFormula)));
                const Reports::InvoiceTotals &t = *known;
                // One invoice with an invalid stamp flags the whole dashboard.
                if (!t.stampValid)
                    d.stampValid = false;
                d.takings.add(t);
                d.byMode[mode].add(t);
                // An invoice dated outside the months still counts in the period, mode, car and
                // client totals.
                const int m = monthIndex(months, c.date);
                if (m >= 0) {
                    d.months[m].takings.add(t);
                    d.months[m].byMode[mode].add(t);
                }
                carOf(c.car).takings.add(t);
                if (perClient.size() <= c.client)
                    perClient.resize(c.client + 1);
                perClient[c.client].add(t);
            },
            error))
        return false;

    // Fleet use: each contract's seconds clipped to the period and to each month, summed whole
    // and turned into hours once.
    // The days ahead of the clock are not yet there to be used: the period ends now at the latest.
    const QDateTime now = Clock::now();
    // to lies between from and the start of the day after the period, capped at now. For example,
    // January 2024 viewed on 10 January at 12:00 gives 9.5 days, so periodHours = 228.
    const qint64 from = startOf(period.first);
    const qint64 to = qBound(from, startOf(now.date()) + now.time().msecsSinceStartOfDay() / 1000,
                             startOf(period.last.addDays(1)));
    d.periodHours = (to - from) / 3600.0;
    QVector<std::pair<qint64, qint64>> monthWindows;
    for (int i = 0; i < months.size(); ++i) {
        // Each month's window is clipped to [from, to]. A month wholly after now gets an empty
        // window and zero fleet hours.
        monthWindows.append(
            {qMin(to, qMax(from, startOf(months.at(i)))), qMin(to, startOf(months.at(i).addMonths(1)))});
        d.months[i].fleetHours =
            fleet.size() * ((monthWindows.last().second - monthWindows.last().first) / 3600.0);
    }
    Records::ContractSeconds seconds;
    if (!Records::readContractSeconds(db, period.first, period.last, from, to, monthWindows, &codes, &seconds,
                                      error))
        return false;
    // Seconds are turned into hours once per car. A car id with no seconds makes no placeholder
    // row.
    for (int car = 0; car < seconds.perCar.size(); ++car)
        if (seconds.perCar.at(car) > 0)
            carOf(car).hours += seconds.perCar.at(car) / 3600.0;
    for (int m = 0; m < months.size(); ++m)
        d.months[m].contractHours = seconds.perWindow.at(m) / 3600.0;
    // Cars no longer in the fleet after it, by code whatever order the reads met them in.
    std::sort(d.cars.begin() + fleetRows, d.cars.end(),
              [](const CarUse &a, const CarUse &b) { return a.code < b.code; });
    // A car's share is its hours over one car's period hours. The contract hours sum all rows,
    // including cars outside the fleet.
    for (CarUse &car : d.cars) {
        car.share = d.periodHours > 0 ? car.hours / d.periodHours : 0;
        d.contractHours += car.hours;
    }
    d.fleetHours = d.periodHours * fleet.size();
    d.fleetShare = d.fleetHours > 0 ? d.contractHours / d.fleetHours : 0;

    // Expenses.
    QVector<std::pair<QDate, Money>> expenseDays;
    // The nature read runs only if the daily read succeeded.
    if (!Records::readExpensesPerDay(db, period.first, period.last, &expenseDays, error) ||
        !Records::readExpensesPerNature(db, period.first, period.last, &d.expenseNatures, error))
        return false;
    for (const auto &day : std::as_const(expenseDays)) {
        d.expenses += day.second;
        const int m = monthIndex(months, day.first);
        if (m >= 0)
            d.months[m].expenses += day.second;
    }

    // Clients.
    QVector<ClientTakings> clients;
    // Only clients with invoices are kept. They are ranked by net takings, largest first with ties
    // by code, and cut to ten before names are looked up, so there are at most ten lookups.
    for (int i = 0; i < perClient.size(); ++i)
        if (perClient.at(i).invoices > 0)
            clients.append({codes.clients.code(i), QString(), perClient.at(i)});
    std::sort(clients.begin(), clients.end(), [](const ClientTakings &a, const ClientTakings &b) {
        return a.takings.htNet != b.takings.htNet ? a.takings.htNet > b.takings.htNet : a.code < b.code;
    });
    if (clients.size() > 10)
        clients.resize(10);
    for (ClientTakings &c : clients)
        c.name = LookupClientName(db, c.code);
    d.topClients = clients;

    QVector<std::pair<QDate, int>> newClients;
    if (!Records::readNewClientsPerDay(db, period.first, period.last, &newClients, error))
        return false;
    for (const auto &day : std::as_const(newClients)) {
        d.newClients += day.second;
        const int m = monthIndex(months, day.first);
        if (m >= 0)
            d.months[m].newClients += day.second;
    }

    *out = d;
    return true;
}

// Chooses one month per bar up to 24 months, three up to 96 and twelve beyond. A bar opens
// whenever year × 12 + (month - 1) / monthsPerBar changes. For quarters, April to June 2024 share
// the key 2024 × 12 + 1.
QVector<ChartBar> chartBars(const Dashboard &dashboard)
{
    const qsizetype months = dashboard.months.size();
    const int monthsPerBar = months > 8 * 12 ? 12 : months > 24 ? 3 : 1;
    QVector<ChartBar> bars;
    int barKey = -1;
    for (const MonthFigures &m : dashboard.months) {
        const int key = m.month.year() * 12 + (m.month.month() - 1) / monthsPerBar;
        if (key != barKey) {
            barKey = key;
            ChartBar bar;
            bar.label = monthsPerBar == 12  ? QString::number(m.month.year())
                        : monthsPerBar == 3 ? QStringLiteral("T%1 %2")
                                                  .arg((m.month.month() - 1) / 3 + 1)
                                                  .arg(m.month.toString(QStringLiteral("yy")))
                                            : m.month.toString(QStringLiteral("MM/yy"));
            bars.append(bar);
        }
        ChartBar &bar = bars.last();
        bar.takings += m.takings.htNet;
        bar.expenses += m.expenses;
        bar.contractHours += m.contractHours;
        bar.fleetHours += m.fleetHours;
    }
    return bars;
}

// Works on a copy. Hours decide the order, and equal hours fall back to the code, which makes the
// result independent of the input order. The list is then cut to n.
QVector<CarUse> rankedCars(const Dashboard &dashboard, int n, bool most)
{
    QVector<CarUse> cars = dashboard.cars;
    std::stable_sort(cars.begin(), cars.end(), [most](const CarUse &a, const CarUse &b) {
        if (a.hours != b.hours)
            return most ? a.hours > b.hours : a.hours < b.hours;
        return a.code < b.code;
    });
    if (cars.size() > n)
        cars.resize(n);
    return cars;
}

} // namespace Owner
