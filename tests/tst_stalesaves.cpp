// A save compares the row with what its own screen loaded, whatever the program loaded, printed
// or deleted meanwhile; a child row (invoice line, driver, upkeep) is written only while its
// parent exists. The other counter is a statement run behind the screen's back.
#include "testdirs.h"

#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "records/invoicelinerecords.h"
#include "records/rentalrecord.h"
#include "records/upkeeprecords.h"
#include "rentals/contractentry.h"
#include "rentals/invoicelines.h"
#include "rentals/reservationentry.h"
#include "reports/document.h"
#include "reports/reportjobs.h"
#include "store/recordmapper.h"

#include <QtTest>

#include <memory>

namespace
{

// What the program does between the screen's load and its save; doMeanwhile turns each value into
// real calls on the same database, and Nothing gives the baseline where only the outside change
// happens.
enum class Meanwhile { Nothing, PrintContract, PrintInvoice, ManyOtherLoads, DeleteOtherRental };

// The child save to try after its parent is gone; each value picks one call in the switch of
// childOfDeletedParentIsRefused, and its data row names the message and the table expected to stay
// empty.
enum class Child { NewInvoiceLine, EditedInvoiceLine, GeneratedLines, NewDriver, EditedDriver, Upkeep };

} // namespace

// Registers both enums with Qt's meta-type system so QTest::addColumn and QFETCH can carry them as
// data columns.
Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(Child)

class TestStaleSaves : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    // Reads the one value a query yields as text, so a text column such as NB is compared in a
    // single line.
    QString scalarText(const QString &sql) const { return m_db->scalar(sql).toString(); }

    // Inserts a rental of client 0001 under the given number and car, with starting reading 1000,
    // return reading 0 and note 'NOTE 1'; the tests read KMAR and NB against these starting
    // values.
    void insertRental(const QString &number, const QString &car)
    {
        // The two placeholders bind number then car, in that order.
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                       "DATEF_CTR, HREF_CTR, KMDP, KMAR, TARIF, NB) VALUES (?, '2026', '2026-03-01', 'C', "
                       "'0001', ?, '2026-03-01', '08:00:00', '2026-03-04', '08:00:00', 1000, 0, "
                       "25000000, 'NOTE 1')"),
                   {number, car});
    }

    // Runs the chosen activity through the program's own calls, so anything it loads, prints or
    // deletes lies between the screen's load and its save. A failing QVERIFY2 returns from this
    // helper only; the caller goes on with the test already marked failed.
    void doMeanwhile(Meanwhile what)
    {
        QString error;
        // The built document is never looked at; only the reads that building it makes count.
        Reports::Document doc;
        switch (what) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::PrintContract:
            // Prints the very contract the screen holds, 0001, so a print that reads that row lies
            // between load and save.
            QVERIFY2(Reports::buildContractFront(m_db->db(), QStringLiteral("0001"), &doc, &error),
                     qPrintable(error));
            break;
        case Meanwhile::PrintInvoice:
            // The invoice of 0001 is built from its lines, so lines are generated first, with the
            // same arguments as the GeneratedLines case below.
            QVERIFY2(GenerateInvoiceLines(m_db->db(), QStringLiteral("0001"), 3, Money::fromUnits(2500),
                                          Money::fromUnits(19), 0, Money::fromUnits(15), Money(), &error),
                     qPrintable(error));
            QVERIFY2(Reports::buildInvoice(m_db->db(), QStringLiteral("0001"), QStringLiteral("01/03/2026"),
                                           QStringLiteral("Espèces"), QString(), &doc, &error),
                     qPrintable(error));
            break;
        case Meanwhile::ManyOtherLoads:
            // More records than any list of loaded rows the program might keep.
            for (int i = 0; i < 300; ++i) {
                // Codes C000 to C299, the number padded to three digits with zeros: i = 7 gives
                // "C007", so none clashes with client 0001.
                const QString code = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
                m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, 'X')"), {code});
                Records::ClientData client;
                bool found = false;
                // Each client is inserted by SQL and then loaded through the program, making 300
                // loads between the screen's load and save.
                QVERIFY2(Records::LoadClient(m_db->db(), code, &client, &found, &error) && found,
                         qPrintable(error));
            }
            break;
        case Meanwhile::DeleteOtherRental:
            // Rental 0002 from init, not the one on screen, so the screen's row itself is
            // untouched.
            QVERIFY2(DeleteRentalRecord(m_db->db(), QStringLiteral("0002"), &error), qPrintable(error));
            break;
        }
    }

private slots:
    void init()
    {
        // init runs before each test function and before each data row, so every case starts on a
        // fresh database with the same client, car and two rentals.
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'AMRANI')"));
        m_db->exec(QStringLiteral(
            "INSERT INTO FCARS (CODE, DESIG, IMMAT, KM) VALUES ('007', 'CLIO', '123-16', 300)"));
        insertRental(QStringLiteral("0001"), QStringLiteral("007"));
        // Rental 0002 names car 008, which is not inserted; it serves as a row to delete and as a
        // reservation to load.
        insertRental(QStringLiteral("0002"), QStringLiteral("008"));
    }
    // Dropping the database after each case keeps one case's rows out of the next.
    void cleanup() { m_db.reset(); }

    void contractChangedElsewhereIsNeverOverwritten_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::newRow("nothing else") << Meanwhile::Nothing;
        QTest::newRow("contract printed") << Meanwhile::PrintContract;
        QTest::newRow("invoice printed") << Meanwhile::PrintInvoice;
        QTest::newRow("many other records loaded") << Meanwhile::ManyOtherLoads;
        QTest::newRow("another rental deleted") << Meanwhile::DeleteOtherRental;
    }
    // The screen loads contract 0001, the other counter changes its notes, this program does
    // something else with the tables, then the screen saves a new return reading: refused, the
    // other counter's note kept. Loaded again, the screen saves.
    void contractChangedElsewhereIsNeverOverwritten()
    {
        QFETCH(Meanwhile, meanwhile);
        Rentals::Contract onScreen;
        bool found = false;
        QString error;
        QVERIFY(Rentals::loadContract(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) &&
                found);
        // A statement straight on the table, not through the program's record calls: after it the
        // stored row no longer matches what onScreen was loaded from.
        m_db->exec(QStringLiteral("UPDATE FCTR SET NB = 'NOTE 2' WHERE NUMCTR = '0001'"));
        doMeanwhile(meanwhile);

        // Only the return reading changes on screen; its note is still the one loaded, so a save
        // that went through would put the old note back.
        onScreen.amounts.KmAr = 1500;
        QString number;
        QVERIFY(!Rentals::saveContract(m_db->db(), onScreen, 2026, &number, &error));
        QCOMPARE(error, Records::staleRecordMessage());
        // The other counter's note is kept and the new reading is not written: the refused save
        // changes nothing in the row.
        QCOMPARE(scalarText(QStringLiteral("SELECT NB FROM FCTR WHERE NUMCTR = '0001'")),
                 QStringLiteral("NOTE 2"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT KMAR FROM FCTR WHERE NUMCTR = '0001'")).toInt(), 0);

        // Loading again takes 'NOTE 2' into onScreen, so row and screen agree and the same change
        // now saves.
        QVERIFY(Rentals::loadContract(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) &&
                found);
        onScreen.amounts.KmAr = 1500;
        QVERIFY2(Rentals::saveContract(m_db->db(), onScreen, 2026, &number, &error), qPrintable(error));
        // Both columns in one value: 'NOTE 2' joined to 1500 gives "NOTE 2/1500", the outside note
        // and the screen's reading side by side.
        QCOMPARE(scalarText(QStringLiteral("SELECT NB || '/' || KMAR FROM FCTR WHERE NUMCTR = '0001'")),
                 QStringLiteral("NOTE 2/1500"));
    }

    // Saved twice from one screen: its own first save is no change from elsewhere.
    void ownSaveIsNoChangeFromElsewhere()
    {
        Rentals::Contract onScreen;
        bool found = false;
        QString error, number;
        QVERIFY(Rentals::loadContract(m_db->db(), QStringLiteral("0001"), &onScreen, &found, &error) &&
                found);
        onScreen.notes = QStringLiteral("PREMIER");
        // The last argument hands onScreen.loaded to the save; the second save below can only
        // succeed if the first leaves there what it wrote, since the row then no longer holds the
        // note first loaded.
        QVERIFY2(Rentals::saveContract(m_db->db(), onScreen, 2026, &number, &error, &onScreen.loaded),
                 qPrintable(error));
        onScreen.notes = QStringLiteral("SECOND");
        QVERIFY2(Rentals::saveContract(m_db->db(), onScreen, 2026, &number, &error, &onScreen.loaded),
                 qPrintable(error));
        QCOMPARE(scalarText(QStringLiteral("SELECT NB FROM FCTR WHERE NUMCTR = '0001'")),
                 QStringLiteral("SECOND"));
    }

    // Deleted at the other counter: the save says so and writes nothing back, for a contract
    // and for a reservation alike.
    void recordDeletedElsewhereIsNotWrittenBack()
    {
        QString error, number;
        bool found = false;
        Rentals::Contract contract;
        QVERIFY(Rentals::loadContract(m_db->db(), QStringLiteral("0001"), &contract, &found, &error) &&
                found);
        Rentals::Reservation reservation;
        QVERIFY(Rentals::loadReservation(m_db->db(), QStringLiteral("0002"), &reservation, &found, &error) &&
                found);
        // Deletes every rental, both the loaded contract 0001 and the reservation 0002.
        m_db->exec(QStringLiteral("DELETE FROM FCTR"));

        // A row that no longer exists gets the deleted message, distinct from the stale one of the
        // test above.
        QVERIFY(!Rentals::saveContract(m_db->db(), contract, 2026, &number, &error));
        QCOMPARE(error, Records::deletedRecordMessage());
        Rentals::ReservationTerms terms;
        // The reservation save takes its day and work year from these terms; saved would receive
        // its result, which is not checked here.
        terms.today = QDate(2026, 3, 1);
        terms.workYear = 2026;
        Rentals::Reservation saved;
        QVERIFY(!Rentals::saveReservation(m_db->db(), reservation, terms, &saved, &error));
        QCOMPARE(error, Records::deletedRecordMessage());
        // Zero rows: neither refused save inserted the row again.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCTR")).toInt(), 0);
    }

    // The message names the parent kind, contract for invoice lines, client for drivers and
    // vehicle for upkeep; children is the count query of the table the child would be written to.
    void childOfDeletedParentIsRefused_data()
    {
        QTest::addColumn<Child>("child");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("children");
        const QString contractGone = QStringLiteral("Ce contrat a été supprimé à un autre poste.");
        const QString clientGone = QStringLiteral("Ce client a été supprimé à un autre poste.");
        const QString lines = QStringLiteral("SELECT COUNT(*) FROM FFACT");
        const QString drivers = QStringLiteral("SELECT COUNT(*) FROM FDRIVER");
        QTest::newRow("new invoice line") << Child::NewInvoiceLine << contractGone << lines;
        QTest::newRow("invoice line edited") << Child::EditedInvoiceLine << contractGone << lines;
        QTest::newRow("invoice lines generated") << Child::GeneratedLines << contractGone << lines;
        QTest::newRow("new driver") << Child::NewDriver << clientGone << drivers;
        QTest::newRow("driver edited") << Child::EditedDriver << clientGone << drivers;
        QTest::newRow("upkeep") << Child::Upkeep
                                << QStringLiteral("Ce véhicule a été supprimé à un autre poste.")
                                << QStringLiteral("SELECT COUNT(*) FROM FENTRETIEN");
    }
    // The screen opened while the parent existed; the other counter deleted the parent (with
    // its children); the child's save is refused and nothing belongs to the gone parent.
    void childOfDeletedParentIsRefused()
    {
        QFETCH(Child, child);
        QFETCH(QString, message);
        QFETCH(QString, children);
        // One invoice line and one driver exist up front, so the edited cases have a stored child
        // to load and save again.
        m_db->exec(QStringLiteral(
            "INSERT INTO FFACT (NUMCTR, CODE, DESIG, TOT) VALUES ('0001', '04', 'LAVAGE', 0)"));
        m_db->exec(QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES ('0001', '01', 'AMRANI')"));
        bool found = false;
        QString error;
        InvoiceLine line;
        QVERIFY(LoadInvoiceLine(m_db->db(), QStringLiteral("0001"), QStringLiteral("04"), &line, &found,
                                &error) &&
                found);
        Records::DriverData driver;
        QVERIFY(Records::LoadDriver(m_db->db(), QStringLiteral("0001"), QStringLiteral("01"), &driver, &found,
                                    &error) &&
                found);
        Records::UpkeepData upkeep;
        // found is not required: no upkeep row is inserted for car 007, and only the load's
        // success is checked.
        QVERIFY(Records::LoadUpkeep(m_db->db(), QStringLiteral("007"), &upkeep, &found, &error));

        // The parents go through the program's delete calls, rental, client, then car; the count
        // below checks the deletion took the seeded children with them.
        QVERIFY2(DeleteRentalRecord(m_db->db(), QStringLiteral("0001"), &error), qPrintable(error));
        QVERIFY2(Records::DeleteClient(m_db->db(), QStringLiteral("0001"), &error), qPrintable(error));
        QVERIFY2(Records::DeleteCar(m_db->db(), QStringLiteral("007"), &error), qPrintable(error));
        QCOMPARE(m_db->scalar(children).toInt(), 0);

        QString code;
        // Starting true means a case that sets nothing fails the check below instead of passing.
        bool saved = true;
        switch (child) {
        case Child::NewInvoiceLine:
            saved = SaveNewUserInvoiceLine(m_db->db(), line, &code, &error);
            break;
        case Child::EditedInvoiceLine:
            saved = SaveInvoiceLine(m_db->db(), &line, &error);
            break;
        case Child::GeneratedLines:
            saved = GenerateInvoiceLines(m_db->db(), QStringLiteral("0001"), 3, Money::fromUnits(2500),
                                         Money::fromUnits(19), 0, Money::fromUnits(15), Money(), &error);
            break;
        case Child::NewDriver:
            saved = Records::SaveNewDriver(m_db->db(), driver, &code, &error);
            break;
        case Child::EditedDriver:
            saved = Records::SaveDriver(m_db->db(), &driver, &error);
            break;
        case Child::Upkeep:
            // A changed value, so the upkeep save has something to write.
            upkeep.engineOil = 15000;
            saved = Records::SaveUpkeep(m_db->db(), &upkeep, &error);
            break;
        }
        QVERIFY(!saved);
        QCOMPARE(error, message);
        // Still zero after the refused save: no child row points to a deleted parent.
        QCOMPARE(m_db->scalar(children).toInt(), 0);
    }

    // While the parent exists the same saves go through (the guard refuses nothing else).
    void childOfLivingParentIsWritten()
    {
        QString error, code;
        InvoiceLine line;
        // Rental 0001 from init exists, so this new line has a living parent.
        line.number = QStringLiteral("0001");
        line.designation = QStringLiteral("LAVAGE");
        QVERIFY2(SaveNewUserInvoiceLine(m_db->db(), line, &code, &error), qPrintable(error));
        Records::DriverData driver;
        driver.client = QStringLiteral("0001");
        driver.name = QStringLiteral("AMRANI");
        QVERIFY2(Records::SaveNewDriver(m_db->db(), driver, &code, &error), qPrintable(error));
        Records::UpkeepData upkeep;
        upkeep.car = QStringLiteral("007");
        upkeep.engineOil = 15000;
        // First save of the upkeep of car 007, then a second one after another change.
        QVERIFY2(Records::SaveUpkeep(m_db->db(), &upkeep, &error), qPrintable(error));
        upkeep.gearboxOil = 60000;
        QVERIFY2(Records::SaveUpkeep(m_db->db(), &upkeep, &error), qPrintable(error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FFACT")).toInt(), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")).toInt(), 1);
        // 60000 read back shows the second save reached the stored upkeep row.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT KM_VDG_BOITE FROM FENTRETIEN")).toInt(), 60000);
    }
};

// QTEST_MAIN builds the main function with an application object and runs every private slot, with
// init and cleanup around each.
QTEST_MAIN(TestStaleSaves)
#include "tst_stalesaves.moc"
