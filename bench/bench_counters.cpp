// Eight counters on one agency server: each a thread with its own connection, booking a few
// cars that all of them want, for a minute (--seconds N), through the saves of the
// reservation and contract screens (car locked, availability checked again, number and quick
// client code taken inside the save). Then the proof over what was stored: no two rentals of a
// car overlap, no code taken twice, every save that said yes is there as it was made.
//
// The server: KALVIS_TEST_PGHOST/PGPORT/PGUSER when set, otherwise a throwaway cluster of its
// own (scripts/pgcluster.sh), stopped at the end. A fresh database either way, dropped after.
#include "agencydata.h"
#include "core/appcontext.h"
#include "rentals/contractentry.h"
#include "rentals/reservationentry.h"
#include "store/datasource.h"
#include "store/serverconnection.h"
#include "store/structurecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

#ifndef KALVIS_SCRIPTS_DIR
// The fallback is a path relative to the working directory, used when the build does not define
// the scripts folder.
#define KALVIS_SCRIPTS_DIR "scripts"
#endif

namespace
{

// Eight threads compete for six cars, so saves clash often.
constexpr int Counters = 8;
constexpr int Cars = 6;
// Clients 0001 to 0050 are seeded for the contracts. FirstDay also serves as "today" and as the
// work year for every save.
constexpr int Clients = 50;
const QDate FirstDay(2030, 1, 1);
// Days of starts per second of run: the calendar fills up over the run whatever its length,
// so that the clashes grow from few to many rather than the last seconds being all refusals.
constexpr int DaysPerSecond = 120;

// One save the application accepted, kept so that it can be compared with the row the server
// holds.
struct Saved {
    QString number;
    QString car;
    QDate dateD, dateF;
    bool contract = false;
};

// Written only by its own counter's thread and read only after every thread has been waited on, so
// it needs no lock.
struct CounterResult {
    int reservations = 0;
    int contracts = 0;
    int clashes = 0;
    QStringList failures;
    std::vector<Saved> saved;
};

// Exact comparison with the three availability refusals. If the wording changes, clashes are
// counted as failures and the proof no longer sees them as clashes.
bool isClash(const QString &message)
{
    return message == QStringLiteral("Le véhicule est réservé pour cette période !") ||
           message == QStringLiteral("Le véhicule est loué pour cette période !") ||
           message == QStringLiteral("Le véhicule n'est pas disponible pour cette période !");
}

// Zero-based index to a three-digit code: 0 gives "001", 5 gives "006".
QString carCode(int i)
{
    return QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

// One counter until the deadline: half reservations for a walk-in client (a new client code),
// half contracts of a known client, on a random car and period.
void runCounter(int index, int daysSpan, qint64 deadlineMs, const QElapsedTimer &clock, QSemaphore *ready,
                QSemaphore *go, CounterResult *out)
{
    // The connection is opened before signalling ready. Even when it failed, the thread still
    // waits on go, so the main thread's acquire of all eight ready permits never hangs.
    ServerConnection connection(DataSource::current(), DataSource::password());
    ready->release();
    go->acquire();
    if (!connection.isOpen()) {
        out->failures << connection.errorText();
        return;
    }
    const QSqlDatabase db = connection.database();
    // The seed is fixed per counter, so each counter draws the same sequence on every run, while
    // the interleaving between threads still differs.
    QRandomGenerator random(quint32(20261213 + index));
    Rentals::ReservationTerms terms;
    terms.today = FirstDay;
    terms.workYear = FirstDay.year();
    int attempt = 0;
    while (clock.elapsed() < deadlineMs) {
        Saved s;
        s.car = carCode(random.bounded(Cars));
        // Starts fall within daysSpan days of FirstDay, and the length is 0 to 5 days because
        // bounded(6) yields 0 to 5.
        s.dateD = FirstDay.addDays(random.bounded(daysSpan));
        s.dateF = s.dateD.addDays(random.bounded(6));
        s.contract = random.bounded(2) == 1;
        // Starts are at 8 to 11 h and ends at 14 to 19 h, so even a one-day rental ends after it
        // starts.
        const QTime timeD(8 + random.bounded(4), 0);
        const QTime timeF(14 + random.bounded(6), 0);
        QString error;
        bool ok = false;
        if (s.contract) {
            Rentals::Contract c;
            c.date = FirstDay;
            // Codes 0001 to 0050, matching the clients inserted by run().
            c.client = QStringLiteral("%1").arg(1 + random.bounded(Clients), 4, 10, QLatin1Char('0'));
            c.car = s.car;
            c.dateD = s.dateD;
            c.dateF = s.dateF;
            c.timeD = timeD;
            c.timeF = timeF;
            ok = Rentals::saveContract(db, c, terms.workYear, &s.number, &error);
        } else {
            Rentals::Reservation r;
            // The name is unique across all counters, e.g. "PASSANT 3-17". attempt counts only
            // this counter's reservation tries.
            r.clientName = QStringLiteral("PASSANT %1-%2").arg(index).arg(++attempt);
            r.car = s.car;
            r.dateD = s.dateD;
            r.dateF = s.dateF;
            r.timeD = timeD;
            r.timeF = timeF;
            Rentals::Reservation stored;
            ok = Rentals::saveReservation(db, r, terms, &stored, &error);
            // Taken from the stored copy, since the number is only given inside the save.
            s.number = stored.number;
        }
        if (ok) {
            (s.contract ? out->contracts : out->reservations)++;
            out->saved.push_back(s);
        } else if (isClash(error)) {
            ++out->clashes;
        } else if (out->failures.size() < 5) {
            out->failures << error;
        }
    }
}

// The throwaway cluster, when no server is given.
class Cluster
{
public:
    bool start(QString *error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // Opens the folder to group and others for reading and traversal. QTemporaryDir creates it
        // readable by its owner only.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_dir.path()});
        // Waits up to 120 s for the script. A timeout or a nonzero exit returns whatever the
        // script wrote on stderr.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            *error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        // Set before the output is parsed, so the destructor stops the cluster even if no variable
        // is found below.
        m_started = true;
        // export KALVIS_TEST_PGHOST='DIR' KALVIS_TEST_PGPORT=5432 KALVIS_TEST_PGUSER=postgres
        const QString line = QString::fromLocal8Bit(p.readAllStandardOutput());
        // Captures a variable name and its value, with optional single quotes.
        // "KALVIS_TEST_PGPORT=5432" gives the pair KALVIS_TEST_PGPORT and 5432; a value stops at a
        // quote, a space or a newline.
        static const QRegularExpression pair(QStringLiteral("(KALVIS_TEST_PG\\w+)='?([^' \\n]*)'?"));
        for (auto it = pair.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            // Sets the variables in this process, so every later read of KALVIS_TEST_PG* here sees
            // the cluster.
            qputenv(m.captured(1).toLocal8Bit(), m.captured(2).toLocal8Bit());
        }
        return true;
    }
    ~Cluster()
    {
        // Runs before m_dir is destroyed, because members are destroyed after the destructor's
        // body. The cluster is therefore stopped before its folder is removed.
        if (m_started)
            QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_dir.path()});
    }

private:
    static QString script() { return QStringLiteral(KALVIS_SCRIPTS_DIR "/pgcluster.sh"); }
    // QTemporaryDir replaces the XXXXXX with a unique suffix.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kalvis-bench-pg.XXXXXX")};
    bool m_started = false;
};

// Each call opens its own connection to the "postgres" database. CREATE and DROP DATABASE run from
// there, never from a connection to the database they act on.
bool adminExec(const QString &sql, QString *error)
{
    ServerConnection admin(benchServerSettings(QStringLiteral("postgres")), QString());
    if (!admin.isOpen()) {
        *error = admin.errorText();
        return false;
    }
    QSqlQuery q(admin.database());
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

bool exec(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Returns -1 after printing the error. -1 never equals the expected 0 or count, so a failed query
// fails the proof.
qint64 count(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toLongLong();
}

// Two rentals of one car clash as the availability check says: each starts no later than the
// other ends, a missing time counting as midnight.
const char *const OverlapSql =
    "SELECT COUNT(*) FROM FCTR A JOIN FCTR B ON A.CAR = B.CAR AND A.NUMCTR < B.NUMCTR"
    " AND B.DATED_CTR + COALESCE(B.HRED_CTR, TIME '00:00') <= A.DATEF_CTR + COALESCE(A.HREF_CTR, TIME "
    "'00:00')"
    " AND A.DATED_CTR + COALESCE(A.HRED_CTR, TIME '00:00') <= B.DATEF_CTR + COALESCE(B.HREF_CTR, TIME "
    "'00:00')";

int run(int seconds, const QString &database)
{
    QString error;
    // A throwaway program directory gives this run its own local context. The data directory is
    // created because the structure check is given its path.
    QTemporaryDir programDir;
    const AppContext context = AppContext::forDirectory(programDir.path());
    setAppContext(context);
    QDir().mkpath(context.dataDir());
    // The bench database must be the current source before the structure check and every
    // ServerConnection below, which all use DataSource::current().
    DataSource::use(benchServerSettings(database));
    const StructureCheckReport report = checkStructure(context.dataDir());
    if (!report.ok()) {
        std::fprintf(stderr, "tables: %s\n", qPrintable(report.failures.join(QLatin1Char('\n'))));
        return 1;
    }
    // Kept open to the end: it seeds the tables and then reads the proof.
    ServerConnection setup(DataSource::current(), QString());
    if (!setup.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(setup.errorText()));
        return 1;
    }
    for (int i = 0; i < Cars; ++i)
        if (!exec(
                setup.database(),
                QStringLiteral(
                    "INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF, KM) VALUES ('%1', 'VOITURE %1', '%1-16', "
                    "45000000, 300)")
                    .arg(carCode(i)),
                &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    for (int i = 1; i <= Clients; ++i)
        if (!exec(setup.database(),
                  QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('%1', 'CLIENT %1')")
                      .arg(i, 4, 10, QLatin1Char('0')),
                  &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }

    // Sized before any thread starts, so the element pointers handed to the threads never move.
    std::vector<CounterResult> results(Counters);
    QSemaphore ready, go;
    QElapsedTimer clock;
    const qint64 deadline = qint64(seconds) * 1000;
    // At least a year. At 120 days per second, 60 s gives 7200 days, while 2 s gives 120 × 2 = 240
    // and is raised to 365.
    const int daysSpan = qMax(365, seconds * DaysPerSecond);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < Counters; ++i) {
        threads.emplace_back(
            QThread::create(runCounter, i, daysSpan, deadline, std::cref(clock), &ready, &go, &results[i]));
        threads.back()->start();
    }
    // Waits until all eight connections are open, so the minute measures saves and not connecting.
    ready.acquire(Counters);
    clock.start();
    go.release(Counters);
    // Every thread is joined before its CounterResult is read.
    for (auto &t : threads)
        t->wait();
    // Can exceed the requested seconds, since each save under way at the deadline is finished.
    const double elapsed = clock.elapsed() / 1000.0;

    int reservations = 0, contracts = 0, clashes = 0;
    QHash<QString, Saved> saved;
    int savedTwice = 0;
    for (const CounterResult &r : results) {
        reservations += r.reservations;
        contracts += r.contracts;
        clashes += r.clashes;
        for (const QString &f : r.failures)
            std::fprintf(stderr, "failed save: %s\n", qPrintable(f));
        for (const Saved &s : r.saved) {
            // Two accepted saves given one number are counted here; the later one replaces the
            // earlier in the map.
            if (saved.contains(s.number))
                ++savedTwice;
            saved.insert(s.number, s);
        }
    }
    const int made = reservations + contracts;
    std::printf("%d counters, %d cars, starts over %d days, %d s (%.1f s measured)\n", Counters, Cars,
                daysSpan, seconds, elapsed);
    std::printf("saved: %d reservations + %d contracts = %d, %.1f per second\n", reservations, contracts,
                made, made / elapsed);
    std::printf("clashes refused: %d (%.1f per second)\n", clashes, clashes / elapsed);

    // The proof, from what the server holds.
    const QSqlDatabase db = setup.database();
    const qint64 overlaps = count(db, QString::fromLatin1(OverlapSql));
    const qint64 numbersTwice =
        count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMCTR FROM FCTR GROUP BY NUMCTR "
                                 "HAVING COUNT(*) > 1) T"));
    const qint64 clientsTwice =
        count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT CODE FROM FCLD GROUP BY CODE "
                                 "HAVING COUNT(*) > 1) T"));
    const qint64 rentals = count(db, QStringLiteral("SELECT COUNT(*) FROM FCTR"));
    const qint64 clients = count(db, QStringLiteral("SELECT COUNT(*) FROM FCLD"));
    int differing = 0;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT NUMCTR, CAR, DATED_CTR, DATEF_CTR, ETAT FROM FCTR"))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
        while (q.next()) {
            // Both sides are trimmed, so values the server stores padded still match the saved
            // strings.
            const auto it = saved.constFind(q.value(0).toString().trimmed());
            if (it == saved.constEnd() || it->car != q.value(1).toString().trimmed() ||
                it->dateD != q.value(2).toDate() || it->dateF != q.value(3).toDate() ||
                (it->contract ? QStringLiteral("C") : QStringLiteral("R")) != q.value(4).toString().trimmed())
                ++differing;
        }
    }
    std::printf("rentals of one car overlapping: %lld\n", overlaps);
    std::printf("rental numbers stored twice: %lld, given to two saves: %d\n", numbersTwice, savedTwice);
    std::printf("client codes stored twice: %lld\n", clientsTwice);
    std::printf("rentals stored: %lld for %d saves, %d not as saved; clients: %lld (%d + %d walk-ins)\n",
                rentals, made, differing, clients, Clients, reservations);
    // Each accepted reservation adds exactly one walk-in client and contracts add none. With 300
    // reservations, 350 clients are expected.
    const bool proven = overlaps == 0 && numbersTwice == 0 && savedTwice == 0 && clientsTwice == 0 &&
                        rentals == made && differing == 0 && clients == Clients + reservations;
    std::printf("%s\n", proven ? "proof: every check holds" : "PROOF FAILED");
    return proven ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // Only --seconds N is accepted; anything else prints the usage and exits with 2. A value
        // that is not a number reads as 0 and is refused below.
        if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size()) {
            seconds = args.at(++i).toInt();
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "--seconds wants a number of seconds above 0\n");
        return 2;
    }

    std::unique_ptr<Cluster> cluster;
    // Without a given host, a cluster is started, and starting it sets the variables the
    // connections use.
    if (qEnvironmentVariable("KALVIS_TEST_PGHOST").isEmpty()) {
        cluster = std::make_unique<Cluster>();
        QString error;
        if (!cluster->start(&error)) {
            std::fprintf(stderr, "cannot start the throwaway cluster: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("server: throwaway cluster (scripts/pgcluster.sh)\n");
    } else {
        std::printf("server: %s (KALVIS_TEST_PGHOST)\n",
                    qPrintable(qEnvironmentVariable("KALVIS_TEST_PGHOST")));
    }
    // Named after the process id, so two runs against one server do not share a database.
    const QString database = QStringLiteral("kalvis_bench_%1").arg(QCoreApplication::applicationPid());
    QString error;
    if (!adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(database),
                   &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The database is dropped whatever run() returned. A failed drop is only printed and does not
    // change the status.
    const int status = run(seconds, database);
    if (!adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database), &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return status;
}
