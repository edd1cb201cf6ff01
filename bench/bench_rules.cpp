// The rental rules on a generated large agency, over ten and twenty years. The data
// directories come from KALVIS_BENCH_DIR and KALVIS_BENCH_DIR_20Y (program directories
// holding D1000), generated there on first use.
#include "agencydata.h"
#include "bothsizes.h"

#include "core/amountinwords.h"
#include "core/companyparams.h"
#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "records/carrecords.h"
#include "records/codes.h"
#include "records/rentalrecord.h"
#include "rentals/availability.h"
#include "rentals/contractentry.h"
#include "rentals/invoicelines.h"
#include "rentals/pricing.h"
#include "rentals/reservationentry.h"
#include "store/rentdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>

namespace
{

// A requested rental: car code and departure and return dates and times, in the form CarIsBooked
// takes.
struct Period {
    QString car;
    QDate dateD;
    QDate dateF;
    QTime timeD;
    QTime timeF;
};

// Span of the stored rentals and number of distinct cars, set by prepareData from FCTR; the
// generated periods and car codes depend on them.
QDate g_firstDay;
QDate g_lastDay;
int g_cars = 0;

// Requests spread over the ten years: random cars, 1 to 5 days, any hour.
QVector<Period> randomPeriods(int count)
{
    // Fixed seed, so every run asks the same periods in the same order.
    QRandomGenerator random(42);
    QVector<Period> periods;
    // Departures fall from the first stored day up to the day before the last.
    const int span = int(g_firstDay.daysTo(g_lastDay));
    for (int i = 0; i < count; ++i) {
        Period p;
        // Car codes are three digits from 001 to g_cars, e.g. 7 gives "007", the form the
        // generator writes.
        p.car = QStringLiteral("%1").arg(random.bounded(1, g_cars + 1), 3, 10, QLatin1Char('0'));
        p.dateD = g_firstDay.addDays(random.bounded(span));
        // Returns come 1 to 5 days after the departure; departures are on the hour, returns at
        // half past.
        p.dateF = p.dateD.addDays(random.bounded(1, 6));
        p.timeD = QTime(random.bounded(24), 0);
        p.timeF = QTime(random.bounded(24), 30);
        periods.append(p);
    }
    return periods;
}

void BM_CarIsBooked_PastPeriods(benchmark::State &state)
{
    // Arguments are {variant, years}; index 1 points BothSizes::use at the 10 or 20.
    if (!BothSizes::use(state, 1))
        return;
    const QSqlDatabase db = RentDb::database();
    const QVector<Period> periods = randomPeriods(1024);
    int i = 0;
    int booked = 0;
    // Variant 0 passes state "R" and variant 1 "C", the codes the generator writes for
    // reservations and contracts.
    const QString etat = state.range(0) == 0 ? QStringLiteral("R") : QStringLiteral("C");
    for (auto _ : state) {
        // The 1024 periods are reused in a cycle, so long runs repeat the same requests.
        const Period &p = periods.at(i++ % periods.size());
        booked += CarIsBooked(db, etat, QString(), p.car, p.dateD, p.dateF, p.timeD, p.timeF) ? 1 : 0;
    }
    // Share of requests found booked; the qMax guards against a run of zero iterations.
    state.counters["booked%"] = 100.0 * booked / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_CarIsBooked_PastPeriods)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

// A new reservation after the last stored rental: the usual case at the counter.
void BM_CarIsBooked_NewReservation(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QSqlDatabase db = RentDb::database();
    int i = 0;
    for (auto _ : state) {
        // Cycles car codes 001 to g_cars: with 200 cars, iteration 200 comes back to 001.
        const QString car = QStringLiteral("%1").arg(i++ % g_cars + 1, 3, 10, QLatin1Char('0'));
        // Three days starting the day after the last stored rental.
        benchmark::DoNotOptimize(CarIsBooked(db, QStringLiteral("R"), QString(), car, g_lastDay.addDays(1),
                                             g_lastDay.addDays(4), QTime(9, 0), QTime(9, 0)));
    }
}
BENCHMARK(BM_CarIsBooked_NewReservation)->Apply(BothSizes::sizes)->Unit(benchmark::kMicrosecond);

void BM_NextCode(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QSqlDatabase db = RentDb::database();
    // Variant 0 asks the next contract number of FCTR on four digits, variant 1 the next code in
    // FFACT on two.
    const bool fctr = state.range(0) == 0;
    QString code;
    for (auto _ : state) {
        code = fctr ? NextCode(db, QStringLiteral("FCTR"), QStringLiteral("NUMCTR"), 4)
                    : NextCode(db, QStringLiteral("FFACT"), QStringLiteral("CODE"), 2);
        benchmark::DoNotOptimize(code);
    }
    // The label shows the last code computed, so a run can be checked by eye.
    state.SetLabel(qPrintable((fctr ? QStringLiteral("FCTR -> ") : QStringLiteral("FFACT -> ")) + code));
    if (code.isEmpty())
        state.SkipWithError("no code");
}
BENCHMARK(BM_NextCode)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

// "Valider" of the reservation screen once its questions are answered: checks, then the saving
// transaction. A new reservation on a car after the last stored rental, removed again
// outside the timing; arg 1 also creates the quick client.
void BM_SaveReservation(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    const QSqlDatabase db = RentDb::database();
    // Variant 1 leaves the client code empty, so a quick client is created for the name.
    const bool quickClient = state.range(0) == 1;
    Rentals::ReservationTerms terms;
    terms.tva = Money::fromUnits(19);
    terms.pricePerExtraKm = Money::fromUnits(15);
    // Today is the last stored day, with the work year taken from it.
    terms.today = g_lastDay;
    terms.workYear = g_lastDay.year();
    int i = 0;
    for (auto _ : state) {
        Rentals::Reservation r;
        r.clientCode = quickClient ? QString() : QStringLiteral("0001");
        r.clientName = QStringLiteral("O'HARA");
        r.car = QStringLiteral("%1").arg(i++ % g_cars + 1, 3, 10, QLatin1Char('0'));
        // Departure three days after the last stored rental, returning three days later.
        r.dateD = g_lastDay.addDays(3);
        r.dateF = g_lastDay.addDays(6);
        r.timeD = QTime(9, 0);
        r.timeF = QTime(9, 0);
        r.rate = Money::fromUnits(4500);
        r.advance = Money::fromUnits(3000);
        Rentals::ReservationInput in;
        in.clientName = r.clientName;
        in.car = r.car;
        in.period.dateD = r.dateD;
        in.period.dateF = r.dateF;
        in.period.timeD = r.timeD;
        in.period.timeF = r.timeF;
        // The amounts are given as typed, with a space between the thousands.
        in.advance = QStringLiteral("3 000.00");
        in.rate = QStringLiteral("4 500.00");
        // A true result is taken as a refusal and stops the run.
        if (Rentals::checkReservation(db, in)) {
            state.SkipWithError("refused");
            break;
        }
        Rentals::Reservation saved;
        QString error;
        if (!Rentals::saveReservation(db, r, terms, &saved, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // Removing the saved reservation, and the quick client, outside the timing keeps the
        // tables at their generated size from one iteration to the next.
        state.PauseTiming();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM FCTR WHERE NUMCTR = :N"));
        q.bindValue(QStringLiteral(":N"), saved.number);
        q.exec();
        if (quickClient) {
            q.prepare(QStringLiteral("DELETE FROM FCLD WHERE CODE = :C"));
            q.bindValue(QStringLiteral(":C"), saved.clientCode);
            q.exec();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveReservation)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMillisecond);

// Opening a contract on the contract screen: the record by its number, its car, its price.
void BM_OpenContract(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QSqlDatabase db = RentDb::database();
    QRandomGenerator random(7);
    int found = 0;
    for (auto _ : state) {
        // Numbers from 000001 to 400000; the found% counter shows what share of them exist in the
        // data.
        const QString number = QStringLiteral("%1").arg(random.bounded(1, 400001), 6, 10, QLatin1Char('0'));
        Rentals::Contract contract;
        bool exists = false;
        QString error;
        Rentals::loadContract(db, number, &contract, &exists, &error);
        // The car is loaded even when the contract is missing, so its cost stays in the timing.
        LoadCurrentCar(db, contract.car);
        benchmark::DoNotOptimize(Rentals::contractPrice(contract, CurrentCar().KM));
        found += exists ? 1 : 0;
    }
    state.counters["found%"] = 100.0 * found / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_OpenContract)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

// "Valider" then "Facture" on an existing contract: the saving transaction, then the
// generation of its invoice lines (their own transaction), from the price just shown.
void BM_SaveContractWithInvoice(benchmark::State &state)
{
    if (!BothSizes::use(state, 0))
        return;
    const QSqlDatabase db = RentDb::database();
    QRandomGenerator random(11);
    for (auto _ : state) {
        // Loading and pricing are paused, so only the save and the invoice generation are timed.
        state.PauseTiming();
        const QString number = QStringLiteral("%1").arg(random.bounded(1, 400001), 6, 10, QLatin1Char('0'));
        Rentals::Contract contract;
        bool found = false;
        QString error;
        Rentals::loadContract(db, number, &contract, &found, &error);
        LoadCurrentCar(db, contract.car);
        // The price computed here feeds the invoice lines, as on the screen after it is shown.
        const PriceStatement price = Rentals::contractPrice(contract, CurrentCar().KM);
        state.ResumeTiming();
        QString saved;
        // Contracts saved here are not restored, so the data keeps each run's saves.
        if (!Rentals::saveContract(db, contract, 2026, &saved, &error) ||
            !GenerateInvoiceLines(db, saved, price.NbDays, contract.amounts.Tarif, contract.amounts.Tva,
                                  int(price.KmSup), contract.amounts.TarifKmSup, contract.amounts.Domage,
                                  &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}
BENCHMARK(BM_SaveContractWithInvoice)->Apply(BothSizes::sizes)->Unit(benchmark::kMillisecond);

void BM_ComputePrice(benchmark::State &state)
{
    if (!BothSizes::use(state, 1))
        return;
    // The company formula is set before pricing, as ComputePrice may read it.
    CompanyParameters().Formule = QStringLiteral("TTC * 0.01");
    PriceInputs in;
    // Departure 1 March 08:00, return 5 March 11:30: four days and three and a half hours, with
    // 1800 km driven.
    in.departureDate = QDate(2026, 3, 1);
    in.departureTime = QTime(8, 0);
    in.returnDate = QDate(2026, 3, 5);
    in.returnTime = QTime(11, 30);
    in.kmAllowance = 250;
    in.KmDp = 15000;
    in.KmAr = 16800;
    in.TarifKmSup = Money::fromUnits(15);
    in.Tarif = Money::fromUnits(3500);
    in.Tva = Money::fromUnits(19);
    in.Remise = Money::fromUnits(500);
    in.Avance = Money::fromUnits(2000);
    in.Caution = Money::fromUnits(10000);
    in.Domage = Money::fromUnits(1200);
    // The first argument, 0 or 1, is the payment mode.
    in.paymentMode = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputePrice(in));
}
BENCHMARK(BM_ComputePrice)->ArgsProduct({{0, 1}, {10, 20}})->Unit(benchmark::kMicrosecond);

void BM_AmountInWords(benchmark::State &state)
{
    // Eight amounts, cycled by i % 8; the modulus must follow the array's length.
    const double amounts[] = {12345.67, 999999999.99, 1001000, 81, 2500000, 17.05, 4321987.5, 100};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AmountInWords(amounts[i++ % 8]));
}
BENCHMARK(BM_AmountInWords)->Unit(benchmark::kMicrosecond);

bool prepareData(QString *error)
{
    QSqlQuery q(RentDb::database());
    // A single row gives the first departure, last return and distinct car count; a failing query
    // or no row stops with "no rentals".
    if (!q.exec(QStringLiteral("SELECT MIN(DATED_CTR), MAX(DATEF_CTR), COUNT(DISTINCT CAR) FROM FCTR")) ||
        !q.next()) {
        *error = QStringLiteral("no rentals");
        return false;
    }
    g_firstDay = SqlValues::toDate(q.value(0));
    g_lastDay = SqlValues::toDate(q.value(1));
    g_cars = q.value(2).toInt();
    // Read once per connection, not part of a check.
    int longest = 0;
    // No cars means no usable data, so preparation fails.
    return g_cars > 0 && Records::longestRentalDays(RentDb::database(), &longest, error);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // prepareData is registered with BothSizes so the globals are filled from the open data.
    BothSizes::setPrepare(prepareData);
    return BothSizes::run(argc, argv);
}
