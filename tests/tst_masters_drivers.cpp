/*
 * Tests the driver entry screen and the driver list of a client against a new test database for
 * each test function. Each test seeds FCLD, FDRIVER or FCTR rows through m_db, drives the screens
 * by setting field texts and clicking buttons, and checks both the widgets and the stored rows.
 * PromptRecorder records the prompts a screen raises and answers them with the answer set before
 * the click. setModalRunner replaces the modal run of a screen opened from the list. cleanup
 * clears that runner and the database, so no test sees another's state.
 */
#include "entryscreen.h"
#include "masters/tfrmdriver.h"
#include "masters/tfrmlistdriver.h"
#include "promptrecorder.h"
#include "records/driverrecords.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestDrivers : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init and dropped in cleanup, so each test function starts from a database holding
    // only client 0001.
    std::unique_ptr<TestDatabase> m_db;

    // Inserts a bare driver row with bound values. It is used to stand for drivers stored before
    // or while a screen is open; the code is given as a two-character string such as "02".
    void addDriver(const QString &client, const QString &code, const QString &name)
    {
        m_db->exec(QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES (?, ?, ?)"),
                   {client, code, name});
    }
    // Runs a single-value query and reads it as an int; used for COUNT queries, where a missing or
    // non-numeric result reads as 0.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // Opens a driver screen for client 0001 and fills every field the save checks with a valid
    // value, so a test only changes the field it is about. The default empty key opens it for a
    // new driver, as saveNewAndModify shows; passing a code opens that stored driver.
    std::unique_ptr<TfrmDriver> filledDriverScreen(const QString &key = QString())
    {
        // The callback sets the client on the screen, since drivers are written only for a client
        // and codes are counted per client.
        auto s = openEntryScreen<TfrmDriver>(key, [](TfrmDriver *screen) {
            screen->ClientCode = QStringLiteral("0001");
            screen->ClientName = QStringLiteral("SARL TRANSPORT");
        });
        setFieldTexts(s.get(), {{"edNom", QStringLiteral("MEZIANE ALI")},
                                {"edDN", QStringLiteral("05/07/1985")},
                                {"edLN", QStringLiteral("TIZI OUZOU")},
                                {"edNumPiece", QStringLiteral("PC555")},
                                {"edDatePiece", QStringLiteral("10/10/2005")},
                                {"edAutorite", QStringLiteral("DAIRA")}});
        return s;
    }

private slots:
    // The FCLD row gives the client 0001 that the screens save drivers for; client 0002 and 0009
    // drivers are inserted without one to act as other clients' data.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // Drivers are written only for a client that exists.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'AMRANI')"));
    }
    void cleanup()
    {
        // Clears the modal runner a test may have set, because the lambda in listAddGoesToFirstRow
        // captures locals that are gone once that test ends.
        setModalRunner(nullptr);
        m_db.reset();
    }

    void nextDriverCode_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // With no driver the first code is 02, not 01. After 02 and 05 the next is one above the
        // highest, 06. A non-numeric code such as AB is passed over, giving 02. When the highest
        // is 99 the lowest free code is taken: with 02 and 99 stored, 01 is free.
        QTest::newRow("first driver") << QStringList() << "02";
        QTest::newRow("after highest") << QStringList{"02", "05"} << "06";
        QTest::newRow("not a number") << QStringList{"AB"} << "02";
        QTest::newRow("past 99 takes lowest free") << QStringList{"02", "99"} << "01";
    }
    void nextDriverCode()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString &c : existing)
            addDriver(QStringLiteral("0001"), c, QStringLiteral("X"));
        // Another client's drivers do not count.
        addDriver(QStringLiteral("0002"), QStringLiteral("50"), QStringLiteral("Y"));
        QString error;
        QCOMPARE(Records::NextDriverCode(m_db->db(), QStringLiteral("0001"), &error), expected);
    }

    void nextDriverCodeWhenAllTaken()
    {
        // Fills codes 01 to 99 with two-digit zero padding, for example 7 becomes "07", so no code
        // is left for client 0001.
        for (int i = 1; i <= 99; ++i)
            addDriver(QStringLiteral("0001"), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("X"));
        QString error;
        // A full client yields an empty code, and the reason is written to the error string rather
        // than a code being reused.
        QCOMPARE(Records::NextDriverCode(m_db->db(), QStringLiteral("0001"), &error), QString());
        QVERIFY(!error.isEmpty());
    }

    void validationOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Each row makes one field invalid and expects its message; a blank name of two spaces is
        // refused, so the check trims before testing for empty.
        QTest::newRow("name") << "edNom"
                              << "  "
                              << "Le nom du Client est manquant !";
        QTest::newRow("birth empty") << "edDN"
                                     << ""
                                     << "La date de naissance du chauffeur est incorrecte !";
        // 32/01/1980 has a day out of range, so a well-formed but impossible date gets the same
        // message as an empty one.
        QTest::newRow("birth wrong") << "edDN"
                                     << "32/01/1980"
                                     << "La date de naissance du chauffeur est incorrecte !";
        QTest::newRow("permit number") << "edNumPiece"
                                       << " "
                                       << "Le N° du permis de conduire est manquant !";
        QTest::newRow("permit date") << "edDatePiece"
                                     << ""
                                     << "La date du permis de conduire est incorrecte !";
        QTest::newRow("permit authority") << "edAutorite"
                                          << ""
                                          << "L'Autorité de délivrance du permis de conduire est manquante !";
        // The passport date is optional, yet a value that is not a full date, here just a year, is
        // still refused.
        QTest::newRow("passport date") << "edDatePsp"
                                       << "1980"
                                       << "La date du passeport est incorrecte !";
    }
    void validationOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        PromptRecorder prompts;
        auto s = filledDriverScreen();
        // Pairs each checked field with a bad value, in the order the screen checks them, and
        // names the field, value and message of this row. The expected result is that the save
        // stops on this row's field with its message.
        checkFirstRefusal(s.get(), prompts,
                          {{"edNom", ""},
                           {"edDN", "x"},
                           {"edNumPiece", ""},
                           {"edDatePiece", "x"},
                           {"edAutorite", ""},
                           {"edDatePsp", "x"}},
                          field, value, message);
        // A refused save must write nothing.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 0);
    }

    void saveNewAndModify()
    {
        // Client 0009 already uses code 02, so the new driver of client 0001 still getting 02
        // proves codes are numbered per client.
        addDriver(QStringLiteral("0009"), QStringLiteral("02"), QStringLiteral("OTHER CLIENT"));
        PromptRecorder prompts;
        auto s = filledDriverScreen();
        QCOMPARE(child<QLabel>(s.get(), "lClient")->text(), QStringLiteral("SARL TRANSPORT"));
        auto *nat = child<QLineEdit>(s.get(), "edNationalite");
        // A new driver starts with ALGERIENNE in edNationalite without the test typing it, and
        // that value is what gets stored.
        QCOMPARE(nat->text(), QStringLiteral("ALGERIENNE"));
        setFieldText(s.get(), "edDatePsp", QStringLiteral("01/01/2019"));
        setFieldText(s.get(), "edNumPsp", QStringLiteral("PSP1"));
        clickValider(s.get());
        // No prompt at all means the save raised no error or confirmation for a fully valid entry.
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(s->RecordKey, QStringLiteral("02"));
        const QSqlRecord q = storedRow(
            *m_db, QStringLiteral("SELECT NOM, DN, LN, NUM_PERMIS, DATE_PERMIS, AUTORITE_PERMIS, "
                                  "DATE_PSP, NATIONALITE FROM FDRIVER WHERE CLIENT='0001' AND CODE='02'"));
        QCOMPARE(q.value(0).toString(), QStringLiteral("MEZIANE ALI"));
        // Dates typed day first are stored as ISO text: 05/07/1985 becomes 1985-07-05, not May 7.
        QCOMPARE(q.value(1).toString(), QStringLiteral("1985-07-05"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("TIZI OUZOU"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("PC555"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("2005-10-10"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("DAIRA"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("2019-01-01"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("ALGERIENNE"));

        // Modify: the code stays, an emptied passport date clears the stored one.
        auto m = openEntryScreen<TfrmDriver>(
            QStringLiteral("02"), [](TfrmDriver *screen) { screen->ClientCode = QStringLiteral("0001"); });
        QCOMPARE(child<QLineEdit>(m.get(), "edDN")->text(), QStringLiteral("05/07/1985"));
        // Right after a stored driver is loaded, btnOk stays disabled until a field changes, and
        // importing the client's identity is not offered when modifying.
        QVERIFY(!child<QPushButton>(m.get(), "btnOk")->isEnabled());
        QVERIFY(!child<QPushButton>(m.get(), "btnInfosClient")->isEnabled());
        setFieldText(m.get(), "edDatePsp", QString());
        setFieldText(m.get(), "edTel", QStringLiteral("0661"));
        clickValider(m.get());
        QCOMPARE(m->RecordKey, QStringLiteral("02"));
        // One row for client 0001 shows the modify updated code 02 in place instead of inserting a
        // new driver.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0001'")), 1);
        // An emptied edDatePsp is stored as NULL, not as an empty string or an old value.
        QVERIFY(m_db->scalar(QStringLiteral("SELECT DATE_PSP FROM FDRIVER WHERE CLIENT='0001'")).isNull());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TEL FROM FDRIVER WHERE CLIENT='0001'")).toString(),
                 QStringLiteral("0661"));
        // The other client's driver with the same code 02 is left untouched by the update.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FDRIVER WHERE CLIENT='0009'")).toString(),
                 QStringLiteral("OTHER CLIENT"));
    }

    // The new driver's code is taken when it is saved: drivers stored meanwhile (at another
    // counter, after the screen opened) are passed over and the screen hands back the code
    // stored; with every code taken the save stops with the message and writes nothing.
    void newDriverCodeTakenAtTheSave_data()
    {
        // Codes inserted after the screen opened but before Valider is clicked.
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QStringList() << "02";
        QTest::newRow("two stored meanwhile") << QStringList{"02", "03"} << "04";
        // An empty stored value marks the row where all 99 codes get taken; the codes themselves
        // are built in the test.
        QTest::newRow("every code taken") << QStringList() << QString();
    }
    void newDriverCodeTakenAtTheSave()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, stored);
        PromptRecorder prompts;
        auto s = filledDriverScreen();
        // The screen is opened first and the rows added afterwards, so only a code chosen at save
        // time can avoid them.
        if (stored.isEmpty())
            for (int i = 1; i <= 99; ++i)
                meanwhile << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString &code : meanwhile)
            addDriver(QStringLiteral("0001"), code, QStringLiteral("AUTRE POSTE"));
        clickValider(s.get());
        // With all codes taken the save shows the error, keeps the screen open with no RecordKey
        // and stores no row for the new driver.
        if (stored.isEmpty()) {
            QCOMPARE(prompts.entries(),
                     QStringList{
                         QStringLiteral("error: Ce client a déjà 99 chauffeurs : plus aucun code libre !")});
            QVERIFY(s->isVisible());
            QVERIFY(s->RecordKey.isEmpty());
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE NOM = 'MEZIANE ALI'")), 0);
            return;
        }
        // Lists the recorded prompts in the failure message, to show which prompt blocked the
        // save.
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(s->RecordKey, stored);
        // edCode must show the code actually stored. With 02 and 03 added meanwhile that is 04,
        // not the 02 free when the screen opened.
        QCOMPARE(child<QLineEdit>(s.get(), "edCode")->text(), stored);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FDRIVER WHERE CLIENT = '0001' AND CODE = ?"),
                              {stored})
                     .toString(),
                 QStringLiteral("MEZIANE ALI"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE NOM = 'AUTRE POSTE'")),
                 int(meanwhile.size()));
        // Distinct codes equal to all rows shows the new driver took no code already used.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM FDRIVER WHERE CLIENT = '0001'")),
                 int(meanwhile.size()) + 1);
    }

    void importClientIdentity_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // The imported address joins ClientAdr and ClientWilaya with a comma and a space, for
        // example CITE 5 and ORAN give "CITE 5, ORAN". An empty address is not dropped, leaving ",
        // ORAN".
        QTest::newRow("with address") << "CITE 5"
                                      << "CITE 5, ORAN";
        QTest::newRow("empty address") << ""
                                       << ", ORAN";
    }
    void importClientIdentity()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        PromptRecorder prompts;
        // Built directly rather than through openEntryScreen, so the client identity fields are
        // set before show, and the import button is enabled for a new driver.
        TfrmDriver s;
        s.ClientCode = QStringLiteral("0001");
        s.ClientName = QStringLiteral("KACI");
        s.ClientNumPiece = QStringLiteral("PC77");
        s.ClientDatePiece = QStringLiteral("06/05/2012");
        s.ClientAutorite = QStringLiteral("DAIRA");
        s.ClientAdr = address;
        s.ClientTel = QStringLiteral("0770");
        s.ClientWilaya = QStringLiteral("ORAN");
        s.show();
        auto *btn = child<QPushButton>(&s, "btnInfosClient");
        QVERIFY(btn->isEnabled());
        // Answering No must leave every field empty and btnOk disabled; the second click with Yes
        // then does the import.
        prompts.answer(Prompt::Answer::No);
        btn->click();
        QVERIFY(child<QLineEdit>(&s, "edNom")->text().isEmpty());
        QVERIFY(!child<QPushButton>(&s, "btnOk")->isEnabled());
        prompts.answer(Prompt::Answer::Yes);
        btn->click();
        // Both clicks asked the same question, so the prompt comes before any copying, not only on
        // the Yes path.
        QCOMPARE(prompts.texts(),
                 QStringList(2, QStringLiteral("Importer les informations du client comme chaffeur ?")));
        QCOMPARE(child<QLineEdit>(&s, "edNom")->text(), QStringLiteral("KACI"));
        QCOMPARE(child<QLineEdit>(&s, "edNumPiece")->text(), QStringLiteral("PC77"));
        QCOMPARE(child<QLineEdit>(&s, "edDatePiece")->text(), QStringLiteral("06/05/2012"));
        QCOMPARE(child<QLineEdit>(&s, "edAutorite")->text(), QStringLiteral("DAIRA"));
        QCOMPARE(child<QLineEdit>(&s, "edAdr")->text(), expected);
        QCOMPARE(child<QLineEdit>(&s, "edTel")->text(), QStringLiteral("0770"));
        // Importing enables btnOk like typing does, but writes nothing until the screen is saved.
        QVERIFY(child<QPushButton>(&s, "btnOk")->isEnabled());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 0);
    }

    void listPickMode_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("closed") << false;
    }
    void listPickMode()
    {
        QFETCH(bool, ok);
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("ZOUBIR"));
        addDriver(QStringLiteral("0001"), QStringLiteral("03"), QStringLiteral("AMINE"));
        // Client 0002's driver must not show in client 0001's list, so the grid holds 2 rows, not
        // 3.
        addDriver(QStringLiteral("0002"), QStringLiteral("02"), QStringLiteral("AUTRE CLIENT"));
        TfrmListDriver list;
        list.PickMode = true;
        list.ClientCode = QStringLiteral("0001");
        list.ClientName = QStringLiteral("SARL TRANSPORT");
        list.show();
        QCOMPARE(child<QLabel>(&list, "lClient")->text(), QStringLiteral("SARL TRANSPORT"));
        auto *grid = child<MasterGrid>(&list, "grdDriver");
        QCOMPARE(grid->listModel()->recordCount(), 2);
        // The grid starts on AMINE in row 0, and row 1 is ZOUBIR, so the rows are ordered by name,
        // not by code.
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("AMINE"));
        grid->goToRow(1);
        // A double-click on a row picks it and accepts; closing rejects and leaves PickedCode and
        // PickedName empty.
        if (ok)
            emit grid->rowDoubleClicked();
        else
            child<QToolButton>(&list, "btnClose")->click();
        QCOMPARE(list.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(list.PickedCode, ok ? QStringLiteral("02") : QString());
        QCOMPARE(list.PickedName, ok ? QStringLiteral("ZOUBIR") : QString());
    }

    void listOkOnEmptyList()
    {
        TfrmListDriver list;
        list.PickMode = true;
        list.ClientCode = QStringLiteral("0001");
        list.show();
        // With no driver for the client, delete is disabled.
        QVERIFY(!child<QToolButton>(&list, "btnDelete")->isEnabled());
        // OK on an empty list still accepts, with nothing picked, so callers must check PickedCode
        // rather than the result alone.
        child<QToolButton>(&list, "btnOk")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QVERIFY(list.PickedCode.isEmpty() && list.PickedName.isEmpty());
    }

    void listAddGoesToFirstRow()
    {
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("BBB"));
        TfrmListDriver list;
        list.ClientCode = QStringLiteral("0001");
        list.ClientName = QStringLiteral("SARL");
        list.show();
        QString handedName, handedCode;
        bool importEnabled = true;
        // Replaces the modal run of the screen btnAdd opens. It records what the list handed over,
        // fills the required fields, saves and returns the dialog result as the modal run would.
        setModalRunner([&](QDialog *d) {
            auto *drv = qobject_cast<TfrmDriver *>(d);
            handedName = drv->ClientName;
            handedCode = drv->ClientCode;
            d->show();
            importEnabled = child<QPushButton>(d, "btnInfosClient")->isEnabled();
            setFieldText(d, "edNom", QStringLiteral("ZZZ"));
            // Single-digit day and month, as in 1/1/1990, are accepted as valid dates.
            setFieldText(d, "edDN", QStringLiteral("1/1/1990"));
            setFieldText(d, "edNumPiece", QStringLiteral("1"));
            setFieldText(d, "edDatePiece", QStringLiteral("1/1/2010"));
            setFieldText(d, "edAutorite", QStringLiteral("A"));
            clickValider(d);
            return d->result();
        });
        child<QToolButton>(&list, "btnAdd")->click();
        QCOMPARE(handedName, QStringLiteral("SARL"));
        QCOMPARE(handedCode, QStringLiteral("0001"));
        // A screen opened from the list for adding keeps btnInfosClient disabled, unlike one built
        // with the client's identity fields set.
        QVERIFY(!importEnabled);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT CODE FROM FDRIVER WHERE NOM='ZZZ'")).toString(),
                 QStringLiteral("03"));
        auto *grid = child<MasterGrid>(&list, "grdDriver");
        // After an add the grid goes back to row 0, and the status bar counts the refreshed rows:
        // 2 after adding to one.
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(child<QStatusBar>(&list, "stBar")->currentMessage(), QStringLiteral("2 Client(s)"));
    }

    void listDeleteGuard_data()
    {
        QTest::addColumn<QString>("rentalClient");
        QTest::addColumn<QString>("d1");
        QTest::addColumn<QString>("d2");
        QTest::addColumn<bool>("blocked");
        // A contract for client 0001 naming driver 02 in either DRIVER_1 or DRIVER_2 blocks the
        // delete.
        QTest::newRow("first driver") << "0001"
                                      << "02"
                                      << "" << true;
        QTest::newRow("second driver") << "0001"
                                       << ""
                                       << "02" << true;
        // A contract of client 0002 naming 02 does not block client 0001's driver 02, so the check
        // matches the client as well as the code.
        QTest::newRow("other client's record") << "0002"
                                               << "02"
                                               << "02" << false;
        // A contract of the same client that names another driver, 05, does not block the delete.
        QTest::newRow("not named") << "0001"
                                   << "05"
                                   << "" << false;
    }
    void listDeleteGuard()
    {
        QFETCH(QString, rentalClient);
        QFETCH(QString, d1);
        QFETCH(QString, d2);
        QFETCH(bool, blocked);
        m_db->exec(
            QStringLiteral(
                "INSERT INTO FCTR (NUMCTR, ETAT, CLIENT, DRIVER_1, DRIVER_2) VALUES ('0001', 'C', ?, ?, ?)"),
            {rentalClient, d1, d2});
        // Same code 02 under two clients, to check that a delete removes only the listed client's
        // row.
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("A"));
        addDriver(QStringLiteral("0002"), QStringLiteral("02"), QStringLiteral("B"));
        PromptRecorder prompts;
        TfrmListDriver list;
        list.ClientCode = QStringLiteral("0001");
        list.show();
        // Answered Yes beforehand, so in the unblocked rows the confirmation goes through and the
        // delete is carried out.
        prompts.answer(Prompt::Answer::Yes);
        child<QToolButton>(&list, "btnDelete")->click();
        if (blocked) {
            // A blocked delete shows only the message, without asking for confirmation, and both
            // driver rows remain.
            QCOMPARE(prompts.entries(), QStringList{"message: Ce chauffeur est déjà dans des contrats de "
                                                    "location !\nSuppression impossible."});
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 2);
        } else {
            QCOMPARE(prompts.entries(),
                     QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0001'")), 0);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0002'")), 1);
            // Once the only row of client 0001 is gone, delete is disabled again, as on an empty
            // list.
            QVERIFY(!child<QToolButton>(&list, "btnDelete")->isEnabled());
        }
    }

    void listDeleteAnsweredNo()
    {
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("A"));
        PromptRecorder prompts;
        TfrmListDriver list;
        list.ClientCode = QStringLiteral("0001");
        list.show();
        // Answering No to the confirmation leaves the driver stored.
        prompts.answer(Prompt::Answer::No);
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 1);
    }
};

QTEST_MAIN(TestDrivers)
#include "tst_masters_drivers.moc"
