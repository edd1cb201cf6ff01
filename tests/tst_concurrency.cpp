// Two counters at the same moment: each works on its own connection in its own thread, both
// released together, many rounds. On the local files only the stale save applies (one
// connection, the row changed behind the screen's back).
#include "promptrecorder.h"
#include "testdirs.h"

#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "records/expenserecords.h"
#include "records/invoicelinerecords.h"
#include "records/rentalrecord.h"
#include "rentals/availability.h"
#include "rentals/contractentry.h"
#include "rentals/invoicelines.h"
#include "rentals/reservationentry.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/rentalchanges.h"
#include "store/serverconnection.h"
#include "store/transaction.h"

#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

constexpr int Rounds = 25;

struct Outcome {
    bool ok = false;
    QString error;
    QString number;
    QStringList codes; // client, car, expense, invoice line
};

// Each counter gets ready on its own fresh connection (prepare, which gives the work), then
// both works start at the same moment.
using Work = std::function<Outcome()>;
using Prepare = std::function<Work(const QSqlDatabase &)>;

void together(const Prepare &first, const Prepare &second, Outcome *a, Outcome *b)
{
    QSemaphore ready;
    QSemaphore go;
    auto counter = [&](const Prepare &prepare, Outcome *out) {
        return QThread::create([&, out] {
            ServerConnection connection(DataSource::current(), QString());
            Work work;
            if (connection.isOpen())
                work = prepare(connection.database());
            else
                out->error = connection.errorText();
            ready.release();
            go.acquire();
            if (work)
                *out = work();
        });
    };
    std::unique_ptr<QThread> t1(counter(first, a));
    std::unique_ptr<QThread> t2(counter(second, b));
    t1->start();
    t2->start();
    ready.acquire(2);
    go.release(2);
    t1->wait();
    t2->wait();
}

Rentals::Reservation booking(const QString &car, const QDate &from, const QDate &to,
                             const QString &clientName)
{
    Rentals::Reservation r;
    r.clientName = clientName;
    r.car = car;
    r.dateD = from;
    r.dateF = to;
    r.timeD = QTime(8, 0);
    r.timeF = QTime(18, 0);
    return r;
}

Prepare reserve(const Rentals::Reservation &r)
{
    return [r](const QSqlDatabase &db) -> Work {
        return [db, r] {
            Rentals::ReservationTerms terms;
            terms.today = QDate(2026, 3, 1);
            terms.workYear = 2026;
            Rentals::Reservation saved;
            Outcome o;
            o.ok = Rentals::saveReservation(db, r, terms, &saved, &o.error);
            o.number = saved.number;
            return o;
        };
    };
}

// A counter creating a client, a car, an expense and a line of the contract, each saved as its
// screen saves it, all labelled with the counter's name.
Prepare createMasters(const QString &label, const QString &contract)
{
    return [label, contract](const QSqlDatabase &db) -> Work {
        return [db, label, contract] {
            Outcome o;
            QString code;
            Records::ClientData client;
            client.name = label;
            if (!Records::SaveNewClient(db, client, &code, &o.error))
                return o;
            o.codes << code;
            Records::CarData car;
            car.designation = label;
            car.plate = label;
            if (!Records::SaveNewCar(db, car, &code, &o.error))
                return o;
            o.codes << code;
            Records::ExpenseData expense;
            expense.label = label;
            expense.date = QDate(2026, 3, 1);
            if (!Records::SaveNewExpense(db, expense, &code, &o.error))
                return o;
            o.codes << code;
            InvoiceLine line;
            line.number = contract;
            line.designation = label;
            if (!SaveNewUserInvoiceLine(db, line, &code, &o.error))
                return o;
            o.codes << code;
            o.ok = true;
            return o;
        };
    };
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_prompts = std::make_unique<PromptRecorder>();
        m_db = std::make_unique<TestDatabase>();
    }
    void cleanup()
    {
        m_db.reset();
        QVERIFY2(m_prompts->entries().isEmpty(), qPrintable(m_prompts->entries().join(QLatin1Char('\n'))));
        m_prompts.reset();
    }

    // Overlapping periods of one car, booked at once: one is stored, the other refused with
    // the clash message; every round another way of overlapping.
    void overlappingBookingsOneWins()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        const QDate day(2026, 5, 1);
        for (int round = 0; round < Rounds; ++round) {
            const QString car = QStringLiteral("C%1").arg(round, 2, 10, QLatin1Char('0'));
            const QDate otherStart = day.addDays(round % 5); // same start, inside, touching the end...
            Outcome a, b;
            together(reserve(booking(car, day, day.addDays(4), QStringLiteral("A"))),
                     reserve(booking(car, otherStart, otherStart.addDays(3), QStringLiteral("B"))), &a, &b);
            QVERIFY2(a.ok != b.ok,
                     qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(a.error, b.error)));
            const Outcome &lost = a.ok ? b : a;
            QCOMPARE(lost.error, QStringLiteral("Le véhicule est réservé pour cette période !"));
        }
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCTR")).toInt(), Rounds);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCTR A JOIN FCTR B ON A.CAR = B.CAR "
                                             "AND A.NUMCTR < B.NUMCTR AND A.DATED_CTR <= B.DATEF_CTR "
                                             "AND A.DATEF_CTR >= B.DATED_CTR"))
                     .toInt(),
                 0);
        // The losers' quick clients went with their refused saves.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCLD")).toInt(), Rounds);
    }

    // Different cars at once: both stored, under different numbers and new client codes.
    void newRecordsAtOnceGetDifferentCodes()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        const QDate day(2026, 6, 1);
        QSet<QString> numbers;
        for (int round = 0; round < Rounds; ++round) {
            Outcome a, b;
            together(reserve(booking(QStringLiteral("A%1").arg(round), day, day, QStringLiteral("A"))),
                     reserve(booking(QStringLiteral("B%1").arg(round), day, day, QStringLiteral("B"))), &a,
                     &b);
            QVERIFY2(a.ok && b.ok, qPrintable(a.error + QLatin1Char('/') + b.error));
            QVERIFY(a.number != b.number);
            numbers << a.number << b.number;
        }
        QCOMPARE(numbers.size(), 2 * Rounds);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(DISTINCT NUMCTR) FROM FCTR")).toInt(), 2 * Rounds);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM FCLD")).toInt(), 2 * Rounds);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(DISTINCT CLIENT) FROM FCTR")).toInt(), 2 * Rounds);
    }

    // Clients, cars, expenses and lines of one contract created at two counters at once: each
    // save keeps its own row under a code of its own, and says which code it stored.
    void newMastersAtOnceGetDifferentCodes()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        const QString contract = QStringLiteral("0001");
        m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ETAT) VALUES (?, 'C')"), {contract});
        const char *const labelOf[] = {"SELECT NOM FROM FCLD WHERE CODE = ?",
                                       "SELECT DESIG FROM FCARS WHERE CODE = ?",
                                       "SELECT LIBELLE FROM FDEP WHERE CODE = ?",
                                       "SELECT DESIG FROM FFACT WHERE NUMCTR = '0001' AND CODE = ?"};
        for (int round = 0; round < Rounds; ++round) {
            const QString labelA = QStringLiteral("A%1").arg(round);
            const QString labelB = QStringLiteral("B%1").arg(round);
            Outcome a, b;
            together(createMasters(labelA, contract), createMasters(labelB, contract), &a, &b);
            QVERIFY2(a.ok && b.ok,
                     qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(a.error, b.error)));
            for (int kind = 0; kind < 4; ++kind) {
                QVERIFY2(a.codes.at(kind) != b.codes.at(kind), qPrintable(a.codes.at(kind)));
                QCOMPARE(m_db->scalar(QString::fromLatin1(labelOf[kind]), {a.codes.at(kind)}).toString(),
                         labelA);
                QCOMPARE(m_db->scalar(QString::fromLatin1(labelOf[kind]), {b.codes.at(kind)}).toString(),
                         labelB);
            }
        }
        for (const char *table : {"FCLD", "FCARS", "FDEP", "FFACT"})
            QCOMPARE(
                m_db->scalar(QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM %1").arg(QLatin1String(table)))
                    .toInt(),
                2 * Rounds);
    }

    // Two counters adding a driver to the same client at once: each driver stored under a code
    // of its own (the code space is the client's, and FDRIVER has no key to refuse a twin).
    void newDriversAtOnceGetDifferentCodes()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        const QString client = QStringLiteral("0001");
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, 'X')"), {client});
        const auto addDriver = [client](const QString &name) -> Prepare {
            return [client, name](const QSqlDatabase &db) -> Work {
                return [db, client, name] {
                    Outcome o;
                    Records::DriverData driver;
                    driver.client = client;
                    driver.name = name;
                    QString code;
                    o.ok = Records::SaveNewDriver(db, driver, &code, &o.error);
                    o.codes << code;
                    return o;
                };
            };
        };
        for (int round = 0; round < Rounds; ++round) {
            const QString nameA = QStringLiteral("A%1").arg(round);
            const QString nameB = QStringLiteral("B%1").arg(round);
            Outcome a, b;
            together(addDriver(nameA), addDriver(nameB), &a, &b);
            QVERIFY2(a.ok && b.ok,
                     qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(a.error, b.error)));
            QVERIFY2(a.codes.first() != b.codes.first(), qPrintable(a.codes.first()));
            const QString byCode = QStringLiteral("SELECT NOM FROM FDRIVER WHERE CLIENT = ? AND CODE = ?");
            QCOMPARE(m_db->scalar(byCode, {client, a.codes.first()}).toString(), nameA);
            QCOMPARE(m_db->scalar(byCode, {client, b.codes.first()}).toString(), nameB);
        }
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM FDRIVER")).toInt(),
                 2 * Rounds);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")).toInt(), 2 * Rounds);
    }

    // A code taken since the generator looked is passed over for the next one, on either
    // source: nothing overwritten, no error.
    void codeTakenMeanwhileIsPassedOver()
    {
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'PREMIER')"));
        QStringList offered{QStringLiteral("0001"), QStringLiteral("0002")};
        int asked = 0;
        const Records::CodeSource next = [&](QString *code, QString *) {
            *code = offered.at(qMin(asked++, int(offered.size()) - 1));
            return true;
        };
        Record r;
        r.setText(QStringLiteral("Nom"), QStringLiteral("SECOND"));
        QString code, error;
        QVERIFY2(Records::insertNewRecord(m_db->db(), QStringLiteral("FCLD"), QStringLiteral("Code"), r, next,
                                          &code, &error),
                 qPrintable(error));
        QCOMPARE(code, QStringLiteral("0002"));
        QCOMPARE(asked, 2);
        QCOMPARE(m_db->scalar(QStringLiteral(
                                  "SELECT group_concat(NOM) FROM (SELECT NOM FROM FCLD ORDER BY CODE) T"))
                     .toString(),
                 QStringLiteral("PREMIER,SECOND"));
        // A generator's refusal abandons the save with its message.
        const Records::CodeSource full = [](QString *, QString *message) {
            *message = InvoiceFullMessage();
            return false;
        };
        QVERIFY(!Records::insertNewRecord(m_db->db(), QStringLiteral("FCLD"), QStringLiteral("Code"), r, full,
                                          &code, &error));
        QCOMPARE(error, InvoiceFullMessage());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCLD")).toInt(), 2);
    }

    // A client read, changed elsewhere (another counter, or a row changed behind the screen),
    // then saved: refused with its message and the other change kept; read again, it saves.
    void staleSaveIsRefused()
    {
        QString error;
        Records::ClientData client;
        client.code = QStringLiteral("0001");
        client.name = QStringLiteral("AMRANI");
        QVERIFY2(Records::SaveClient(m_db->db(), &client, &error), qPrintable(error));
        bool found = false;
        Records::ClientData onScreen;
        QVERIFY(Records::LoadClient(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) && found);
        m_db->exec(QStringLiteral("UPDATE FCLD SET TEL = ? WHERE CODE = ?"),
                   {QStringLiteral("0550"), QStringLiteral("0001")});
        onScreen.address = QStringLiteral("ORAN");
        QVERIFY(!Records::SaveClient(m_db->db(), &onScreen, &error));
        QCOMPARE(error,
                 QStringLiteral(
                     "Ce dossier a été modifié à un autre poste : rechargez-le avant de l'enregistrer."));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TEL || '/' || ADR FROM FCLD")).toString(),
                 QStringLiteral("0550/"));
        // Deleted elsewhere: not written back either.
        QVERIFY(Records::LoadClient(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) && found);
        m_db->exec(QStringLiteral("DELETE FROM FCLD"));
        QVERIFY(!Records::SaveClient(m_db->db(), &onScreen, &error));
        QCOMPARE(error, Records::deletedRecordMessage());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCLD")).toInt(), 0);
        // Read again (gone), it is written anew; saved twice from one screen, its own first
        // save is no change from elsewhere.
        QVERIFY(Records::LoadClient(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) && !found);
        QVERIFY2(Records::SaveClient(m_db->db(), &onScreen, &error), qPrintable(error));
        QVERIFY(Records::LoadClient(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) && found);
        onScreen.address = QStringLiteral("ORAN");
        QVERIFY2(Records::SaveClient(m_db->db(), &onScreen, &error), qPrintable(error));
        onScreen.phone = QStringLiteral("0661");
        QVERIFY2(Records::SaveClient(m_db->db(), &onScreen, &error), qPrintable(error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TEL || '/' || ADR FROM FCLD")).toString(),
                 QStringLiteral("0661/ORAN"));
    }

    // One counter deletes a contract and a client while the other adds a line to the contract
    // and a driver to the client: whichever goes first, nothing is left belonging to nothing,
    // and a refused child says its parent is gone.
    void deleteWhileAddingChildLeavesNoOrphan()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        for (int round = 0; round < Rounds; ++round) {
            const QString number = QStringLiteral("%1").arg(round + 1, 4, 10, QLatin1Char('0'));
            m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ETAT) VALUES (?, 'C')"), {number});
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, 'X')"), {number});
            const Prepare remove = [number](const QSqlDatabase &db) -> Work {
                return [db, number] {
                    Outcome o;
                    o.ok = DeleteRentalRecord(db, number, &o.error) &&
                           Records::DeleteClient(db, number, &o.error);
                    return o;
                };
            };
            const Prepare add = [number](const QSqlDatabase &db) -> Work {
                return [db, number] {
                    Outcome o;
                    InvoiceLine line;
                    line.number = number;
                    line.designation = QStringLiteral("LAVAGE");
                    QString code;
                    if (!SaveNewUserInvoiceLine(db, line, &code, &o.error))
                        o.codes << o.error;
                    Records::DriverData driver;
                    driver.client = number;
                    driver.name = QStringLiteral("X");
                    if (!Records::SaveNewDriver(db, driver, &code, &o.error))
                        o.codes << o.error;
                    return o;
                };
            };
            Outcome a, b;
            together(remove, add, &a, &b);
            QVERIFY2(a.ok, qPrintable(a.error));
            for (const QString &refusal : std::as_const(b.codes))
                QVERIFY2(refusal == deletedContractMessage() || refusal == Records::deletedClientMessage(),
                         qPrintable(refusal));
            QCOMPARE(
                m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = ?"), {number}).toInt(),
                0);
            QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT = ?"), {number})
                         .toInt(),
                     0);
        }
    }

    // Two counters holding the same client save at once: one save, one refusal.
    void staleSavesAtOnce()
    {
        if (!TestServer::enabled())
            QSKIP("two counters share one database on the agency server only");
        for (int round = 0; round < Rounds; ++round) {
            const QString code = QStringLiteral("%1").arg(round + 1, 4, 10, QLatin1Char('0'));
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, ADR) VALUES (?, 'X', '')"), {code});
            // Both counters read the client, then both save at once.
            auto edit = [code](const QString &address) -> Prepare {
                return [code, address](const QSqlDatabase &db) -> Work {
                    auto c = std::make_shared<Records::ClientData>();
                    bool found = false;
                    QString error;
                    const bool loaded = Records::LoadClient(db, code, c.get(), &found, &error) && found;
                    return [db, c, address, loaded, error] {
                        Outcome o;
                        o.error = error;
                        if (!loaded)
                            return o;
                        c->address = address;
                        o.ok = Records::SaveClient(db, c.get(), &o.error);
                        return o;
                    };
                };
            };
            Outcome a, b;
            together(edit(QStringLiteral("ORAN")), edit(QStringLiteral("ALGER")), &a, &b);
            QVERIFY2(a.ok != b.ok,
                     qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(a.error, b.error)));
            QCOMPARE((a.ok ? b : a).error, Records::staleRecordMessage());
            const QString kept =
                m_db->scalar(QStringLiteral("SELECT ADR FROM FCLD WHERE CODE = ?"), {code}).toString();
            QCOMPARE(kept, a.ok ? QStringLiteral("ORAN") : QStringLiteral("ALGER"));
        }
    }

    // A rental saved at another counter is announced on this counter's connection; its own
    // saves and a save rolled back are not.
    void otherCountersSavesAreAnnounced()
    {
        if (!TestServer::enabled())
            QSKIP("announcements come from the agency server only");
        RentalChangeListener listener(m_db->db());
        QVERIFY(listener.isListening());
        QSignalSpy saved(&listener, &RentalChangeListener::rentalSaved);
        const QDate day(2026, 7, 1);
        QString error;
        {
            ServerConnection other(DataSource::current(), QString());
            QVERIFY(other.isOpen());
            {
                ScopedTransaction abandoned(other.database());
                QString number;
                Records::RentalRecord r;
                r.car = QStringLiteral("X1");
                r.dateD = r.dateF = day;
                QVERIFY(Records::writeRentalRecord(other.database(), r, QStringLiteral("R"), 2026, false,
                                                   &number, &error));
            }
            const Outcome o =
                reserve(booking(QStringLiteral("001"), day, day, QStringLiteral("A")))(other.database())();
            QVERIFY2(o.ok, qPrintable(o.error));
            QTRY_COMPARE(saved.count(), 1);
            QCOMPARE(saved.at(0).at(0).toString(), o.number);
        }
        const Outcome own =
            reserve(booking(QStringLiteral("002"), day, day, QStringLiteral("B")))(m_db->db())();
        QVERIFY2(own.ok, qPrintable(own.error));
        QTest::qWait(300);
        QCOMPARE(saved.count(), 1);
    }

    // A rental longer than any this counter has seen, saved at another counter, still makes
    // its car busy here: the length bound that keeps the check short is not kept per counter.
    void anotherCountersLongerRentalIsSeen()
    {
        QString error;
        const QDate day(2026, 9, 15);
        QVERIFY(!CarIsBooked(m_db->db(), QStringLiteral("R"), QString(), QStringLiteral("001"), day, day,
                             QTime(8, 0), QTime(9, 0), &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        {
            std::unique_ptr<ServerConnection> server;
            QSqlDatabase other = m_db->db();
            if (TestServer::enabled()) {
                server = std::make_unique<ServerConnection>(DataSource::current(), QString());
                QVERIFY(server->isOpen());
                other = server->database();
            }
            const Outcome o = reserve(booking(QStringLiteral("001"), day.addDays(-300), day.addDays(10),
                                              QStringLiteral("A")))(other)();
            QVERIFY2(o.ok, qPrintable(o.error));
        }
        QVERIFY(CarIsBooked(m_db->db(), QStringLiteral("R"), QString(), QStringLiteral("001"), day, day,
                            QTime(8, 0), QTime(9, 0), &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The planning grid and the monthly view listen on one connection: the first one closed
    // leaves the other its notices.
    void listenersShareTheConnection()
    {
        if (!TestServer::enabled())
            QSKIP("announcements come from the agency server only");
        auto first = std::make_unique<RentalChangeListener>(m_db->db());
        RentalChangeListener second(m_db->db());
        QVERIFY(first->isListening() && second.isListening());
        first.reset();
        QSignalSpy saved(&second, &RentalChangeListener::rentalSaved);
        ServerConnection other(DataSource::current(), QString());
        QVERIFY(other.isOpen());
        const Outcome o = reserve(booking(QStringLiteral("001"), QDate(2026, 7, 1), QDate(2026, 7, 1),
                                          QStringLiteral("A")))(other.database())();
        QVERIFY2(o.ok, qPrintable(o.error));
        QTRY_COMPARE(saved.count(), 1);
    }

private:
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
