/*
 * Generates a synthetic rental agency into the table files of a data directory, checks it, and
 * opens it for the benchmarks. generateAgencyData first rejects sizes that overflow the code
 * widths, a failing structure check or any table already holding rows. It then writes reference
 * rows, cars, clients with their drivers, rentals laid out car by car, their invoice lines and the
 * expenses, each table through a TableWriter that batches inserts into large transactions. One
 * seeded QRandomGenerator drives every value, so the same seed and sizes give the same data.
 * openBenchAgency generates on first use, picks the local files or a server copy, then opens
 * RentDb on the result.
 */
#include "agencydata.h"

#include "core/sqlvalues.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/scopedconnection.h"
#include "store/serverconnection.h"
#include "store/serverschema.h"
#include "store/servertransfer.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

// Each TableWriter commits and opens a new transaction after this many rows, so no single
// transaction holds a whole large table.
constexpr int RowsPerTransaction = 50000;

// Position plus one is the two-digit code written to FREF and to a client's Wil field; the
// client's town is read back from this array by that code, so the order matters.
const char *const Wilayas[] = {
    "Adrar",         "Chlef",
    "Laghouat",      "Oum El Bouaghi",
    "Batna",         "Béjaïa",
    "Biskra",        "Béchar",
    "Blida",         "Bouira",
    "Tamanrasset",   "Tébessa",
    "Tlemcen",       "Tiaret",
    "Tizi Ouzou",    "Alger",
    "Djelfa",        "Jijel",
    "Sétif",         "Saïda",
    "Skikda",        "Sidi Bel Abbès",
    "Annaba",        "Guelma",
    "Constantine",   "Médéa",
    "Mostaganem",    "M'Sila",
    "Mascara",       "Ouargla",
    "Oran",          "El Bayadh",
    "Illizi",        "Bordj Bou Arréridj",
    "Boumerdès",     "El Tarf",
    "Tindouf",       "Tissemsilt",
    "El Oued",       "Khenchela",
    "Souk Ahras",    "Tipaza",
    "Mila",          "Aïn Defla",
    "Naâma",         "Aïn Témouchent",
    "Ghardaïa",      "Relizane",
    "Timimoun",      "Bordj Badji Mokhtar",
    "Ouled Djellal", "Béni Abbès",
    "In Salah",      "In Guezzam",
    "Touggourt",     "Djanet",
    "El M'Ghair",    "El Meniaa",
};

// Pairs of {model, make}: Desig takes the first string and Marque the second.
const char *const Models[][2] = {
    {"CLIO 4", "RENAULT"}, {"SYMBOL", "RENAULT"}, {"LOGAN", "DACIA"},     {"SANDERO", "DACIA"},
    {"208", "PEUGEOT"},    {"301", "PEUGEOT"},    {"POLO", "VOLKSWAGEN"}, {"ACCENT", "HYUNDAI"},
    {"I10", "HYUNDAI"},    {"PICANTO", "KIA"},    {"RIO", "KIA"},         {"DUSTER", "DACIA"},
};

const char *const Names[] = {"BENALI", "BOUDIAF",  "HAMIDI", "KHELIFI",  "MEZIANE", "SAADI",
                             "TOUATI", "ZERROUKI", "AMRANI", "BELKACEM", "CHERIF",  "DJEBBAR",
                             "FERHAT", "GUERFI",   "HADJ",   "LARBI"};
const char *const FirstNames[] = {"MOHAMED", "AHMED",  "KARIM",  "YACINE", "SAMIR", "NADIA",
                                  "AMINA",   "SARAH",  "RACHID", "LEILA",  "OMAR",  "SOFIANE",
                                  "MERIEM",  "NASSIM", "HOCINE", "IMANE"};
const char *const Expenses[] = {"CARBURANT",    "VIDANGE",     "ASSURANCE", "PNEUMATIQUES", "LAVAGE",
                                "LOYER AGENCE", "ELECTRICITE", "TELEPHONE", "REPARATION",   "VIGNETTE"};

// N comes from the array type, so bounded(N) draws an index from 0 to N-1 whatever the array's
// length.
template <typename T, int N> QString pick(QRandomGenerator &random, const T (&list)[N])
{
    return QString::fromUtf8(list[random.bounded(N)]);
}

// Pads with zeros on the left, e.g. padded(7, 3) gives "007"; a wider number such as 1234 keeps
// all its digits.
QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// A rental planned in memory before it is written; every rental is generated and sorted first so
// that the contract numbers follow the start times.
struct Rental {
    qint64 startMinute = 0; // minutes since the base moment
    qint64 endMinute = 0;
    int car = 0;
    int client = 0;
    bool contract = false;
    // Number of generated invoice lines, 1 to 3, set only for contracts.
    int lines = 0;
};

// One table file, its rows inserted by one prepared statement in large transactions.
class TableWriter
{
public:
    // Opens the file, prepares the insert and starts the first transaction; any failure is kept in
    // m_error, after which add and finish return false without touching the database.
    TableWriter(const QString &dataDir, const QString &fileName, const QString &sql)
        : m_connection(QDir(dataDir).filePath(fileName))
    {
        if (!m_connection.isOpen()) {
            m_error = fileName + QStringLiteral(" : ") + m_connection.errorText();
            return;
        }
        m_db = m_connection.database();
        m_query = QSqlQuery(m_db);
        if (!m_query.prepare(sql))
            m_error = fileName + QStringLiteral(" : ") + m_query.lastError().text();
        else
            m_db.transaction();
    }

    // Values are bound by position, so the list must follow the order of the placeholders in the
    // prepared statement.
    bool add(const QVariantList &values)
    {
        if (!m_error.isEmpty())
            return false;
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec()) {
            m_error = m_query.lastError().text();
            return false;
        }
        if (++m_pending >= RowsPerTransaction)
            return commit() && m_db.transaction();
        return true;
    }

    bool finish() { return m_error.isEmpty() && commit(); }
    QString error() const { return m_error; }

private:
    // The query is finished before the commit so no statement stays active on the connection; the
    // pending count is reset even when the commit fails.
    bool commit()
    {
        m_query.finish();
        m_pending = 0;
        if (!m_db.commit()) {
            m_error = m_db.lastError().text();
            return false;
        }
        return true;
    }

    // Declared first, so it is destroyed after m_query and m_db, which use its connection.
    ScopedConnection m_connection;
    QSqlDatabase m_db;
    QSqlQuery m_query;
    int m_pending = 0;
    QString m_error;
};

// Returns true only for a table counting zero rows. A failing query sets *error; a table with rows
// returns false with *error left empty, which is how the caller tells the two apart.
bool tableIsEmpty(const QString &dataDir, const QString &fileName, const QString &table, QString *error)
{
    ScopedConnection connection(QDir(dataDir).filePath(fileName));
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))) {
        *error = fileName + QStringLiteral(" : ") + q.lastError().text();
        return false;
    }
    return q.next() && q.value(0).toLongLong() == 0;
}

} // namespace

// Scale multiplies cars and clients; rentals and invoice lines grow by scale times years over ten,
// e.g. scale 1 and 20 years gives growth 20 and doubles them, while expenses grow with the years
// only. Clients stop at 35999, the last code generatedClientCode can form.
AgencyDataSizes AgencyDataSizes::grown(int scale, int years)
{
    AgencyDataSizes sizes;
    const qint64 growth = qint64(scale) * years; // in tens of years of the large agency
    sizes.cars *= scale;
    sizes.clients = int(qMin<qint64>(qint64(sizes.clients) * scale, 35999));
    sizes.rentals = int(sizes.rentals * growth / 10);
    sizes.invoiceLines = int(sizes.invoiceLines * growth / 10);
    sizes.expenses = int(sizes.expenses * qint64(years) / 10);
    sizes.years = years;
    return sizes;
}

// Up to 9999 the code is four digits; from 10000 it becomes a letter and three digits: 12345 gives
// beyond 2345, letter 'A' + 2 = 'C' and "345", so "C345"; 35999 gives "Z999".
QString generatedClientCode(int n)
{
    if (n <= 9999)
        return padded(n, 4);
    const int beyond = n - 10000;
    return QChar(QLatin1Char('A').unicode() + beyond / 1000) + padded(beyond % 1000, 3);
}

AgencyDataResult generateAgencyData(const QString &dataDir, quint64 seed, const AgencyDataSizes &sizes)
{
    AgencyDataResult result;
    // Limits follow the widths of the generated codes: three digits for cars, six for contract and
    // expense numbers, and 35999 clients for generatedClientCode.
    if (sizes.cars < 1 || sizes.cars > 999 || sizes.clients < 1 || sizes.clients > 35999 ||
        sizes.rentals < 0 || sizes.rentals > 999999 || sizes.expenses > 999999 || sizes.years < 1) {
        result.error = QStringLiteral("sizes beyond the code widths");
        return result;
    }
    QDir().mkpath(dataDir);
    const StructureCheckReport report = checkStructure(dataDir);
    if (!report.ok()) {
        result.error = report.failures.join(QLatin1Char('\n'));
        return result;
    }
    // Refuses to write into any table that already holds rows, so a second run cannot mix two data
    // sets.
    for (const auto &t : {std::pair{"FREF.DB", "FREF"},
                          {"FCARS.DB", "FCARS"},
                          {"FCLD.DB", "FCLD"},
                          {"FDRIVER.DB", "FDRIVER"},
                          {"FCTR.DB", "FCTR"},
                          {"FFACT.DB", "FFACT"},
                          {"FDEP.DB", "FDEP"}}) {
        QString error;
        if (!tableIsEmpty(dataDir, QString::fromLatin1(t.first), QString::fromLatin1(t.second), &error)) {
            result.error = error.isEmpty() ? QStringLiteral("%1 holds rows already").arg(t.first) : error;
            return result;
        }
    }

    // Every value below is drawn from this generator in a fixed order; moving, adding or removing
    // a draw changes all the data generated after it.
    QRandomGenerator random(seed);
    const QDate baseDate(2017, 1, 2);
    // Minutes count from midnight of baseDate: minute 4920 is day 3 plus 600 minutes, so
    // 2017-01-05 at 10:00.
    const auto dateOf = [&](qint64 minute) { return baseDate.addDays(minute / 1440); };
    const auto timeOf = [](qint64 minute) {
        return QTime::fromMSecsSinceStartOfDay(int(minute % 1440) * 60000);
    };

    // Wilayas.
    {
        TableWriter w(dataDir, QStringLiteral("FREF.DB"),
                      QStringLiteral("INSERT INTO FREF (Id_Ref, Code, Libelle) VALUES (?, ?, ?)"));
        int n = 0;
        for (const char *name : Wilayas)
            w.add({QStringLiteral("WILAYA"), padded(++n, 2), QString::fromUtf8(name).toUpper()});
        if (!w.finish()) {
            result.error = w.error();
            return result;
        }
    }

    // Cars.
    QVector<qint64> carRates(sizes.cars + 1);
    QVector<int> carAllowance(sizes.cars + 1);
    {
        TableWriter w(
            dataDir, QStringLiteral("FCARS.DB"),
            QStringLiteral(
                "INSERT INTO FCARS (Code, Desig, Immat, Marque, NoSerie, Tarif, Km, No_Police, Date_D, "
                "Date_F) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int c = 1; c <= sizes.cars; ++c) {
            const int model = random.bounded(int(std::size(Models)));
            // Daily rates from 2500 to 6000 in steps of 500, allowances from 200 to 400 km in
            // steps of 50.
            carRates[c] = 2500 + 500 * random.bounded(8);
            carAllowance[c] = 200 + 50 * random.bounded(5);
            // Insurance starts within the last year of the span, e.g. for ten years between 3285
            // and 3649 days after baseDate, and lasts one year.
            const QDate insured = baseDate.addDays(365 * (sizes.years - 1) + random.bounded(365));
            w.add({padded(c, 3), QString::fromLatin1(Models[model][0]),
                   QStringLiteral("%1 1%2 16").arg(padded(10000 + c * 7, 5)).arg(random.bounded(10, 26)),
                   QString::fromLatin1(Models[model][1]),
                   QStringLiteral("VF1%1").arg(padded(random.bounded(1000000000), 12)),
                   SqlValues::fromMoney(Money::fromUnits(carRates[c])), carAllowance[c],
                   QStringLiteral("POL-%1").arg(padded(c, 6)), SqlValues::fromDate(insured),
                   SqlValues::fromDate(insured.addYears(1))});
        }
        if (!w.finish()) {
            result.error = w.error();
            return result;
        }
    }

    // Clients and their drivers.
    QVector<int> driverCount(sizes.clients + 1);
    {
        TableWriter clients(
            dataDir, QStringLiteral("FCLD.DB"),
            QStringLiteral("INSERT INTO FCLD (Code, Nom, DN, LN, Adr, Wil, Tel, Mob, Id_Piece, Num_Piece, "
                           "Date_Piece, Autorite_Piece, BlackList, DateC, DateM, User) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        TableWriter drivers(
            dataDir, QStringLiteral("FDRIVER.DB"),
            QStringLiteral("INSERT INTO FDRIVER (Client, Code, Nom, Dn, LN, Adr, Tel, Nationalite, "
                           "Num_Permis, Date_Permis, Autorite_Permis, Num_Psp, Date_Psp, Autorite_Psp) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int c = 1; c <= sizes.clients; ++c) {
            const QString code = generatedClientCode(c);
            const QString name = pick(random, Names) + QLatin1Char(' ') + pick(random, FirstNames);
            // Drawn from 1 to 58 inclusive; the town comes back from Wilayas at code minus one.
            const QString wilaya = padded(random.bounded(1, int(std::size(Wilayas)) + 1), 2);
            const QString town = QString::fromUtf8(Wilayas[wilaya.toInt() - 1]).toUpper();
            const QDate born = QDate(1950, 1, 1).addDays(random.bounded(365 * 50));
            const QDate created = baseDate.addDays(random.bounded(365 * sizes.years));
            const QString address =
                QStringLiteral("%1 RUE %2").arg(random.bounded(1, 200)).arg(pick(random, Names));
            const QString phone = QStringLiteral("0%1").arg(padded(random.bounded(100000000), 8));
            // About one client in 200 is blacklisted; the identity paper is dated two years before
            // the client's creation date.
            clients.add({code, name, SqlValues::fromDate(born), town, address, wilaya, phone,
                         QStringLiteral("05%1").arg(padded(random.bounded(100000000), 8)),
                         QString::number(random.bounded(1, 4)), padded(random.bounded(1000000000), 9),
                         SqlValues::fromDate(created.addYears(-2)), QStringLiteral("DAIRA DE ") + town,
                         SqlValues::fromBool(random.bounded(200) == 0), SqlValues::fromDate(created),
                         SqlValues::fromDate(created), QStringLiteral("ADMIN")});
            // One driver, or two with a chance of one in three; driver 01 repeats the client's
            // name and birth date.
            driverCount[c] = 1 + (random.bounded(3) == 0 ? 1 : 0);
            for (int d = 1; d <= driverCount[c]; ++d) {
                const QString driverName =
                    d == 1 ? name : pick(random, Names) + QLatin1Char(' ') + pick(random, FirstNames);
                const QDate licence = born.addYears(18 + random.bounded(10));
                drivers.add({code, padded(d, 2), driverName,
                             SqlValues::fromDate(d == 1 ? born : born.addDays(random.bounded(3000))), town,
                             address, phone, QStringLiteral("ALGERIENNE"),
                             padded(random.bounded(1000000000), 9), SqlValues::fromDate(licence),
                             QStringLiteral("WILAYA DE ") + town, padded(random.bounded(1000000000), 9),
                             SqlValues::fromDate(created.addYears(-1)), QStringLiteral("DAIRA DE ") + town});
            }
        }
        // Both tables are finished before reporting, and the client table's error is preferred
        // when both failed.
        if (!clients.finish() || !drivers.finish()) {
            result.error = clients.error().isEmpty() ? drivers.error() : clients.error();
            return result;
        }
    }

    // Rentals, car by car one after the other: 1 to 3 days plus a few hours, half a day
    // apart on average, so no two rentals of a car ever overlap.
    QVector<Rental> rentals;
    rentals.reserve(sizes.rentals);
    for (int c = 1; c <= sizes.cars; ++c) {
        // Rentals are shared evenly, the remainder going to the first cars: 1000 rentals over 300
        // cars gives 3 each and a fourth to cars 1 to 100.
        const int count = sizes.rentals / sizes.cars + (c <= sizes.rentals % sizes.cars ? 1 : 0);
        // The first departure of each car falls within its first three days, from 08:00 on.
        qint64 minute = 8 * 60 + random.bounded(3 * 1440);
        for (int i = 0; i < count; ++i) {
            Rental r;
            r.car = c;
            r.client = random.bounded(1, sizes.clients + 1);
            // Cars leave during opening hours, 07:00 to 19:00.
            minute -= minute % 30;
            // A departure at 20:30 (1230 minutes into the day) moves by 1440 - 1230 + 480 to 08:00
            // the next day; one before 07:00 moves to 07:00 plus 0 to 90 minutes.
            if (minute % 1440 < 7 * 60)
                minute += 7 * 60 - minute % 1440 + 30 * random.bounded(4);
            else if (minute % 1440 >= 19 * 60)
                minute += 1440 - minute % 1440 + 8 * 60;
            r.startMinute = minute;
            // Durations run from one to three days plus 0 to 330 minutes, in half-hour steps.
            r.endMinute = r.startMinute + (1 + random.bounded(3)) * 1440 + 30 * random.bounded(12);
            // Contracts mostly; the last rentals of each car are still reservations.
            r.contract = i < count - 3 && random.bounded(10) != 0;
            rentals.append(r);
            // The next departure comes 1 to 12.5 hours after this return, and the alignment above
            // never moves it back past the return, so rentals of one car never overlap.
            minute = r.endMinute + 60 + 30 * random.bounded(24);
        }
    }
    // Sorting by start across all cars makes the contract numbers chronological; the stable sort
    // keeps car order for equal starts, which keeps numbering repeatable.
    std::stable_sort(rentals.begin(), rentals.end(),
                     [](const Rental &a, const Rental &b) { return a.startMinute < b.startMinute; });

    // Invoice lines: one to three generated lines per contract, as the totals allow.
    int contracts = 0;
    for (const Rental &r : rentals)
        contracts += r.contract ? 1 : 0;
    // About one user line per thousand target lines, at most 90, so their codes 04 to 93 stay
    // within two digits.
    const int userLines = qMin(90, sizes.invoiceLines / 1000);
    // Lines beyond the first of each contract, clamped to at most two per contract: a target of
    // 250000 lines, 100000 contracts and 90 user lines gives 149910 extras.
    qint64 extras =
        std::clamp<qint64>(qint64(sizes.invoiceLines) - userLines - contracts, 0, 2LL * contracts);
    int contractsLeft = contracts;
    for (Rental &r : rentals) {
        if (!r.contract)
            continue;
        // Each remaining contract takes the average share of what is left, its fraction rounded up
        // at random: an average of 1.4 gives 1 extra line, or 2 with a chance of 0.4, capped at 2
        // and at the extras left.
        const double average = contractsLeft > 0 ? double(extras) / contractsLeft : 0;
        qint64 extra = qint64(average) + (random.generateDouble() < average - qint64(average) ? 1 : 0);
        extra = std::min<qint64>({extra, extras, 2});
        r.lines = 1 + int(extra);
        extras -= extra;
        --contractsLeft;
    }
    // Any extras still left go to the first contracts in date order, topping each up to three
    // lines.
    if (contracts > 0 && extras > 0) {
        for (Rental &r : rentals)
            if (r.contract && extras > 0 && r.lines < 3) {
                const int add = int(qMin<qint64>(3 - r.lines, extras));
                r.lines += add;
                extras -= add;
            }
    }

    {
        TableWriter ctr(
            dataDir, QStringLiteral("FCTR.DB"),
            QStringLiteral(
                "INSERT INTO FCTR (NumCTR, Annee, DateCtr, Etat, Client, Car, DateD_Ctr, HreD_Ctr, "
                "DateF_Ctr, HreF_Ctr, Tarif, KmSup, TarifKmSup, Tva, Remise, Avance, Caution, Domage, "
                "MP, RefMP, KmDp, KmAr, NB, DRIVER_1, DRIVER_2) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        TableWriter fact(dataDir, QStringLiteral("FFACT.DB"),
                         QStringLiteral("INSERT INTO FFACT (NumCtr, Code, Desig, Qte, Tarif, Tva, Tot) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // Each car's odometer starts between 5000 and 24999 km and advances with every contract,
        // so a contract's KmDp is its car's previous KmAr.
        QVector<qint64> odometer(sizes.cars + 1);
        for (int c = 1; c <= sizes.cars; ++c)
            odometer[c] = 5000 + random.bounded(20000);
        int number = 0;
        int userLinesLeft = userLines;
        const Money tva = Money::fromUnits(19);
        const Money kmPrice = Money::fromUnits(15);
        for (const Rental &r : rentals) {
            // Numbers follow the sorted order, from 000001.
            const QString numctr = padded(++number, 6);
            const QDate startDate = dateOf(r.startMinute);
            const qint64 minutes = r.endMinute - r.startMinute;
            // Whole days plus one once the remainder reaches two hours: 2 days and 90 minutes bill
            // 2 days, 2 days and 150 minutes bill 3.
            const int days = int(minutes / 1440) + ((minutes % 1440) >= 120 ? 1 : 0);
            const Money rate = Money::fromUnits(carRates[r.car]);
            // Three lines carry both extra km and damage; two lines carry exactly one of them,
            // chosen by a coin flip; one line carries neither.
            const bool withKm = r.lines == 3 || (r.lines == 2 && random.bounded(2) == 0);
            const bool withDamage = r.lines == 3 || (r.lines == 2 && !withKm);
            const qint64 kmSup = withKm ? 20 + random.bounded(300) : 0;
            const Money damage = withDamage ? Money::fromUnits(500 * random.bounded(1, 20)) : Money();
            qint64 kmDp = 0;
            qint64 kmAr = 0;
            if (r.contract) {
                kmDp = odometer[r.car];
                // Arrival reading is the allowance for the billed days plus the extra km; without
                // extra km up to 99 km less, never below the departure reading. Reservations keep
                // 0 and 0 and leave the odometer alone.
                kmAr = kmDp + qint64(carAllowance[r.car]) * days + kmSup - (withKm ? 0 : random.bounded(100));
                kmAr = qMax(kmAr, kmDp);
                odometer[r.car] = kmAr;
            }
            // Reservations always get mode 0; a cheque reference is written only for mode 1.
            const int mode = r.contract ? random.bounded(4) : 0;
            const Money advance = Money::fromUnits(random.bounded(0, 3) * 1000);
            ctr.add({numctr,
                     QString::number(startDate.year()),
                     SqlValues::fromDate(startDate.addDays(-random.bounded(0, 10))),
                     r.contract ? QStringLiteral("C") : QStringLiteral("R"),
                     generatedClientCode(r.client),
                     padded(r.car, 3),
                     SqlValues::fromDate(startDate),
                     SqlValues::fromTime(timeOf(r.startMinute)),
                     SqlValues::fromDate(dateOf(r.endMinute)),
                     SqlValues::fromTime(timeOf(r.endMinute)),
                     SqlValues::fromMoney(rate),
                     kmSup,
                     SqlValues::fromMoney(kmPrice),
                     SqlValues::fromMoney(tva),
                     SqlValues::fromMoney(Money()),
                     SqlValues::fromMoney(advance),
                     SqlValues::fromMoney(r.contract ? Money::fromUnits(10000) : Money()),
                     SqlValues::fromMoney(damage),
                     QString::number(mode),
                     mode == 1 ? QStringLiteral("CHQ %1").arg(padded(random.bounded(1000000), 7)) : QString(),
                     kmDp,
                     kmAr,
                     QString(),
                     r.contract ? QStringLiteral("01") : QString(),
                     r.contract && driverCount[r.client] > 1 && random.bounded(2) == 0 ? QStringLiteral("02")
                                                                                       : QString()});
            if (!r.contract)
                continue;
            ++result.contracts;
            QStringList codes;
            // Codes are given in the order the lines are written: the rental line takes the first,
            // the km or damage lines the next ones.
            codes << (r.lines == 1 ? QStringList{QStringLiteral("03")}
                      : r.lines == 2
                          ? QStringList{QStringLiteral("01"), QStringLiteral("03")}
                          : QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
            int at = 0;
            // The rental line bills the day count as quantity at the car's daily rate.
            fact.add({numctr, codes.at(at++), QStringLiteral("LOCATION DE VOITURE %1 JOUR(S)").arg(days),
                      SqlValues::fromMoney(Money::fromUnits(days)), SqlValues::fromMoney(rate),
                      SqlValues::fromMoney(tva), SqlValues::fromMoney(rate * days)});
            if (withKm)
                fact.add({numctr, codes.at(at++), QStringLiteral("KILOMETRES SUPPLEMENTAIRES "),
                          SqlValues::fromMoney(Money::fromUnits(kmSup)), SqlValues::fromMoney(kmPrice),
                          SqlValues::fromMoney(tva), SqlValues::fromMoney(kmPrice * kmSup)});
            if (withDamage)
                fact.add({numctr, codes.at(at++), QStringLiteral("DOMMAGES"), QVariant(), QVariant(),
                          SqlValues::fromMoney(tva), SqlValues::fromMoney(damage)});
            result.invoiceLines += r.lines;
            // Lines typed by the user carry codes unique over the whole table.
            if (userLinesLeft > 0 && result.contracts % qMax(1, contracts / qMax(1, userLines)) == 0) {
                const int code = 4 + (userLines - userLinesLeft);
                fact.add({numctr, padded(code, 2), QStringLiteral("CARBURANT"),
                          SqlValues::fromMoney(Money::fromUnits(1)),
                          SqlValues::fromMoney(Money::fromUnits(1500)), SqlValues::fromMoney(tva),
                          SqlValues::fromMoney(Money::fromUnits(1500))});
                --userLinesLeft;
                ++result.invoiceLines;
            }
        }
        if (!ctr.finish() || !fact.finish()) {
            result.error = ctr.error().isEmpty() ? fact.error() : ctr.error();
            return result;
        }
        // Every rental not written as a contract counts as a reservation.
        result.reservations = rentals.size() - result.contracts;
    }
    if (!rentals.isEmpty()) {
        // The first day is the earliest start; the last day needs a scan of every end, since the
        // sort is by start and not by end.
        result.firstDay = dateOf(rentals.first().startMinute);
        qint64 last = 0;
        for (const Rental &r : rentals)
            last = qMax(last, r.endMinute);
        result.lastDay = dateOf(last);
    }

    // Expenses.
    {
        TableWriter w(
            dataDir, QStringLiteral("FDEP.DB"),
            QStringLiteral("INSERT INTO FDEP (Code, DateDep, Libelle, Montant) VALUES (?, ?, ?, ?)"));
        QVector<QDate> dates;
        for (int e = 0; e < sizes.expenses; ++e)
            dates.append(baseDate.addDays(random.bounded(365 * sizes.years)));
        std::sort(dates.begin(), dates.end());
        for (int e = 0; e < sizes.expenses; ++e)
            w.add({padded(e + 1, 6), SqlValues::fromDate(dates.at(e)), pick(random, Expenses),
                   SqlValues::fromMoney(Money::fromRaw(qint64(random.bounded(500, 200000)) * 100))});
        if (!w.finish()) {
            result.error = w.error();
            return result;
        }
    }
    result.ok = true;
    return result;
}

// Counts the rows of each table into the report, then scans FCTR by car and start. A rental that
// starts at or before the previous end of the same car, or ends at or before its own start, fails;
// dates and times are compared as joined text.
bool verifyAgencyData(const QString &dataDir, QString *report)
{
    QStringList lines;
    for (const auto &t : {std::pair{"FREF.DB", "FREF"},
                          {"FCARS.DB", "FCARS"},
                          {"FCLD.DB", "FCLD"},
                          {"FDRIVER.DB", "FDRIVER"},
                          {"FCTR.DB", "FCTR"},
                          {"FFACT.DB", "FFACT"},
                          {"FDEP.DB", "FDEP"}}) {
        ScopedConnection connection(QDir(dataDir).filePath(QString::fromLatin1(t.first)), true);
        QSqlQuery q(connection.database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromLatin1(t.second))) ||
            !q.next()) {
            *report = QString::fromLatin1(t.first) + QStringLiteral(" : ") + q.lastError().text();
            return false;
        }
        lines
            << QStringLiteral("%1: %2 rows").arg(QString::fromLatin1(t.second)).arg(q.value(0).toLongLong());
    }
    ScopedConnection connection(QDir(dataDir).filePath(QStringLiteral("FCTR.DB")), true);
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Car, DateD_Ctr, HreD_Ctr, DateF_Ctr, HreF_Ctr, NumCTR FROM FCTR "
                               "ORDER BY Car, DateD_Ctr, HreD_Ctr"))) {
        *report = q.lastError().text();
        return false;
    }
    QString car;
    QString previousEnd;
    QString previousNumber;
    while (q.next()) {
        const QString start = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        const QString end = q.value(3).toString() + QLatin1Char(' ') + q.value(4).toString();
        // Touching rentals also fail, since the comparison includes equality.
        if (q.value(0).toString() == car && start <= previousEnd) {
            *report = QStringLiteral("rentals %1 and %2 of car %3 overlap")
                          .arg(previousNumber, q.value(5).toString(), car);
            return false;
        }
        if (end <= start) {
            *report = QStringLiteral("rental %1 ends before it starts").arg(q.value(5).toString());
            return false;
        }
        car = q.value(0).toString();
        previousEnd = end;
        previousNumber = q.value(5).toString();
    }
    lines << QStringLiteral("no overlapping rentals");
    *report = lines.join(QLatin1Char('\n'));
    return true;
}

// Twenty years reads KALVIS_BENCH_DIR_20Y; any other count reads KALVIS_BENCH_DIR; an unset
// variable falls back to a fixed directory under /tmp.
QString benchProgramDir(int years)
{
    const char *variable = years == 20 ? "KALVIS_BENCH_DIR_20Y" : "KALVIS_BENCH_DIR";
    const QString fallback =
        years == 20 ? QStringLiteral("/tmp/kalvis-bench-data-20y") : QStringLiteral("/tmp/kalvis-bench-data");
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : fallback;
}

namespace
{

// KALVIS_BENCH_SOURCE=serveur: the agency of that size loaded once into a database of its own
// on the server of KALVIS_TEST_PGHOST/PGPORT/PGUSER (as the transfer of the Options screen
// loads it), and chosen as the source; otherwise the local files.
bool chooseBenchSource(const QString &dataDir, int years, QString *error)
{
    // Default-constructed settings select the local files.
    if (qEnvironmentVariable("KALVIS_BENCH_SOURCE") != QLatin1String("serveur")) {
        DataSource::use(ServerSettings());
        return true;
    }
    const ServerSettings settings = benchServerSettings(QStringLiteral("kalvis_bench_%1y").arg(years));
    {
        // Connects to the postgres database to create the agency's database when pg_database has
        // no row for it; CREATE DATABASE takes no bound parameter, so the name is appended to the
        // statement.
        ServerConnection connection(benchServerSettings(QStringLiteral("postgres")), QString());
        if (!connection.isOpen()) {
            *error = connection.errorText();
            return false;
        }
        QSqlQuery q(connection.database());
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        q.addBindValue(settings.database);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        if (!q.next() && !q.exec(QStringLiteral("CREATE DATABASE ") + settings.database)) {
            *error = q.lastError().text();
            return false;
        }
    }
    bool hasData = false;
    {
        ServerConnection connection(settings, QString());
        if (!connection.isOpen()) {
            *error = connection.errorText();
            return false;
        }
        // A database without the tables yet holds nothing: the transfer creates them.
        QString unused;
        // A failed check counts as no data, so the transfer runs and creates the tables.
        if (!ServerSchema::holdsData(connection.database(), &hasData, &unused))
            hasData = false;
    }
    if (!hasData) {
        std::fprintf(stderr, "loading %s into the server database %s ...\n", qPrintable(dataDir),
                     qPrintable(settings.database));
        ServerTransfer::Result result;
        // Copies the generated files of dataDir into the server database; this happens only while
        // it holds no data.
        if (!ServerTransfer::run(dataDir, settings, QString(), {}, &result, error))
            return false;
    }
    DataSource::use(settings);
    return true;
}

} // namespace

// An unset or unparsable port reads as 0 and becomes 5432; the user defaults to postgres and the
// host stays empty when unset.
ServerSettings benchServerSettings(const QString &database)
{
    ServerSettings s;
    s.useServer = true;
    s.host = qEnvironmentVariable("KALVIS_TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("KALVIS_TEST_PGPORT");
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("KALVIS_TEST_PGUSER", QStringLiteral("postgres"));
    s.database = database;
    return s;
}

// Order: generate when FCTR.DB is missing (only that file is checked), choose the source, check
// the structure, create the Temp work directory, then open RentDb. Problems reported by the open
// fail the call as well, appended to *error.
bool openBenchAgency(int years, QString *error)
{
    const QString programDir = benchProgramDir(years);
    const QString dataDir = QDir(programDir).filePath(QStringLiteral("D1000"));
    if (!QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("FCTR.DB")))) {
        std::fprintf(stderr, "generating %s ...\n", qPrintable(dataDir));
        // A fixed seed and scale 1, so every run generates the same agency for a given year count.
        const AgencyDataResult result =
            generateAgencyData(dataDir, 20261212, AgencyDataSizes::grown(1, years));
        if (!result.ok) {
            *error = result.error;
            return false;
        }
    }
    if (!chooseBenchSource(dataDir, years, error))
        return false;
    const StructureCheckReport report = checkStructure(dataDir);
    if (!report.ok()) {
        *error = report.failures.join(QLatin1Char('\n'));
        return false;
    }
    const QString workDir = QDir(programDir).filePath(QStringLiteral("Temp"));
    QDir().mkpath(workDir);
    QStringList problems;
    if (!RentDb::open(dataDir, workDir, &problems, error) || !problems.isEmpty()) {
        *error += problems.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}
