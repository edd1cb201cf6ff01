/*
 * Tests GlobalSearch::Index, which is loaded from the database and then finds typed text among
 * clients, drivers, cars and rentals, returning one group per kind with a total and a capped list
 * of hits. It also tests the TfrmRecherche window built on that index and the main window's menu
 * entries. init writes rows chosen to try accent, case and ligature folding, telephone digits with
 * various separators, plates, rental numbers with and without leading zeros, and the per-kind cap.
 * Search results are compared as text through shown(). Screen tests install recordOpened as the
 * modal runner; it notes the type and key of each record screen opened and rejects it at once.
 */
#include "app/globalsearch.h"
#include "app/tfrmmain.h"
#include "app/tfrmmaincommands.h"
#include "app/tfrmrecherche.h"
#include "core/sqlvalues.h"
#include "masters/tfrmcar.h"
#include "masters/tfrmclient.h"
#include "masters/tfrmdriver.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmreservation.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Clients with and without accents, their drivers, three cars and three rentals; ten clients
// named AMINE to try the cap of rows per kind; a telephone holding a rental number's digits and
// another holding a plate's first group.
class TestGlobalSearch : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        MainCommands::installScreenCommands();
        // Names with an accent, a diaeresis and a ligature; telephones with blanks or dashes; a
        // mobile; and identity numbers. Client 0006 is exactly SALIM, and 0005 contains it inside
        // a longer name.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, TEL, MOB, NUM_PIECE) VALUES "
                                  "('0001', 'BENAÏSSA Zoubir', '0550 12 34 56', '', 'A123456'), "
                                  "('0002', 'BECHAR Hélène', '021-44-55-66', '0661 00 00 01', ''), "
                                  "('0003', 'Œuvre Sociale', '', '', '987654'), "
                                  "('0004', 'DJEBBAR Nadia', '0770 32 43 41', '', ''), "
                                  "('0005', 'ABDELSALIM Omar', '', '', ''), ('0006', 'SALIM', '', '', '')"));
        // Codes 0100 to 0109 get names AMINE 9 down to AMINE 0, so code order is the reverse of
        // name order; capKeepsTheFirstInOrder relies on that.
        for (int i = 0; i < 10; ++i)
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, ?)"),
                       {QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("AMINE %1").arg(9 - i)});
        // A driver's key is its client plus its own code; codes '01' repeat across clients. Driver
        // 0002/02 is named exactly OMAR.
        m_db->exec(
            QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES ('0001', '01', 'Hélène MOKRANE'), "
                           "('0002', '01', 'Karim Béchar'), "
                           "('0002', '02', 'OMAR')"));
        // Plates in three shapes: dashed digit groups, a short one, and lowercase letters with
        // dashes.
        m_db->exec(
            QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'MÉGANE', '12345-116-16'), "
                           "('002', 'CLIO', '777-16'), "
                           "('003', 'KANGOO', 'ab-987-cd')"));
        // Rental numbers chosen to collide with other rows: 0012 and 0120 share digits with
        // telephones and plates, and 032434 lies inside client 0004's telephone digits 0770324341.
        m_db->exec(
            QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, DATEF_CTR) VALUES "
                           "('0012', '2026', 'C', '0001', '001', '2026-03-01', '2026-03-04'), "
                           "('0120', '2026', 'R', '0002', '002', '2026-03-05', '2026-03-06'), "
                           "('032434', '2026', 'C', '0004', '003', '2026-04-01', '2026-04-03')"));
    }
    void cleanup()
    {
        setModalRunner(nullptr);
        m_db.reset();
    }

    // Each row: what is typed, and the groups found as "kind: key key ...".
    void find_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name without its accent") << "benaissa" << QStringList{"Clients: 0001"};
        // The accented text matches client 0002, whose name is stored without an accent, and also
        // driver 0002/01, whose name has one.
        QTest::newRow("accent typed, none stored")
            << "Béchar" << QStringList{"Clients: 0002", "Chauffeurs: 0002/01"};
        // Uppercase accented text matches client 0002 and driver 0001/01, a driver of a different
        // client.
        QTest::newRow("accent stored and typed, other case")
            << "HÉLÈNE" << QStringList{"Clients: 0002", "Chauffeurs: 0001/01"};
        QTest::newRow("ligature") << "oeuvre" << QStringList{"Clients: 0003"};
        QTest::newRow("telephone as stored") << "12 34" << QStringList{"Clients: 0001"};
        // Digits typed without blanks still match a telephone stored with them, so separators are
        // ignored on both sides.
        QTest::newRow("telephone digits only") << "0550123456" << QStringList{"Clients: 0001"};
        QTest::newRow("telephone other separators") << "021 44 55" << QStringList{"Clients: 0002"};
        QTest::newRow("mobile") << "0661" << QStringList{"Clients: 0002"};
        QTest::newRow("identity document") << "a1234" << QStringList{"Clients: 0001"};
        QTest::newRow("plate part") << "116-16" << QStringList{"Véhicules: 001"};
        QTest::newRow("designation without accent") << "megan" << QStringList{"Véhicules: 001"};
        // 120 finds rental 0120 without its leading zero.
        QTest::newRow("rental number without its zeros") << "120" << QStringList{"Locations: 0120"};
        // 12 lies in rental 0012, in client 0001's telephone and document, and in car 001's plate;
        // the Locations group comes first.
        QTest::newRow("short digits in every kind, the rental number first")
            << "12" << QStringList{"Locations: 0012", "Clients: 0001", "Véhicules: 001"};
        QTest::newRow("rental number as stored") << "0120" << QStringList{"Locations: 0120"};
        QTest::newRow("digits of a document and a rental") << "987654" << QStringList{"Clients: 0003"};
        // 32434 is rental 032434 without its zero and also lies in client 0004's telephone digits,
        // so both groups appear.
        QTest::newRow("rental number among a telephone's digits")
            << "32434" << QStringList{"Locations: 032434", "Clients: 0004"};
        QTest::newRow("rental number with its zero")
            << "032434" << QStringList{"Locations: 032434", "Clients: 0004"};
        // The extra zero still finds the rental, but 0032434 is not in the telephone's digits, so
        // client 0004 drops out.
        QTest::newRow("rental number with more zeros") << "0032434" << QStringList{"Locations: 032434"};
        // The plate's first group 12345 also lies in client 0001's telephone digits 0550123456;
        // the car comes first.
        QTest::newRow("plate's first group among a telephone's digits")
            << "12345" << QStringList{"Véhicules: 001", "Clients: 0001"};
        QTest::newRow("plate typed with blanks") << "12345 116 16" << QStringList{"Véhicules: 001"};
        // Uppercase and without dashes, the text still matches plate ab-987-cd.
        QTest::newRow("plate without its dashes, other case") << "AB987CD" << QStringList{"Véhicules: 003"};
        // SALIM (0006) equals the text and comes before ABDELSALIM Omar (0005), which only
        // contains it.
        QTest::newRow("name equal before a name containing it")
            << "salim" << QStringList{"Clients: 0006 0005"};
        // Here the drivers' group comes before the clients', unlike the rows above, because its
        // hit equals the text.
        QTest::newRow("a driver's whole name before a client's part")
            << "omar" << QStringList{"Chauffeurs: 0002/02", "Clients: 0005"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
        QTest::newRow("blank") << "   " << QStringList{};
    }
    void find()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        GlobalSearch::Index index;
        QString error;
        // The index is loaded once; find still receives the database.
        QVERIFY2(index.load(m_db->db(), &error), qPrintable(error));
        QVector<GlobalSearch::Group> groups;
        // A cap of 8 per kind is above every match count in these rows, so hits are never cut
        // here.
        QVERIFY2(index.find(m_db->db(), typed, 8, &groups, &error), qPrintable(error));
        QCOMPARE(shown(groups), found);
    }

    // More matches than the cap: every match counted, the first ones in French order kept.
    void capKeepsTheFirstInOrder()
    {
        GlobalSearch::Index index;
        QString error;
        QVERIFY(index.load(m_db->db(), &error));
        QVector<GlobalSearch::Group> groups;
        // A cap of 3 against ten matching clients.
        QVERIFY(index.find(m_db->db(), QStringLiteral("amine"), 3, &groups, &error));
        QCOMPARE(groups.size(), 1);
        // total counts every match, while hits keeps only the cap.
        QCOMPARE(groups.at(0).total, 10);
        QCOMPARE(groups.at(0).hits.size(), 3);
        // Kept hits follow name order: AMINE 0 has code 0109, the last code, yet comes first.
        QCOMPARE(groups.at(0).hits.at(0).text, QStringLiteral("AMINE 0"));
        QCOMPARE(groups.at(0).hits.at(2).text, QStringLiteral("AMINE 2"));
    }

    // Enter right after typing opens the best match, whatever its kind.
    void enterOpensTheBestMatch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("rental number without its zero") << "32434"
                                                        << "contract 032434";
        QTest::newRow("rental number with its zeros") << "0012"
                                                      << "contract 0012";
        QTest::newRow("plate") << "777 16"
                               << "car 002";
        QTest::newRow("plate's first group") << "12345"
                                             << "car 001";
        QTest::newRow("client's whole name") << "salim"
                                             << "client 0006";
        QTest::newRow("driver's whole name") << "omar"
                                             << "driver 0002/02";
    }
    void enterOpensTheBestMatch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QStringList seen;
        // Every record screen opened is noted with its kind and key.
        setModalRunner(recordOpened(&seen));
        TfrmRecherche screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *box = child<QLineEdit>(&screen, "edRecherche");
        QTest::keyClicks(box, typed);
        // Enter with no arrow key pressed opens the first hit of the first group.
        QTest::keyClick(box, Qt::Key_Return);
        // Exactly one screen opens per Enter.
        QCOMPARE(seen, QStringList{opened});
    }

    // A record opened from the window and changed there is found as it is now, the rest of the
    // index kept as it was read when the window opened.
    void openedRecordReadAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("typedAfter");
        QTest::addColumn<QStringList>("found");
        // bechar h finds client 0002 before it is renamed by the change.
        QTest::newRow("client renamed") << "bechar h"
                                        << "UPDATE FCLD SET NOM = 'ZERROUK Hélène' WHERE CODE = '0002'"
                                        << "zerrouk" << QStringList{"Clients: 0002"};
        QTest::newRow("driver renamed") << "omar"
                                        << "UPDATE FDRIVER SET NOM = 'Yacine' WHERE CODE = '02'"
                                        << "yacine" << QStringList{"Chauffeurs: 0002/02"};
        QTest::newRow("plate changed") << "ab987cd"
                                       << "UPDATE FCARS SET IMMAT = '55555-116-31' WHERE CODE = '003'"
                                       << "55555" << QStringList{"Véhicules: 003"};
        // Deleting client 0006 while its screen is open leaves only 0005 for salim.
        QTest::newRow("client deleted") << "salim"
                                        << "DELETE FROM FCLD WHERE CODE = '0006'"
                                        << "salim" << QStringList{"Clients: 0005"};
    }
    void openedRecordReadAgain()
    {
        QFETCH(QString, typed);
        QFETCH(QString, change);
        QFETCH(QString, typedAfter);
        QFETCH(QStringList, found);
        QStringList seen;
        const auto opened = recordOpened(&seen);
        // The change runs while the opened record's screen is up, as a clerk's edit there would,
        // and only then is the screen noted and rejected.
        setModalRunner([&](QDialog *d) {
            m_db->exec(change);
            return opened(d);
        });
        TfrmRecherche screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *box = child<QLineEdit>(&screen, "edRecherche");
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(seen.size(), 1);
        // setText alone refreshes the groups; no Enter is needed to search again.
        box->setText(typedAfter);
        QCOMPARE(shown(screen.groups()), found);
        // A driver's line shows its client's name as it is now.
        if (change.startsWith(QLatin1String("UPDATE FCLD"))) {
            box->setText(QStringLiteral("karim"));
            QCOMPARE(screen.groups().at(0).hits.at(0).text,
                     QStringLiteral("Karim Béchar (client ZERROUK Hélène)"));
        }
        // One load in total: the changed record is read again on its own rather than the whole
        // index being rebuilt.
        QCOMPARE(screen.index().loads(), 1);
    }

    // Typing shows the groups; Enter opens the current record in its own screen, a rental in
    // the screen of its state.
    void enterOpensTheRecord()
    {
        QStringList opened;
        setModalRunner(recordOpened(&opened));
        TfrmRecherche screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *box = child<QLineEdit>(&screen, "edRecherche");
        auto *tree = child<QTreeWidget>(&screen, "grdResultats");
        // bech matches client 0002 and driver 0002/01, giving two top-level groups.
        QTest::keyClicks(box, QStringLiteral("bech"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        // Enter opens the first hit, client 0002.
        QTest::keyClick(box, Qt::Key_Return);
        // Two Down presses move the current line to the driver hit.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        box->setText(QStringLiteral("clio"));
        QTest::keyClick(box, Qt::Key_Return);
        // Rental 0012 has state 'C' and opens the contract screen; 0120 has state 'R' and opens
        // the reservation screen.
        box->setText(QStringLiteral("0012"));
        QTest::keyClick(box, Qt::Key_Return);
        box->setText(QStringLiteral("120"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(opened, (QStringList{"client 0002", "driver 0002/01", "car 002", "contract 0012",
                                      "reservation 0120"}));
    }

    // The main window's entries: Ctrl+F searches, F6 lists the free cars (menu and tool button).
    void mainWindowEntries()
    {
        // Built on the test database's context and never shown; only its actions and tool button
        // are checked.
        TfrmMain main(m_db->context());
        auto *search = child<QAction>(&main, "mnRecherche");
        auto *freeCars = child<QAction>(&main, "mnDispo");
        QCOMPARE(search->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(freeCars->shortcut(), QKeySequence(Qt::Key_F6));
        // Both the menu action and the tool button for free cars must be enabled.
        QVERIFY(freeCars->isEnabled());
        QVERIFY(child<QToolButton>(&main, "btnDispo")->isEnabled());
    }

private:
    // Each group as "title: key key ...", a driver's key with its client's.
    static QStringList shown(const QVector<GlobalSearch::Group> &groups)
    {
        QStringList lines;
        for (const GlobalSearch::Group &g : groups) {
            QStringList keys;
            for (const GlobalSearch::Hit &h : g.hits)
                keys << (h.kind == GlobalSearch::Kind::Driver ? h.client + QLatin1Char('/') + h.key : h.key);
            lines << g.title + QStringLiteral(": ") + keys.join(QLatin1Char(' '));
        }
        return lines;
    }

    // A modal runner noting each record screen opened, closed at once.
    static std::function<int(QDialog *)> recordOpened(QStringList *opened)
    {
        // Captures the list's address; the list must outlive every dialog run through this runner.
        return [opened](QDialog *d) {
            if (auto *s = qobject_cast<TfrmClient *>(d))
                *opened << QStringLiteral("client ") + s->RecordKey;
            else if (auto *s = qobject_cast<TfrmDriver *>(d))
                *opened << QStringLiteral("driver ") + s->ClientCode + QLatin1Char('/') + s->RecordKey;
            else if (auto *s = qobject_cast<TfrmCar *>(d))
                *opened << QStringLiteral("car ") + s->RecordKey;
            else if (auto *s = qobject_cast<TfrmContrat *>(d))
                *opened << QStringLiteral("contract ") + s->RecordKey;
            else if (auto *s = qobject_cast<TfrmReservation *>(d))
                *opened << QStringLiteral("reservation ") + s->RecordKey;
            // Every screen is rejected, so nothing is saved and the search window keeps the focus.
            return int(QDialog::Rejected);
        };
    }

    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestGlobalSearch)
#include "tst_globalsearch.moc"
