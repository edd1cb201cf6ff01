// The server restarted under a connected counter: its session ends (the same FATAL 57P01 a
// restart gives, from pg_terminate_backend at another connection) and the counter must open
// its connection again before its next unit of work, never in the middle of one.
#include "core/clock.h"
#include "core/sqlvalues.h"
#include "entryscreen.h"
#include "masters/tfrmdepense.h"
#include "promptrecorder.h"
#include "records/expenserecords.h"
#include "rentals/availability.h"
#include "store/newcodes.h"
#include "store/rentalchanges.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "testdirs.h"
#include "widgetlookup.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace
{

const QString LostPrefix = QStringLiteral("La connexion au serveur est perdue : ");
const QString LostSuffix = QStringLiteral(" Vos saisies sont conservées ; réessayez.");

bool isLostMessage(const QString &message)
{
    return message.startsWith(LostPrefix) && message.endsWith(LostSuffix) &&
           message.size() > LostPrefix.size() + LostSuffix.size();
}

// The test database's server, also while "RentDB" is pointed elsewhere.
ServerSettings testServer;

// A statement at another counter's connection: the test's own view of the server, whatever
// state "RentDB" is in.
QVariant otherCounterScalar(const QString &sql)
{
    ServerConnection other(testServer, QString());
    if (!other.isOpen())
        qFatal("second connection: %s", qPrintable(other.errorText()));
    QSqlQuery q(other.database());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

// Ends the session of "RentDB" at the server, as a restart does, and waits until it is gone.
void endCounterSession()
{
    QSqlQuery pid(RentDb::database());
    if (!pid.exec(QStringLiteral("SELECT pg_backend_pid()")) || !pid.next())
        qFatal("pg_backend_pid: %s", qPrintable(pid.lastError().text()));
    const QString backend = pid.value(0).toString();
    pid.finish();
    otherCounterScalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    for (int tries = 0; tries < 500; ++tries) {
        if (otherCounterScalar(
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(backend))
                .toInt() == 0)
            return;
        QTest::qWait(10);
    }
    qFatal("the counter's session did not end");
}

int storedExpenses(const QString &label)
{
    return otherCounterScalar(QStringLiteral("SELECT count(*) FROM FDEP WHERE LIBELLE = '%1'").arg(label))
        .toInt();
}

Records::ExpenseData expense(const QString &label)
{
    Records::ExpenseData e;
    e.date = QDate(2026, 3, 14);
    e.label = label;
    e.amount = Money::fromUnits(1500);
    return e;
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

    // The next reopening fails: the server is no longer where the settings say.
    void makeServerUnreachable()
    {
        ServerSettings wrong = testServer;
        wrong.port = testServer.port + 1;
        DataSource::use(wrong);
    }

private slots:
    void initTestCase()
    {
        // A lost connection exists only on the agency server: without it this run fails.
        QVERIFY2(TestServer::enabled(), "KALVIS_TEST_SOURCE=serveur and the test server are needed");
    }
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        testServer = DataSource::current();
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }
    void cleanup()
    {
        Clock::reset();
        DataSource::use(testServer);
        m_db.reset();
    }

    // The save after the restart finds the connection gone, opens it again and is stored once;
    // the planning's announcements keep coming on the new session.
    void saveAfterRestartReopens()
    {
        RentalChangeListener listener(RentDb::database());
        QVERIFY(listener.isListening());
        QSignalSpy announced(&listener, &RentalChangeListener::rentalSaved);
        endCounterSession();

        QString code, error;
        QVERIFY2(Records::SaveNewExpense(RentDb::database(), expense(QStringLiteral("APRES")), &code, &error),
                 qPrintable(error));
        QCOMPARE(code, QStringLiteral("000001"));
        QCOMPARE(storedExpenses(QStringLiteral("APRES")), 1);

        otherCounterScalar(QStringLiteral("SELECT pg_notify('kalvis_rentals', 'C00042')"));
        QTRY_COMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("C00042"));
    }

    // A save whose transaction is open when the session ends is not carried on elsewhere: it
    // fails in French, nothing of it is stored, and the next one goes through.
    void sessionEndsInsideSave()
    {
        Record row;
        row.setText(QStringLiteral("Libelle"), QStringLiteral("PENDANT"));
        row.setDate(QStringLiteral("DateDep"), QDate(2026, 3, 14));
        row.setMoney(QStringLiteral("Montant"), Money::fromUnits(1500));
        const Records::CodeSource endsSession = [](QString *code, QString *) {
            endCounterSession();
            *code = QStringLiteral("000001");
            return true;
        };
        QString code, error;
        QVERIFY(!Records::insertNewRecord(RentDb::database(), QStringLiteral("FDEP"), QStringLiteral("Code"),
                                          row, endsSession, &code, &error));
        QVERIFY2(isLostMessage(error), qPrintable(error));
        QVERIFY(code.isEmpty());
        QCOMPARE(storedExpenses(QStringLiteral("PENDANT")), 0);

        QVERIFY2(
            Records::SaveNewExpense(RentDb::database(), expense(QStringLiteral("ENSUITE")), &code, &error),
            qPrintable(error));
        QCOMPARE(storedExpenses(QStringLiteral("ENSUITE")), 1);
    }

    // The server cannot be reached again: the expense screen says so in French, stays open with
    // what was typed, and the Valider after the server is back stores it.
    void expenseScreenKeepsEntry()
    {
        PromptRecorder prompts;
        auto screen = openEntryScreen<TfrmDepense>();
        setFieldTexts(screen.get(),
                      {{"edLibelle", QStringLiteral("PEAGE")}, {"edMontant", QStringLiteral("150")}});
        endCounterSession();
        makeServerUnreachable();

        // Every Valider says it, not only the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            prompts.clear();
            clickValider(screen.get());
            QCOMPARE(prompts.entries().size(), 1);
            const QString shown = prompts.entries().at(0);
            QVERIFY2(shown.startsWith(QStringLiteral("error: ")) &&
                         isLostMessage(shown.mid(QStringLiteral("error: ").size())),
                     qPrintable(shown));
            QVERIFY(screen->isVisible());
            QCOMPARE(child<QLineEdit>(screen.get(), "edLibelle")->text(), QStringLiteral("PEAGE"));
            QCOMPARE(child<QLineEdit>(screen.get(), "edMontant")->text(), QStringLiteral("150"));
        }
        QCOMPARE(storedExpenses(QStringLiteral("PEAGE")), 0);

        DataSource::use(testServer);
        prompts.clear();
        clickValider(screen.get());
        QCOMPARE(prompts.entries(), QStringList());
        QVERIFY(!screen->isVisible());
        QCOMPARE(storedExpenses(QStringLiteral("PEAGE")), 1);
    }

    // The contract's and reservation's check under an ended session: a free car is free once the
    // connection is open again, and a server out of reach is said so, never taken for a clash.
    void availabilityCheck_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server back") << true;
        QTest::newRow("server out of reach") << false;
    }
    void availabilityCheck()
    {
        QFETCH(bool, reachable);
        m_db->exec(
            QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                           "DATEF_CTR, HREF_CTR) VALUES ('R00001', '2026', 'R', '0001', 'A01', ?, ?, ?, ?)"),
            {SqlValues::fromDate(QDate(2026, 4, 1)), SqlValues::fromTime(QTime(8, 0)),
             SqlValues::fromDate(QDate(2026, 4, 5)), SqlValues::fromTime(QTime(8, 0))});
        endCounterSession();
        if (!reachable)
            makeServerUnreachable();
        RentalPeriod period;
        period.dateD = QDate(2026, 3, 20);
        period.dateF = QDate(2026, 3, 25);
        period.timeD = period.timeF = QTime(9, 0);
        const auto problem =
            CheckPeriodAndAvailability(RentDb::database(), QString(), QStringLiteral("A01"), period,
                                       QStringLiteral("Le véhicule est réservé pour cette période !"));
        if (reachable) {
            QVERIFY2(!problem, qPrintable(problem ? problem->message : QString()));
            period.dateF = QDate(2026, 4, 2);
            const auto clash = CheckPeriodAndAvailability(
                RentDb::database(), QString(), QStringLiteral("A01"), period, QStringLiteral("réservé"));
            QVERIFY(clash);
            QCOMPARE(clash->message, QStringLiteral("réservé"));
        } else {
            QVERIFY(problem);
            QVERIFY2(isLostMessage(problem->message), qPrintable(problem->message));
            QVERIFY(problem->field.isEmpty());
        }
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
