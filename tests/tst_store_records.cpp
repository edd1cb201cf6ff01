/*
 * Exercises the record store against a fresh test database for each test. It covers Records'
 * key-based save, load, insert and delete, and the delete guards. It also covers
 * ScopedTransaction's rollback, commit and begin failures, the columns RentDb::open adds to an
 * older FCTR, and the French ordering in Collation. QtTest calls init before every test function
 * and every data row, and cleanup after it, so each test starts from empty tables and shares
 * nothing with the others. Most tests seed rows with raw SQL through m_db, call the store, and
 * then check the tables with single-value queries.
 */
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "store/collation.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/rentdb.h"
#include "store/transaction.h"
#include "testdirs.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>
#include <memory>

// Each private slot is a test, except init and cleanup. A slot ending in _data supplies the rows
// for the slot of the same name without that suffix.
class TestStoreRecords : public QObject
{
    Q_OBJECT
private:
    // The connection and data directory under test. It is owned here and replaced for every test,
    // so seeded rows never reach the next one.
    std::unique_ptr<TestDatabase> m_db;

    // Reads the first value of a one-value query as an int. QVariant::toInt gives 0 for a NULL or
    // a non-numeric result, so a failed query reads as a count of zero.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // Builds a client record from only Code and Nom, in mixed case. The tests also pass "fcld",
    // "CODE" and "numctr", and those succeed, which shows the store matches table and column names
    // regardless of case.
    Record client(const QString &code, const QString &name) const
    {
        Record r;
        r.setText(QStringLiteral("Code"), code);
        r.setText(QStringLiteral("Nom"), name);
        return r;
    }

private slots:
    // Runs before each test and before each data row, so every row starts from its own empty
    // database.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    // Destroying the TestDatabase here closes the connection before the next init creates another
    // one.
    void cleanup() { m_db.reset(); }

    // saveRecord with key CODE updates an existing row and touches only the columns the record
    // carries. A key that is not yet stored makes it insert a row.
    void saveUpdatesOnlyTheColumnsGivenOrInserts()
    {
        m_db->exec(
            QStringLiteral("INSERT INTO FCLD (CODE, NOM, MOB, WIL) VALUES ('0001', 'ANCIEN', '0661', '16')"));
        QString error;
        QVERIFY2(Records::saveRecord(m_db->db(), QStringLiteral("fcld"), {QStringLiteral("CODE")},
                                     client(QStringLiteral("0001"), QStringLiteral("NOUVEAU")), nullptr,
                                     &error),
                 qPrintable(error));
        // The expected NOUVEAU|0661|16 shows NOM replaced while MOB and WIL keep the values seeded
        // at insert.
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT NOM || '|' || MOB || '|' || WIL FROM FCLD WHERE CODE='0001'"))
                .toString(),
            QStringLiteral("NOUVEAU|0661|16"));
        // The apostrophe in L'AUTRE must come back unchanged, so the value reaches the table
        // intact rather than breaking the statement.
        QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                    client(QStringLiteral("0002"), QStringLiteral("L'AUTRE")), nullptr,
                                    &error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FCLD WHERE CODE='0002'")).toString(),
                 QStringLiteral("L'AUTRE"));
        // A column the record does not carry stays NULL on insert.
        QVERIFY(m_db->scalar(QStringLiteral("SELECT MOB FROM FCLD WHERE CODE='0002'")).isNull());

        // Only the key: the row is there, nothing to change; a new key is inserted.
        Record keyOnly;
        keyOnly.setText(QStringLiteral("Code"), QStringLiteral("0003"));
        QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")}, keyOnly,
                                    nullptr, &error));
        QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")}, keyOnly,
                                    nullptr, &error));
        // The first save inserts 0003 and the second finds the row with nothing to update. A count
        // of 1 shows the second save neither failed nor duplicated the row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD WHERE CODE='0003'")), 1);
    }

    // The delete guards compare codes exactly, as stored, whatever index the engine reads.
    void deleteGuardsCompareCodesExactly_data()
    {
        // Each row gives a client code, a driver code and the two answers expected from the
        // guards.
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("hasRentals");
        QTest::addColumn<bool>("driverUsed");
        QTest::newRow("as stored") << "ab12"
                                   << "01" << true << true;
        // The client was stored as 'ab12', so 'AB12' must find no rentals and no driver use.
        QTest::newRow("other case") << "AB12"
                                    << "01" << false << false;
        QTest::newRow("second driver") << "ab12"
                                       << "02" << true << true;
        QTest::newRow("unused driver") << "ab12"
                                       << "03" << true << false;
        // Contract 0003 belongs to AB13 but names no driver, so AB13 has rentals while driver 01
        // is unused for it.
        QTest::newRow("upper case stored") << "AB13"
                                           << "01" << true << false;
        QTest::newRow("its lower case") << "ab13"
                                        << "01" << false << false;
    }

    void deleteGuardsCompareCodesExactly()
    {
        QFETCH(QString, client);
        QFETCH(QString, driver);
        QFETCH(bool, hasRentals);
        QFETCH(bool, driverUsed);
        // Seeds three contracts. 0001 is ab12 with DRIVER_1 01, 0002 is ab12 with DRIVER_2 02, and
        // 0003 is AB13 with both driver columns empty. A driver therefore counts as used in either
        // column.
        m_db->exec(QStringLiteral(
            "INSERT INTO FCTR (NUMCTR, CLIENT, DRIVER_1, DRIVER_2) VALUES "
            "('0001', 'ab12', '01', ''), ('0002', 'ab12', '', '02'), ('0003', 'AB13', '', '')"));
        // Both outputs start as the opposite of the expected answer. A guard that returns true
        // without writing its result fails the comparison below.
        bool has = !hasRentals;
        bool used = !driverUsed;
        QString error;
        QVERIFY2(Records::ClientHasRentals(m_db->db(), client, &has, &error), qPrintable(error));
        QVERIFY2(Records::DriverIsUsed(m_db->db(), client, driver, &used, &error), qPrintable(error));
        QCOMPARE(has, hasRentals);
        QCOMPARE(used, driverUsed);
    }

    // Each row names something outside the descriptor. These are an unknown column, an SQL
    // fragment used as a column name, an unknown table, a key the record lacks (Client for
    // FDRIVER) and an empty key list.
    void namesOutsideTheDescriptorAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("unknown column") << "FCLD"
                                        << "Pays" << QStringList{"Code"};
        QTest::newRow("column pasted as SQL") << "FCLD"
                                              << "Nom=1, Tel" << QStringList{"Code"};
        QTest::newRow("unknown table") << "FCLIENTS"
                                       << "Nom" << QStringList{"Code"};
        QTest::newRow("key not in the record") << "FDRIVER"
                                               << "Nom" << QStringList{"Client", "Code"};
        QTest::newRow("no key") << "FCLD"
                                << "Nom" << QStringList();
    }
    void namesOutsideTheDescriptorAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, keys);
        // One known row, so the checks below can show that the refused save changed nothing.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')"));
        Record r;
        r.setText(QStringLiteral("Code"), QStringLiteral("0001"));
        r.setText(column, QStringLiteral("X"));
        QString error;
        // Every refusal must come with an error text, not only a false result.
        QVERIFY(!Records::saveRecord(m_db->db(), table, keys, r, nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FCLD")).toString(), QStringLiteral("A"));
        // The total over both tables stays at the single seeded row. So no row reached FCLD or
        // FDRIVER, including in the FDRIVER case.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")) +
                     count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")),
                 1);
    }

    // Saves one FCTR record with text, date, time, money and integer values, and reads it back
    // through loadRecord.
    void typedValuesRoundTrip()
    {
        Record r;
        r.setText(QStringLiteral("NumCTR"), QStringLiteral("000123"));
        r.setDate(QStringLiteral("DateD_Ctr"), QDate(2024, 3, 15));
        r.setTime(QStringLiteral("HreD_Ctr"), QTime(8, 5));
        r.setDate(QStringLiteral("DateF_Ctr"), QDate());
        r.setMoney(QStringLiteral("Tarif"), Money::fromRaw(45000001));
        r.setInteger(QStringLiteral("KmDp"), 123456);
        r.setText(QStringLiteral("Etat"), QStringLiteral("C"));
        QString error;
        QVERIFY2(Records::saveRecord(m_db->db(), QStringLiteral("FCTR"), {QStringLiteral("NumCtr")}, r,
                                     nullptr, &error),
                 qPrintable(error));
        // Dates are stored as yyyy-MM-dd and times with seconds, so 8:05 becomes 08:05:00. The
        // money's raw value 45000001 is stored as the same number.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT DATED_CTR || ' ' || HRED_CTR || ' ' || TARIF FROM FCTR"))
                     .toString(),
                 QStringLiteral("2024-03-15 08:05:00 45000001"));
        // Empty texts, null or not, are stored as empty texts; an invalid date stays NULL.
        r.setText(QStringLiteral("RefMP"), QString());
        r.setText(QStringLiteral("NB"), QStringLiteral("  ").trimmed());
        QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCTR"), {QStringLiteral("NumCtr")}, r,
                                    nullptr, &error));
        // RefMP is set with a null QString, while "  ".trimmed() gives an empty but non-null one.
        // Both must end up as '' rather than NULL.
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM FCTR WHERE REFMP = '' AND NB = '' AND DATEF_CTR IS NULL")),
                 1);

        Record key;
        // The key is named in lower case, so loadRecord matches key columns regardless of case.
        key.setText(QStringLiteral("numctr"), QStringLiteral("000123"));
        Record read;
        bool found = false;
        QVERIFY(Records::loadRecord(m_db->db(), QStringLiteral("FCTR"), key, &read, &found, &error));
        QVERIFY(found);
        // The column name is in mixed case on read as well. The date comes back as the same QDate
        // that was saved.
        QCOMPARE(read.date(QStringLiteral("datED_ctr")), QDate(2024, 3, 15));
        QCOMPARE(read.time(QStringLiteral("HreD_Ctr")), QTime(8, 5));
        // A NULL date reads back as an invalid QDate, matching the invalid date that was saved.
        QVERIFY(!read.date(QStringLiteral("DateF_Ctr")).isValid());
        QCOMPARE(read.money(QStringLiteral("Tarif")), Money::fromRaw(45000001));
        QCOMPARE(read.integer(QStringLiteral("KmDp")), 123456);
        QCOMPARE(read.text(QStringLiteral("Etat")), QStringLiteral("C"));
        QVERIFY(read.text(QStringLiteral("NB")).isEmpty());
        // Every descriptor field is read, and the two driver columns the table carries after them.
        QCOMPARE(read.columns().size(), 25);
        // The read columns can be looked up in lower case too.
        QVERIFY(read.contains(QStringLiteral("driver_2")));

        // setText on an existing column replaces its value, so the key now names a contract that
        // does not exist.
        key.setText(QStringLiteral("NumCtr"), QStringLiteral("999999"));
        read.setText(QStringLiteral("Etat"), QStringLiteral("untouched"));
        // A key that is not stored is still a successful call, with found set to false. The record
        // passed in keeps its earlier contents, as the untouched Etat shows.
        QVERIFY(Records::loadRecord(m_db->db(), QStringLiteral("FCTR"), key, &read, &found, &error));
        QVERIFY(!found);
        QCOMPARE(read.text(QStringLiteral("Etat")), QStringLiteral("untouched"));
    }

    // An older FCTR without the driver columns gets them as soon as the connection opens, so
    // a contract can be saved there; its rows keep their values.
    void olderFileGetsTheAddedColumnsAtOpen()
    {
        // The row is seeded before the columns are dropped, so the test also shows that open keeps
        // existing values.
        m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, CLIENT) VALUES ('0001', '0007')"));
        m_db->exec(QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_1"));
        m_db->exec(QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_2"));
        QVERIFY(!m_db->db().record(QStringLiteral("FCTR")).contains(QStringLiteral("DRIVER_1")));
        QStringList problems;
        QString error;
        // Opening again on the same data and temp directories must add the columns and report no
        // problems.
        QVERIFY(RentDb::open(m_db->context().dataDir(), m_db->context().tempDir(), &problems, &error));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // DRIVER_1 and DRIVER_2 exist again only if open added them. The check below reads CLIENT
        // '0007' joined with DRIVER_1 '01', giving 000701.
        m_db->exec(QStringLiteral("UPDATE FCTR SET DRIVER_1 = '01', DRIVER_2 = '' WHERE NUMCTR = '0001'"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT CLIENT || DRIVER_1 FROM FCTR")).toString(),
                 QStringLiteral("000701"));
    }

    void deleteByKeyOnly()
    {
        m_db->exec(QStringLiteral(
            "INSERT INTO FDRIVER (CLIENT, CODE) VALUES ('0001', '01'), ('0001', '02'), ('0002', '01')"));
        QString error;
        // An empty record gives no key, so deleteRecords refuses it, and all three rows remain.
        QVERIFY(!Records::deleteRecords(m_db->db(), QStringLiteral("FDRIVER"), Record(), &error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 3);
        Record key;
        key.setText(QStringLiteral("Client"), QStringLiteral("0001"));
        key.setText(QStringLiteral("Code"), QStringLiteral("02"));
        // With both Client and Code set, only the row 0001-02 matches.
        QVERIFY(Records::deleteRecords(m_db->db(), QStringLiteral("FDRIVER"), key, &error));
        // Removing "CODE" drops the column set as "Code", so removal also ignores case.
        key.remove(QStringLiteral("CODE"));
        key.setText(QStringLiteral("Client"), QStringLiteral("0002"));
        // With only Client left as the key, every driver of client 0002 is deleted.
        QVERIFY(Records::deleteRecords(m_db->db(), QStringLiteral("FDRIVER"), key, &error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT GROUP_CONCAT(CLIENT || '-' || CODE) FROM FDRIVER"))
                     .toString(),
                 QStringLiteral("0001-01"));
    }

    // Two table files written, then the work abandoned: neither keeps anything.
    void uncommittedWorkLeavesNothing()
    {
        QString error;
        {
            // The transaction lives only in this block. Leaving the block without commit must
            // discard both saves.
            ScopedTransaction transaction(m_db->db());
            QVERIFY(transaction.isActive());
            QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                        client(QStringLiteral("0001"), QStringLiteral("A")), nullptr,
                                        &error));
            Record driver;
            driver.setText(QStringLiteral("Client"), QStringLiteral("0001"));
            driver.setText(QStringLiteral("Code"), QStringLiteral("01"));
            QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FDRIVER"),
                                        {QStringLiteral("Client"), QStringLiteral("Code")}, driver, nullptr,
                                        &error));
            // Pays is not a descriptor column, so this save fails while the transaction is still
            // open. The rows saved before it must not survive either.
            Record wrong = client(QStringLiteral("0002"), QStringLiteral("B"));
            wrong.setText(QStringLiteral("Pays"), QStringLiteral("DZ"));
            QVERIFY(!Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")}, wrong,
                                         nullptr, &error));
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 0);

        // The connection is usable again, and a committed transaction keeps its rows.
        ScopedTransaction transaction(m_db->db());
        QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                    client(QStringLiteral("0001"), QStringLiteral("A")), nullptr, &error));
        QVERIFY2(transaction.commit(&error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 1);
    }

    // Telling a nested transaction apart cost an erroring statement on every save: the
    // server's log filled with errors of normal work.
    void savesLeaveNoErrorInTheServerLog()
    {
        // Skipped unless TestServer::enabled() reports a server.
        if (!TestServer::enabled())
            QSKIP("agency server source only");
        // The log is read from server.log in the directory named by the environment variable.
        QFile log(qEnvironmentVariable("KALVIS_TEST_PGHOST") + QStringLiteral("/server.log"));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        // Starting at the current end means only lines written by the saves below are checked.
        log.seek(log.size());
        QString error;
        // Two saves, each in its own committed transaction.
        for (const QString &code : {QStringLiteral("0001"), QStringLiteral("0002")}) {
            ScopedTransaction transaction(m_db->db());
            QVERIFY2(transaction.isActive(), qPrintable(transaction.errorText()));
            QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                        client(code, QStringLiteral("A")), nullptr, &error));
            QVERIFY2(transaction.commit(&error), qPrintable(error));
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);
        const QByteArray written = log.readAll();
        // On failure the message prints everything the server logged during the saves.
        QVERIFY2(!written.contains("ERROR:"), written.constData());
    }

    // Another reader holds the table file: COMMIT cannot write it. That is an error with the
    // engine's message, and the work is rolled back, not taken for saved.
    void failedCommitIsReportedAndRolledBack()
    {
        // LOCAL_FILES_ONLY restricts the test, with its reason given as text.
        LOCAL_FILES_ONLY("a second SQLite reader holding the table file");
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')"));
        // With a busy timeout of 0, SQLite fails a locked write at once instead of waiting.
        m_db->exec(QStringLiteral("PRAGMA busy_timeout=0"));
        const QString reader = QStringLiteral("reader");
        {
            // A second connection under its own name opens FCLD.DB directly from the data
            // directory.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader);
            other.setDatabaseName(m_db->context().dataDir() + QStringLiteral("FCLD.DB"));
            QVERIFY(other.open());
            // Stepping the query to its first row without finishing it keeps the read open on the
            // file.
            QSqlQuery pending(other);
            QVERIFY(pending.exec(QStringLiteral("SELECT CODE FROM FCLD")));
            QVERIFY(pending.next());

            QString error;
            ScopedTransaction transaction(m_db->db());
            QVERIFY(Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                        client(QStringLiteral("0002"), QStringLiteral("B")), nullptr,
                                        &error));
            // The first commit fails with the engine's "locked" message.
            QVERIFY(!transaction.commit(&error));
            QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
            // A second commit also fails. The transaction has already ended, so no retry can turn
            // the failed work into saved work.
            QVERIFY(!transaction.commit(&error));
            // The query is finished and the connection closed inside the block, so the
            // QSqlDatabase handle is gone before removeDatabase runs.
            pending.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(reader);
        // Only the seeded row remains, so the save of 0002 was rolled back.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 1);
        // A plain insert now succeeds, which shows the connection holds no lock or open
        // transaction.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0003', 'C')"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);
    }

    // A table file that cannot grow (a full disk): a new record's save says so as an existing
    // record's does, and leaves nothing behind.
    void fullDiskNewRecordSaysSoAsAnExistingOne()
    {
        LOCAL_FILES_ONLY("the table file's page limit stands for the full disk");
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')"));
        // Capping max_page_count at the current page count stops the file from growing. The
        // 20000-character name below needs more pages than the file has.
        const int pages = m_db->scalar(QStringLiteral("PRAGMA FCLD.page_count")).toInt();
        m_db->exec(QStringLiteral("PRAGMA FCLD.max_page_count=%1").arg(pages));
        const QString wide = QString(20000, QLatin1Char('X'));
        QString existingError;
        // Updating an existing row with the wide name fails with SQLite's "disk is full" message.
        QVERIFY(!Records::saveRecord(m_db->db(), QStringLiteral("FCLD"), {QStringLiteral("Code")},
                                     client(QStringLiteral("0001"), wide), nullptr, &existingError));
        QVERIFY2(existingError.contains(QStringLiteral("disk is full")), qPrintable(existingError));

        // The code source always supplies 0002, ignores its error output and reports success, so
        // only the insert itself can fail.
        const Records::CodeSource next = [](QString *code, QString *) {
            *code = QStringLiteral("0002");
            return true;
        };
        Record fresh;
        fresh.setText(QStringLiteral("Nom"), wide);
        QString code, error;
        // insertNewRecord puts the supplied code in Code and then fails on the full file. Its
        // error must be exactly the update's error, and its code output stays empty.
        QVERIFY(!Records::insertNewRecord(m_db->db(), QStringLiteral("FCLD"), QStringLiteral("Code"), fresh,
                                          next, &code, &error));
        QCOMPARE(error, existingError);
        QVERIFY(code.isEmpty());
        // No row was added for 0002.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 1);
    }

    // The client's file refuses the delete after its drivers are gone: the drivers stay.
    void clientDeleteFailingHalfWayKeepsTheDrivers()
    {
        // LOCAL_FILES_ONLY restricts the test, with its reason given as text.
        LOCAL_FILES_ONLY("the failure is an SQLite trigger");
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')"));
        m_db->exec(
            QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE) VALUES ('0001', '01'), ('0001', '02')"));
        // The trigger aborts every delete on FCLD with the message 'refus'.
        m_db->exec(QStringLiteral(
            "CREATE TRIGGER FCLD.refuse BEFORE DELETE ON FCLD BEGIN SELECT RAISE(ABORT, 'refus'); END"));
        QString error;
        // DeleteClient fails with the trigger's message, and both tables keep their rows.
        QVERIFY(!Records::DeleteClient(m_db->db(), QStringLiteral("0001"), &error));
        QVERIFY2(error.contains(QStringLiteral("refus")), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 1);

        m_db->exec(QStringLiteral("DROP TRIGGER FCLD.refuse"));
        // Once the trigger is dropped, the same call removes the client and both of its drivers.
        QVERIFY2(Records::DeleteClient(m_db->db(), QStringLiteral("0001"), &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")) +
                     count(QStringLiteral("SELECT COUNT(*) FROM FCLD")),
                 0);
    }

    // A transaction is already open, so ScopedTransaction cannot begin. It reports this through
    // isActive and errorText.
    void beginFailureIsReported()
    {
        QSqlDatabase db = m_db->db();
        QVERIFY(db.transaction());
        ScopedTransaction nested(db);
        QVERIFY(!nested.isActive());
        QVERIFY(!nested.errorText().isEmpty());
        QString error;
        // commit on a transaction that never began fails with the begin error.
        QVERIFY(!nested.commit(&error));
        QCOMPARE(error, nested.errorText());
        // The outer transaction is still open and can be rolled back, so the failed
        // ScopedTransaction did not end it.
        QVERIFY(db.rollback());
    }

    // Each row gives two strings and the sign expected from frenchCompare(a, b).
    void frenchCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // Without accents, BECHAR comes before BEJAIA at C before J. The accent therefore does not
        // decide the order first.
        QTest::newRow("accent ignored first") << "BÉCHAR"
                                              << "BEJAIA" << -1;
        QTest::newRow("diaeresis") << "AÏN DEFLA"
                                   << "AIN TEMOUCHENT" << -1;
        QTest::newRow("case ignored first") << "adrar"
                                            << "BATNA" << -1;
        // The letters are equal, so the accent decides, and the plain letter comes first.
        QTest::newRow("equal letters: plain first") << "BECHAR"
                                                    << "BÉCHAR" << -1;
        QTest::newRow("equal letters: capital first") << "Setif"
                                                      << "setif" << -1;
        QTest::newRow("same text") << "SÉTIF"
                                   << "SÉTIF" << 0;
        // Œ counts as OE, so OEUVRE comes before OF at E before F.
        QTest::newRow("ligature as two letters") << "ŒUVRE"
                                                 << "OF" << -1;
        // ß counts as ss, so STRASSE comes before STRAST at S before T.
        QTest::newRow("sharp s as ss") << "STRAßE"
                                       << "STRAST" << -1;
        QTest::newRow("prefix first") << "SETIF"
                                      << "SÉTIFIEN" << -1;
        QTest::newRow("empty first") << ""
                                     << "A" << -1;
        // E followed by a combining acute accent compares like É. SETIF is then a prefix of
        // SETIFA, so it comes first.
        QTest::newRow("decomposed accent") << QString::fromUtf8("SE\u0301TIF") << "SETIFA" << -1;
    }
    void frenchCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Reduces any comparison result to -1, 0 or 1. Both argument orders are checked, so the
        // comparison must also be antisymmetric.
        const auto sgn = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sgn(Collation::frenchCompare(a, b)), sign);
        QCOMPARE(sgn(Collation::frenchCompare(b, a)), -sign);
    }

    // The engine orders through the same comparison as the program.
    void orderByCollatesInFrench()
    {
        // The expected order mixes case, accents, a diaeresis and the Œ ligature.
        const QStringList expected{"ADRAR",  "AÏN DEFLA", "AIN TEMOUCHENT", "BECHAR", "BÉCHAR", "béjaïa",
                                   "BISKRA", "ŒIL",       "OUARGLA",        "SAIDA",  "SÉTIF"};
        QStringList shuffled = expected;
        std::reverse(shuffled.begin(), shuffled.end());
        // After reversing the list, positions 2 and 7 are swapped, so the input is not simply the
        // expected order reversed.
        std::swap(shuffled[2], shuffled[7]);
        int code = 0;
        // Every name is inserted under WILAYA with codes 1 to 11, given as text.
        for (const QString &name : shuffled)
            m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', ?, ?)"),
                       {QString::number(++code), name});
        QSqlQuery q(m_db->db());
        // frenchOrder builds the ORDER BY expression for LIBELLE. The engine's order must match
        // the expected list.
        QVERIFY(q.exec(QStringLiteral("SELECT LIBELLE FROM FREF ORDER BY ") +
                       Collation::frenchOrder(QStringLiteral("LIBELLE"))));
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, expected);
        // Sorting in C++ with frenchCompare must give the same list, so both orders agree.
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const QString &a, const QString &b) { return Collation::frenchCompare(a, b) < 0; });
        QCOMPARE(shuffled, expected);
    }
};

// Builds a main without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStoreRecords)
#include "tst_store_records.moc"
