#pragma once

#include "store/datasource.h"

#include <QDate>
#include <QString>

// How much a generated agency holds.
struct AgencyDataSizes {
    int cars = 300;
    int clients = 20000;  // each with one or two drivers
    int rentals = 400000; // contracts and reservations, never overlapping on a car
    int invoiceLines = 1000000;
    int expenses = 3000;
    int years = 10; // the span of the rentals and expenses

    // Ten years of a large agency.
    static AgencyDataSizes large() { return {}; }
    // A few hundred rows, for tests.
    static AgencyDataSizes small() { return {12, 60, 600, 1500, 40, 10}; }
    // The large agency with `scale` times the fleet, clients and rentals over `years`
    // years: rentals, invoice lines and expenses grow with both.
    static AgencyDataSizes grown(int scale, int years);
};

struct AgencyDataResult {
    bool ok = false;
    QString error;
    int contracts = 0;
    int reservations = 0;
    int invoiceLines = 0;
    QDate firstDay; // start of the earliest rental
    QDate lastDay;  // end of the latest rental
};

// Fills dataDir (created when missing; its tables created by the structure check) with a
// deterministic agency for this seed: wilayas in FREF, cars, clients and their drivers,
// rentals in both states (numbers "000001" up, in order of start; contracts name their
// drivers in DRIVER_1/DRIVER_2, the columns the structure check adds), the contracts'
// invoice lines, expenses. Refuses a directory whose tables already hold rows.
AgencyDataResult generateAgencyData(const QString &dataDir, quint64 seed,
                                    const AgencyDataSizes &sizes = AgencyDataSizes::large());

// Client code of the n-th client (1-based): "0001" to "9999", then "A000", "A001", ...
QString generatedClientCode(int n);

// Checks a generated directory: row counts, and that no two rentals of one car overlap
// (bounds included). False with a message on the first fault.
bool verifyAgencyData(const QString &dataDir, QString *report);

// The benchmarks' program directory for ten years of the large agency: $KALVIS_BENCH_DIR,
// else /tmp/kalvis-bench-data; for twenty years: $KALVIS_BENCH_DIR_20Y, else
// /tmp/kalvis-bench-data-20y.
QString benchProgramDir(int years = 10);
// Opens "RentDB" on the benchmarks' large agency of that many years (10 or 20), generating it
// with seed 20261212 when its D1000 holds no FCTR.DB; the structure check first gives older
// data the indexes described since. False with the message.
bool openBenchAgency(int years, QString *error);
// The test server of KALVIS_TEST_PGHOST, KALVIS_TEST_PGPORT, KALVIS_TEST_PGUSER (port 5432 and
// user postgres by default), on that database.
ServerSettings benchServerSettings(const QString &database);
inline bool openBenchAgency(QString *error)
{
    return openBenchAgency(10, error);
}
