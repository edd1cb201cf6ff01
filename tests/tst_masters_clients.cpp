/*
 * Drives the client entry screen, its driver buttons and the client list through their widgets
 * against a new test database for each test, then checks the FCLD, FDRIVER and FCTR rows and what
 * the screens show. init seeds two wilayas in FREF, which fill the wilaya combo. PromptRecorder
 * captures messages and confirmations and supplies the answers. setModalRunner swaps the modal run
 * of any screen a button opens for a lambda that fills and saves it, and cleanup clears it before
 * the database is dropped. Tests that read the table file beside the open list query, or that drop
 * rental columns, are marked LOCAL_FILES_ONLY.
 */
#include "entryscreen.h"
#include "masters/tfrmclient.h"
#include "masters/tfrmdriver.h"
#include "masters/tfrmlistclient.h"
#include "masters/tfrmref.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Each private slot is a QtTest case; a slot ending in _data feeds rows to its same-named partner.
class TestClients : public QObject
{
    Q_OBJECT
private:
    // Created in init and reset in cleanup, so each test sees only the two seeded wilayas plus
    // what it inserts.
    std::unique_ptr<TestDatabase> m_db;

    // ID_PIECE holds the document combo's index as text (index 2 is saved as "2"), so the default
    // "0" stands for the combo's first entry.
    void addClient(const QString &code, const QString &name, const QString &idPiece = QStringLiteral("0"))
    {
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, ID_PIECE) VALUES (?, ?, ?)"),
                   {code, name, idPiece});
    }
    // Drivers are keyed by client and code, so two clients can each have a driver 02, as
    // deleteGuardAndDrivers relies on.
    void addDriver(const QString &client, const QString &code, const QString &name)
    {
        m_db->exec(QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES (?, ?, ?)"),
                   {client, code, name});
    }
    // With withDrivers the rental is written in state 'C' and names DRIVER_1 and DRIVER_2.
    // Otherwise it is written in state 'R' without touching those columns, which also works after
    // removeDriverColumns has dropped them.
    void addRental(const QString &num, const QString &client, const QString &d1 = QString(),
                   const QString &d2 = QString(), bool withDrivers = false)
    {
        if (withDrivers)
            m_db->exec(
                QStringLiteral(
                    "INSERT INTO FCTR (NUMCTR, ETAT, CLIENT, DRIVER_1, DRIVER_2) VALUES (?, 'C', ?, ?, ?)"),
                {num, client, d1, d2});
        else
            m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ETAT, CLIENT) VALUES (?, 'R', ?)"),
                       {num, client});
    }
    // A table file from before the drivers were added to rental records.
    void removeDriverColumns()
    {
        m_db->exec(QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_1"));
        m_db->exec(QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_2"));
    }
    // Binds values to the query's placeholders and reads the single result as an int.
    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return m_db->scalar(sql, values).toInt();
    }

    // A client screen filled with valid values, ready for Valider.
    std::unique_ptr<TfrmClient> filledClientScreen(const QString &key = QString())
    {
        auto s = openEntryScreen<TfrmClient>(key);
        setFieldTexts(s.get(), {{"edNom", QStringLiteral("BENALI AHMED")},
                                {"edAdr", QStringLiteral("12 RUE DES PINS")},
                                {"edTel", QStringLiteral("021 55 66 77")}});
        // Index 0 picks the first wilaya and the first document type; on a new screen both combos
        // start at -1, meaning no choice.
        child<QComboBox>(s.get(), "cmbVille")->setCurrentIndex(0);
        child<QComboBox>(s.get(), "cmbPiece")->setCurrentIndex(0);
        setFieldTexts(s.get(), {{"edNumPiece", QStringLiteral("P123456")},
                                {"edDatePiece", QStringLiteral("15/03/2015")},
                                {"edAutorite", QStringLiteral("DAIRA DE BAB EL OUED")}});
        return s;
    }
    // fetchAll comes first so rows the model has not read yet are included; without it rowCount
    // could stop at the loaded part.
    static QStringList gridColumn(MasterGrid *grid, int column)
    {
        QStringList out;
        grid->listModel()->fetchAll();
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // ALGER (16) and ORAN (31) fill the wilaya combo in name order, ALGER at index 0 and ORAN
        // at index 1.
        m_db->exec(
            QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', '16', 'ALGER')"));
        m_db->exec(
            QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', '31', 'ORAN')"));
    }
    void cleanup()
    {
        // Cleared before the database goes so no test's runner reaches the next one.
        setModalRunner(nullptr);
        m_db.reset();
    }

    // Each row spoils one field of a valid screen and names the refusal message for that field.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("name blank") << "edNom"
                                    << "   "
                                    << "Le nom du Client est manquant !";
        QTest::newRow("no wilaya") << "cmbVille"
                                   << ""
                                   << "La wilaya est manquante !";
        QTest::newRow("no document") << "cmbPiece"
                                     << ""
                                     << "La type de piéce d'Identité est manquant !";
        QTest::newRow("number blank") << "edNumPiece"
                                      << "  "
                                      << "La N° de la piéce d'Identité est manquant !";
        // An empty date and a date that cannot exist (31 February) give the same message.
        QTest::newRow("date empty") << "edDatePiece"
                                    << ""
                                    << "La Date d'établissement de la piéce d'Identité est incorrecte !";
        QTest::newRow("date wrong") << "edDatePiece"
                                    << "31/02/2015"
                                    << "La Date d'établissement de la piéce d'Identité est incorrecte !";
        QTest::newRow("authority blank") << "edAutorite"
                                         << " "
                                         << "L'Autorité d'établieement de la piéce d'Identité est manquant !";
    }
    void validationOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        PromptRecorder prompts;
        auto s = filledClientScreen();
        // All six pairs are empty values, one per field the rows touch, in the rows' order; the
        // row's own field, value and message follow them.
        checkFirstRefusal(s.get(), prompts,
                          {{"edNom", ""},
                           {"cmbVille", ""},
                           {"cmbPiece", ""},
                           {"edNumPiece", ""},
                           {"edDatePiece", ""},
                           {"edAutorite", ""}},
                          field, value, message);
        // A refused save writes no row and gives the screen no key.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 0);
        QVERIFY(s->RecordKey.isEmpty());
    }

    void saveNewThenModifyKeepsCode()
    {
        addClient(QStringLiteral("0001"), QStringLiteral("EXISTANT"));
        PromptRecorder prompts;
        auto s = filledClientScreen();
        // Blanks around the name are trimmed on save; the apostrophe is kept as typed.
        setFieldText(s.get(), "edNom", QStringLiteral("  L'HADJ MOHAND  "));
        child<QComboBox>(s.get(), "cmbVille")->setCurrentIndex(1); // ORAN
        child<QComboBox>(s.get(), "cmbPiece")->setCurrentIndex(2);
        // Ticking the black-list box is stored as BLACKLIST 1.
        child<QCheckBox>(s.get(), "chkBlackList")->click();
        auto *btnOk = child<QPushButton>(s.get(), "btnOk");
        QVERIFY(btnOk->isEnabled());
        // A client save keeps the screen open. The new record gets 0002 after 0001, shows it in
        // edCode, and OK and Cancel are disabled until the next edit.
        btnOk->click();
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(s->RecordKey, QStringLiteral("0002"));
        QVERIFY(s->isVisible());
        QVERIFY(!btnOk->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnCancel")->isEnabled());
        QCOMPARE(child<QLineEdit>(s.get(), "edCode")->text(), QStringLiteral("0002"));
        const QSqlRecord q =
            storedRow(*m_db, QStringLiteral("SELECT NOM, ADR, TEL, WIL, ID_PIECE, NUM_PIECE, DATE_PIECE, "
                                            "AUTORITE_PIECE, BLACKLIST FROM FCLD WHERE CODE='0002'"));
        QCOMPARE(q.value(0).toString(), QStringLiteral("L'HADJ MOHAND"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("12 RUE DES PINS"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("021 55 66 77"));
        // WIL holds the chosen wilaya's code, 31 for ORAN, and ID_PIECE the document combo index.
        QCOMPARE(q.value(3).toString(), QStringLiteral("31"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("P123456"));
        // 15/03/2015 is stored as yyyy-MM-dd.
        QCOMPARE(q.value(6).toString(), QStringLiteral("2015-03-15"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("DAIRA DE BAB EL OUED"));
        QCOMPARE(q.value(8).toInt(), 1);
        // Read back into the screen.
        QCOMPARE(child<QComboBox>(s.get(), "cmbVille")->currentText(), QStringLiteral("ORAN"));
        QCOMPARE(child<QLabel>(s.get(), "shpBlackList")->property("fillColor").value<QColor>(),
                 QColor(Qt::red));

        // Editing the phone enables OK again; the second save updates 0002 in place, so there are
        // still two rows.
        setFieldText(s.get(), "edTel", QStringLiteral("0550"));
        btnOk->click();
        QCOMPARE(s->RecordKey, QStringLiteral("0002"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TEL FROM FCLD WHERE CODE='0002'")).toString(),
                 QStringLiteral("0550"));
    }

    void cancelDiscardsEditsAndUpdateLeavesOtherFields()
    {
        // MOB and LN are set here and never edited; checking them after the update shows that a
        // save leaves such columns alone.
        m_db->exec(QStringLiteral(
            "INSERT INTO FCLD (CODE, NOM, WIL, ID_PIECE, NUM_PIECE, DATE_PIECE, AUTORITE_PIECE, "
            "BLACKLIST, MOB, LN) VALUES ('0005', 'ANCIEN', '16', '1', 'X1', '2010-01-02', 'APC', 0, "
            "'0661', 'BLIDA')"));
        auto s = openEntryScreen<TfrmClient>(QStringLiteral("0005"));
        // The stored 2010-01-02 shows as 02/01/2010, ID_PIECE 1 selects combo index 1, and
        // BLACKLIST 0 gives a green marker.
        QCOMPARE(child<QLineEdit>(s.get(), "edDatePiece")->text(), QStringLiteral("02/01/2010"));
        QCOMPARE(child<QComboBox>(s.get(), "cmbPiece")->currentIndex(), 1);
        QCOMPARE(child<QLabel>(s.get(), "shpBlackList")->property("fillColor").value<QColor>(),
                 QColor(0, 255, 0));
        auto *edNom = child<QLineEdit>(s.get(), "edNom");
        edNom->setText(QStringLiteral("NOUVEAU"));
        // Escape brings back the stored name and keeps the screen open instead of closing it.
        QTest::keyClick(s.get(), Qt::Key_Escape);
        QVERIFY(s->isVisible());
        QCOMPARE(edNom->text(), QStringLiteral("ANCIEN"));
        edNom->setText(QStringLiteral("NOUVEAU"));
        clickValider(s.get());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FCLD WHERE CODE='0005'")).toString(),
                 QStringLiteral("NOUVEAU"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT MOB FROM FCLD WHERE CODE='0005'")).toString(),
                 QStringLiteral("0661"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT LN FROM FCLD WHERE CODE='0005'")).toString(),
                 QStringLiteral("BLIDA"));
    }

    void listSearchMovesCurrentRowOnly()
    {
        addClient(QStringLiteral("0001"), QStringLiteral("ZERROUK"));
        addClient(QStringLiteral("0002"), QStringLiteral("BENALI"));
        addClient(QStringLiteral("0003"), QStringLiteral("BELKACEM"));
        addClient(QStringLiteral("0004"), QStringLiteral("AMRANI"));
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        auto *rNom = child<QLineEdit>(&list, "rNom");
        // The list opens sorted by name, so 0004 is current.
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("AMRANI"));
        // Typed keys appear upper-case, and the search only moves the current row: all four rows
        // stay in the model.
        QTest::keyClicks(rNom, QStringLiteral("ben"));
        QCOMPARE(rNom->text(), QStringLiteral("BEN"));
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("BENALI"));
        QCOMPARE(grid->model()->rowCount(), 4);
        // Lower-case text set directly still matches. Among the names starting with "BE", 0003
        // comes first by name, so it becomes current.
        rNom->setText(QStringLiteral("be"));
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("BELKACEM"));
        // Nothing starts with it (it only occurs inside a name): the row stays.
        rNom->setText(QStringLiteral("KACEM"));
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("BELKACEM"));
        // Blank search text sends the current row back to the first row.
        rNom->setText(QStringLiteral("  "));
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("AMRANI"));
        // After sorting by code, the search follows that order.
        grid->titleClick(0);
        QCOMPARE(grid->currentText("NOM"), QStringLiteral("ZERROUK"));
        rNom->setText(QStringLiteral("B"));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("0002"));
    }

    void searchReachesRowsNotYetLoaded()
    {
        QSqlDatabase db = m_db->db();
        db.transaction();
        // 1500 clients in one transaction: codes 0001 to 1500 padded to four digits, names "NOM
        // 00001" to "NOM 01500" padded to five.
        for (int i = 1; i <= 1500; ++i)
            addClient(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("NOM %1").arg(i, 5, 10, QLatin1Char('0')));
        db.commit();
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        // QPSQL reads a result whole: only the files leave rows to load.
        if (!TestServer::enabled())
            QVERIFY(grid->model()->rowCount() < 1500);
        // The search reaches a row past the loaded part: "NOM 01499" is at zero-based row 1498,
        // and exactly one row is selected.
        setFieldText(&list, "rNom", QStringLiteral("nom 01499"));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("1499"));
        QCOMPARE(grid->currentRow(), 1498);
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        setFieldText(&list, "rNom", QStringLiteral("NOM 00300"));
        QCOMPARE(grid->currentRow(), 299);
        // ReloadList with a code makes that client current: 1400 is at row 1399.
        list.ReloadList(QStringLiteral("1400"));
        QCOMPARE(grid->currentRow(), 1399);
    }

    // Rows far down the list, read by their keys, show their own client in every column,
    // in the list's order (French, accents and case ignored, code breaking ties) and after
    // a title click, across the reads' page boundaries; Enter's record is the row's.
    void farRowsShowTheirOwnClient()
    {
        QSqlDatabase db = m_db->db();
        db.transaction();
        const QStringList stems{QStringLiteral("BÉCHAR"), QStringLiteral("bechar"), QStringLiteral("AÏN"),
                                QStringLiteral("ZERROUK"), QStringLiteral("Œuvre")};
        // Codes are i×389 mod 9000. 389 is prime and does not divide 9000, so i from 1 to 700
        // gives 700 distinct nonzero codes, for example i=1 gives 0389. Names take a stem by i mod
        // 5 plus i mod 37, and ID_PIECE holds i so each row can be told apart.
        for (int i = 1; i <= 700; ++i)
            addClient(QStringLiteral("%1").arg((i * 389) % 9000, 4, 10, QLatin1Char('0')),
                      stems.at(i % stems.size()) + QStringLiteral(" %1").arg(i % 37), QString::number(i));
        db.commit();
        // Builds the expected rows straight from the database with a given ORDER BY, each as
        // CODE|NOM|ID_PIECE.
        const auto ordered = [&](const QString &order) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT CODE, NOM, ID_PIECE FROM FCLD ORDER BY ") + order);
            QStringList rows;
            while (q.next())
                rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                            q.value(2).toString();
            return rows;
        };
        // Reads every grid row after fetchAll, in the same CODE|NOM|ID_PIECE form. ID_PIECE is
        // read by name through the list model, and prepending while going from the last row back
        // keeps grid order.
        const auto shown = [](MasterGrid *grid) {
            QStringList rows;
            grid->listModel()->fetchAll();
            for (int r = grid->model()->rowCount() - 1; r >= 0; --r)
                rows.prepend(grid->model()->index(r, 0).data().toString() + QLatin1Char('|') +
                             grid->model()->index(r, 1).data().toString() + QLatin1Char('|') +
                             grid->listModel()->value(r, QStringLiteral("ID_PIECE")).toString());
            return rows;
        };
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        const QStringList byName = ordered(QStringLiteral("NOM COLLATE FRENCH, CODE"));
        QCOMPARE(byName.size(), 700);
        // left(10) equals the nine-character search text only when the name is exactly that stem
        // with 3, which sorts before those ending in 30 to 36. The previous row must not start
        // with it, so the search lands on the first match.
        setFieldText(&list, "rNom", QStringLiteral("zerrouk 3"));
        const int found = grid->currentRow();
        QVERIFY(found > 500);
        QCOMPARE(byName.at(found).section(QLatin1Char('|'), 1, 1).left(10), QStringLiteral("ZERROUK 3"));
        QVERIFY(
            !byName.at(found - 1).section(QLatin1Char('|'), 1, 1).startsWith(QStringLiteral("ZERROUK 3")));
        QCOMPARE(grid->currentText("CODE"), byName.at(found).section(QLatin1Char('|'), 0, 0));
        QCOMPARE(shown(grid), byName);
        grid->titleClick(0);
        // After the title click on column 0, the grid must match plain CODE order.
        QCOMPARE(shown(grid), ordered(QStringLiteral("CODE")));
    }

    // The list's query is still open on rows not yet loaded while the entry screen saves
    // and while a client is deleted: the writes must reach the table file at once.
    void writesReachTheFileWhileTheListIsPartlyLoaded()
    {
        LOCAL_FILES_ONLY("reads the client table file beside the list's open query");
        QSqlDatabase db = m_db->db();
        db.transaction();
        for (int i = 1; i <= 1000; ++i)
            addClient(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("NOM %1").arg(i, 5, 10, QLatin1Char('0')));
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("CHAUFFEUR"));
        db.commit();
        // Counts through a separate connection named "direct" on FCLD.DB, so only what has reached
        // the file is seen. The query is scoped so it is gone before close, and the handle is
        // dropped before removeDatabase. The count is -1 if the query fails.
        auto fileCount = [this](const QString &sql) {
            QSqlDatabase direct =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
            direct.setDatabaseName(m_db->context().dataDir() + QStringLiteral("FCLD.DB"));
            direct.open();
            int n = -1;
            {
                QSqlQuery q(direct);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toInt();
            }
            direct.close();
            direct = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("direct"));
            return n;
        };
        PromptRecorder prompts;
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        // Rows remain unread, so the list's query is still open during the delete.
        QVERIFY(grid->listModel()->canFetchMore());
        prompts.answer(Prompt::Answer::Yes);
        // With Yes answered, the current first client, 0001, is deleted. The file count of 999
        // shows the delete reached the file, and FDRIVER empties because its only driver belonged
        // to 0001.
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(fileCount(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 999);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 0);

        int seenWhileOpen = -1;
        // Saves a new client, counts it in the file while the dialog is still shown, then rejects
        // the dialog.
        setModalRunner([&](QDialog *d) {
            d->show();
            setFieldText(d, "edNom", QStringLiteral("NOUVEAU"));
            child<QComboBox>(d, "cmbVille")->setCurrentIndex(0);
            child<QComboBox>(d, "cmbPiece")->setCurrentIndex(0);
            setFieldText(d, "edNumPiece", QStringLiteral("1"));
            setFieldText(d, "edDatePiece", QStringLiteral("01/01/2020"));
            setFieldText(d, "edAutorite", QStringLiteral("APC"));
            clickValider(d);
            seenWhileOpen = fileCount(QStringLiteral("SELECT COUNT(*) FROM FCLD WHERE NOM='NOUVEAU'"));
            d->reject();
            return int(QDialog::Rejected);
        });
        QVERIFY(grid->listModel()->canFetchMore());
        child<QToolButton>(&list, "btnAdd")->click();
        QCOMPARE(seenWhileOpen, 1);
        QCOMPARE(fileCount(QStringLiteral("SELECT COUNT(*) FROM FCLD WHERE NOM='NOUVEAU'")), 1);
        // The only prompt is the delete confirmation; the save raised none.
        QCOMPARE(prompts.entries().size(), 1);
    }

    void sortIsKeptAcrossAddModifyDelete()
    {
        addClient(QStringLiteral("0001"), QStringLiteral("ZERROUK"));
        addClient(QStringLiteral("0002"), QStringLiteral("AMRANI"));
        PromptRecorder prompts;
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        // The default order is by name, so 0002 comes before 0001; titleClick(0) switches to code
        // order.
        QCOMPARE(gridColumn(grid, 0), (QStringList{"0002", "0001"}));
        grid->titleClick(0);
        QCOMPARE(gridColumn(grid, 0), (QStringList{"0001", "0002"}));

        setModalRunner([this](QDialog *d) {
            d->show();
            auto *s = qobject_cast<TfrmClient *>(d);
            setFieldText(s, "edNom", QStringLiteral("BBB"));
            child<QComboBox>(s, "cmbVille")->setCurrentIndex(0);
            child<QComboBox>(s, "cmbPiece")->setCurrentIndex(1);
            setFieldText(s, "edNumPiece", QStringLiteral("N"));
            setFieldText(s, "edDatePiece", QStringLiteral("1/2/2020"));
            setFieldText(s, "edAutorite", QStringLiteral("APC"));
            clickValider(s);
            d->reject();
            return int(QDialog::Rejected);
        });
        // The new client gets 0003, code order is kept, and the new row becomes current with the
        // count at 3.
        child<QToolButton>(&list, "btnAdd")->click();
        QCOMPARE(gridColumn(grid, 0), (QStringList{"0001", "0002", "0003"}));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("0003"));
        QCOMPARE(child<QStatusBar>(&list, "stBar")->currentMessage(), QStringLiteral("3 Client(s)"));

        // Rejecting the modify screen at once keeps both the code order and the current row on
        // 0002.
        setModalRunner([](QDialog *d) {
            d->show();
            return int(QDialog::Rejected);
        });
        grid->goToRow(1);
        child<QToolButton>(&list, "btnModif")->click();
        QCOMPARE(gridColumn(grid, 0), (QStringList{"0001", "0002", "0003"}));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("0002"));

        // Deleting 0002 keeps code order and leaves row 0, client 0001, current.
        prompts.answer(Prompt::Answer::Yes);
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(gridColumn(grid, 0), (QStringList{"0001", "0003"}));
        QCOMPARE(grid->currentRow(), 0);
    }

    void pickMode_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("closed") << false;
    }
    void pickMode()
    {
        QFETCH(bool, ok);
        addClient(QStringLiteral("0001"), QStringLiteral("ZERROUK"), QStringLiteral("1"));
        addClient(QStringLiteral("0002"), QStringLiteral("AMRANI"), QStringLiteral("0"));
        TfrmListClient list;
        list.PickMode = true;
        list.PickedCode = QStringLiteral("0001"); // not used to position
        list.show();
        auto *btnOk = child<QToolButton>(&list, "btnOk");
        // OK is visible only in pick mode; the browse list in pickOnEmptyListAndBrowseMode hides
        // it.
        QVERIFY(btnOk->isVisible());
        auto *grid = child<MasterGrid>(&list, "grdClient");
        // The first client by name, 0002, is current on open; row 1 is then 0001.
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("0002"));
        grid->goToRow(1);
        if (ok)
            btnOk->click();
        else
            child<QToolButton>(&list, "btnClose")->click();
        QCOMPARE(list.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(list.PickedCode, ok ? QStringLiteral("0001") : QString());
        QCOMPARE(list.PickedName, ok ? QStringLiteral("ZERROUK") : QString());
        QCOMPARE(list.PickedIdPiece, ok ? QStringLiteral("1") : QString());
    }

    void pickOnEmptyListAndBrowseMode()
    {
        TfrmListClient list;
        list.PickMode = true;
        list.show();
        // On an empty list Delete and Modify are disabled and the status bar shows no count.
        QVERIFY(!child<QToolButton>(&list, "btnDelete")->isEnabled());
        QVERIFY(!child<QToolButton>(&list, "btnModif")->isEnabled());
        QVERIFY(child<QStatusBar>(&list, "stBar")->currentMessage().isEmpty());
        // OK still accepts on an empty list but picks nothing.
        child<QToolButton>(&list, "btnOk")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QVERIFY(list.PickedCode.isEmpty() && list.PickedName.isEmpty() && list.PickedIdPiece.isEmpty());

        TfrmListClient browse;
        browse.show();
        QVERIFY(!child<QToolButton>(&browse, "btnOk")->isVisible());
    }

    void deleteGuardAndDrivers()
    {
        addClient(QStringLiteral("0001"), QStringLiteral("AVEC CONTRAT"));
        addClient(QStringLiteral("0002"), QStringLiteral("SANS CONTRAT"));
        addRental(QStringLiteral("0001"), QStringLiteral("0001"));
        addDriver(QStringLiteral("0002"), QStringLiteral("02"), QStringLiteral("CHAUFFEUR"));
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("AUTRE"));
        PromptRecorder prompts;
        TfrmListClient list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdClient");
        auto *btnDelete = child<QToolButton>(&list, "btnDelete");
        // By name, 0001 sorts first and is current; its rental blocks deletion.
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("0001"));
        // The pop-up entry acts like the button.
        auto *mnDelete = list.findChild<QAction *>(QStringLiteral("mnDelete"));
        QVERIFY(mnDelete->isEnabled());
        mnDelete->trigger();
        QCOMPARE(
            prompts.entries(),
            QStringList{"message: Ce client a déjà des contrats de location !\nSuppression impossible."});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);

        prompts.clear();
        grid->goToRow(1);
        // Answering No to the confirmation deletes nothing.
        prompts.answer(Prompt::Answer::No);
        btnDelete->click();
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 2);

        grid->goToRow(1);
        prompts.answer(Prompt::Answer::Yes);
        btnDelete->click();
        // The confirmed delete removes 0002.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD WHERE CODE='0002'")), 0);
        // Its drivers go with it; another client's driver of the same code stays.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0002'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0001'")), 1);
    }

    void newClientHasNoDriverButtons()
    {
        // A new client has no code yet, so all three driver buttons are disabled, OK is off before
        // any edit, and both combos show no choice.
        auto s = openEntryScreen<TfrmClient>();
        QVERIFY(!child<QPushButton>(s.get(), "btnAddDrv")->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnModifDrv")->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnDelDrv")->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnOk")->isEnabled());
        QCOMPARE(child<QComboBox>(s.get(), "cmbVille")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(s.get(), "cmbPiece")->currentIndex(), -1);
    }

    // The piece column is the document combo index. Only index 0 hands the client's own document,
    // address, phone and wilaya to the driver screen and enables its import button.
    void driverButtonsFollowTheCountAndImportValues_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("import");
        QTest::newRow("P.C") << 0 << true;
        QTest::newRow("C.N.I") << 1 << false;
        QTest::newRow("PASSEPORT") << 2 << false;
    }
    void driverButtonsFollowTheCountAndImportValues()
    {
        QFETCH(int, piece);
        QFETCH(bool, import);
        // ID_PIECE takes the row's index as text.
        m_db->exec(
            QStringLiteral("INSERT INTO FCLD (CODE, NOM, ADR, TEL, WIL, ID_PIECE, NUM_PIECE, DATE_PIECE, "
                           "AUTORITE_PIECE) VALUES ('0003', 'KACI', 'CITE 5', '0770', '31', ?, 'PC77', "
                           "'2012-05-06', 'DAIRA')"),
            {QString::number(piece)});
        auto s = openEntryScreen<TfrmClient>(QStringLiteral("0003"));
        auto *btnAddDrv = child<QPushButton>(s.get(), "btnAddDrv");
        // With no drivers, Add is enabled and Modify disabled.
        QVERIFY(btnAddDrv->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnModifDrv")->isEnabled());

        QStringList handed;
        bool importEnabled = true;
        // Captures the Client fields set on the driver screen before it is shown, and the import
        // button's state after show, then saves a valid driver.
        setModalRunner([&](QDialog *d) {
            auto *drv = qobject_cast<TfrmDriver *>(d);
            handed = {drv->ClientName,     drv->ClientCode, drv->ClientNumPiece, drv->ClientDatePiece,
                      drv->ClientAutorite, drv->ClientAdr,  drv->ClientTel,      drv->ClientWilaya};
            d->show();
            importEnabled = child<QPushButton>(d, "btnInfosClient")->isEnabled();
            setFieldText(d, "edNom", QStringLiteral("DRIVER ") + QString::number(handed.size()));
            setFieldText(d, "edDN", QStringLiteral("01/01/1980"));
            setFieldText(d, "edNumPiece", QStringLiteral("P1"));
            setFieldText(d, "edDatePiece", QStringLiteral("01/01/2000"));
            setFieldText(d, "edAutorite", QStringLiteral("DAIRA"));
            clickValider(d);
            return d->result();
        });
        btnAddDrv->click();
        // The date is handed as dd/MM/yyyy and the wilaya as its name, ORAN for code 31.
        if (import)
            QCOMPARE(handed,
                     (QStringList{"KACI", "0003", "PC77", "06/05/2012", "DAIRA", "CITE 5", "0770", "ORAN"}));
        else
            QCOMPARE(handed, (QStringList{"KACI", "0003", "", "", "", "", "", ""}));
        QCOMPARE(importEnabled, import);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0003'")), 1);
        // With one driver, Add stays enabled and Modify is enabled.
        QVERIFY(btnAddDrv->isEnabled());
        QVERIFY(child<QPushButton>(s.get(), "btnModifDrv")->isEnabled());
        btnAddDrv->click();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT='0003'")), 2);
        // With two drivers Add is disabled, while Delete is enabled.
        QVERIFY(!btnAddDrv->isEnabled());
        QVERIFY(child<QPushButton>(s.get(), "btnDelDrv")->isEnabled());
    }

    // Driver 02 of client 0001 is blocked from deletion only by a rental of that same client that
    // names 02 as first or second driver. A rental table without the driver columns blocks
    // nothing.
    void driverDeleteGuardOnClientScreen_data()
    {
        QTest::addColumn<bool>("upgraded");
        QTest::addColumn<QString>("rentalClient");
        QTest::addColumn<QString>("d1");
        QTest::addColumn<QString>("d2");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("first driver of own rental") << true << "0001"
                                                    << "02"
                                                    << "" << true;
        QTest::newRow("second driver of own rental") << true << "0001"
                                                     << ""
                                                     << "02" << true;
        QTest::newRow("same code, other client") << true << "0009"
                                                 << "02"
                                                 << "02" << false;
        QTest::newRow("other driver named") << true << "0001"
                                            << "03"
                                            << "" << false;
        QTest::newRow("record without driver fields") << false << "0001"
                                                      << ""
                                                      << "" << false;
    }
    void driverDeleteGuardOnClientScreen()
    {
        QFETCH(bool, upgraded);
        QFETCH(QString, rentalClient);
        QFETCH(QString, d1);
        QFETCH(QString, d2);
        QFETCH(bool, blocked);
        addClient(QStringLiteral("0001"), QStringLiteral("CLIENT"));
        addDriver(QStringLiteral("0001"), QStringLiteral("02"), QStringLiteral("A"));
        addDriver(QStringLiteral("0001"), QStringLiteral("03"), QStringLiteral("B"));
        if (upgraded) {
            // addRental uses 0001 as the rental number; the client comes from the row.
            addRental(QStringLiteral("0001"), rentalClient, d1, d2, true);
        } else {
            LOCAL_FILES_ONLY("an older rental file without the driver columns");
            removeDriverColumns();
            addRental(QStringLiteral("0001"), rentalClient);
        }
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        auto s = openEntryScreen<TfrmClient>(QStringLiteral("0001"));
        // Two drivers disable Add; driver 02 is current.
        QVERIFY(!child<QPushButton>(s.get(), "btnAddDrv")->isEnabled());
        auto *grid = child<MasterGrid>(s.get(), "grdDriver");
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("02"));
        child<QPushButton>(s.get(), "btnDelDrv")->click();
        if (blocked) {
            // A blocking rental shows only the message, and both drivers remain.
            QCOMPARE(prompts.entries(), QStringList{"message: Ce chauffeur est déjà dans des contrats de "
                                                    "location !\nSuppression impossible."});
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER")), 2);
        } else {
            QCOMPARE(prompts.entries(),
                     QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CODE='02'")), 0);
            // Buttons set again from the new count: one driver left.
            QVERIFY(child<QPushButton>(s.get(), "btnAddDrv")->isEnabled());
        }
    }

    void wilayaButtonRereadsTheList()
    {
        auto s = openEntryScreen<TfrmClient>();
        auto *cmbVille = child<QComboBox>(s.get(), "cmbVille");
        QCOMPARE(cmbVille->count(), 2);
        QString caption;
        // Adds BLIDA through the reference screen that btnWil opens, recording its caption, then
        // rejects it.
        setModalRunner([&](QDialog *d) {
            d->show();
            caption = d->windowTitle();
            child<QToolButton>(d, "btnAdd")->click();
            setFieldText(d, "edDesig", QStringLiteral("BLIDA"));
            clickValider(d);
            d->reject();
            return int(QDialog::Rejected);
        });
        child<QPushButton>(s.get(), "btnWil")->click();
        QCOMPARE(caption, QStringLiteral("Saisie des Wilayates"));
        // After that screen returns, the combo holds three wilayas: BLIDA sits between ALGER and
        // ORAN by name and carries code 01.
        QCOMPARE(cmbVille->count(), 3);
        QCOMPARE(cmbVille->itemText(0), QStringLiteral("ALGER"));
        QCOMPARE(cmbVille->itemText(1), QStringLiteral("BLIDA"));
        QCOMPARE(cmbVille->itemData(1).toString(), QStringLiteral("01"));
    }
};

QTEST_MAIN(TestClients)
#include "tst_masters_clients.moc"
