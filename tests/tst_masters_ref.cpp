/*
 * Exercises the reference-list screen TfrmRef on the FREF table, where a list is the set of rows
 * sharing one ID_REF and codes are zero-padded numbers of a fixed width. It also tests
 * FirstFreeCode, which chooses the next code to hand out. openScreen sets the screen up for a
 * two-digit WILAYA list before showing it. Tests then add, rename and delete entries through the
 * buttons, the entry panel and the keyboard, and read FREF back through codes(). Along the way
 * they check the status-bar count, the mode label, which buttons are enabled while the panel is
 * open, the grid's sort order and shading, and the main window's command table.
 */
#include "app/tfrmmaincommands.h"
#include "masters/tfrmref.h"
#include "promptrecorder.h"
#include "records/codes.h"
#include "testdirs.h"
#include "widgets/widgetlistgrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestRef : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

    // Writes a row under ID_REF WILAYA directly, bypassing the screen and its code allocation.
    void addWilaya(const QString &code, const QString &label)
    {
        m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES (?, ?, ?)"),
                   {QStringLiteral("WILAYA"), code, label});
    }
    // Returns only the WILAYA list's codes, in code order, so tests can compare whole lists at
    // once.
    QStringList codes() const
    {
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT CODE FROM FREF WHERE ID_REF='WILAYA' ORDER BY CODE"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // All four fields are set before show(), so the screen opens already configured for this list.
    // CodeWidth 2 gives codes such as 01 and 10.
    std::unique_ptr<TfrmRef> openScreen()
    {
        auto screen = std::make_unique<TfrmRef>();
        screen->ListTable = QStringLiteral("FREF");
        screen->ListId = QStringLiteral("WILAYA");
        screen->ListCaption = QStringLiteral("Saisie des Wilayates");
        screen->CodeWidth = 2;
        screen->show();
        return screen;
    }
    // Reads a cell's display text; in this grid column 1 is CODE.
    static QString gridText(TfrmRef *s, int row, int col)
    {
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        return grid->model()->index(row, col).data().toString();
    }
    // Adds through the screen: opens the panel, sets the label and confirms, with no checks of its
    // own.
    static void addEntry(TfrmRef *s, const QString &label)
    {
        s->findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
        s->findChild<QLineEdit *>(QStringLiteral("edDesig"))->setText(label);
        s->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    }

private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void firstFreeCodeFillsGapsLowestFirst_data()
    {
        // The codes already in the WILAYA list, and the code FirstFreeCode must return for them.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // Numbering starts at 01. The lowest missing code wins over the one after the highest, as
        // the "gap" and "first free" rows show.
        QTest::newRow("empty list") << QStringList() << "01";
        QTest::newRow("gap") << QStringList{"01", "02", "04"} << "03";
        QTest::newRow("no gap") << QStringList{"01", "02", "03"} << "04";
        QTest::newRow("first free") << QStringList{"02", "03"} << "01";
        // With 01 to 09 taken the answer is 10, still padded to two digits.
        QTest::newRow("carry") << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09"} << "10";
    }
    void firstFreeCodeFillsGapsLowestFirst()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString &c : existing)
            addWilaya(c, QStringLiteral("W") + c);
        // Another list's codes do not count.
        m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('AUTRE', ?, 'X')"),
                   {expected});
        PromptRecorder prompts;
        // The arguments are the table, the list id and the code width. A free code is found
        // without showing any message.
        QCOMPARE(FirstFreeCode(m_db->db(), QStringLiteral("FREF"), QStringLiteral("WILAYA"), 2), expected);
        QVERIFY(prompts.entries().isEmpty());
    }

    // When every two-digit code is taken, FirstFreeCode returns an empty string and shows an
    // error.
    void firstFreeCodeStopsOnFullCodeSpace()
    {
        // Inserts 00 to 99, all hundred values a two-digit code can take.
        for (int i = 0; i < 100; ++i)
            addWilaya(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("W"));
        PromptRecorder prompts;
        QCOMPARE(FirstFreeCode(m_db->db(), QStringLiteral("FREF"), QStringLiteral("WILAYA"), 2), QString());
        QCOMPARE(prompts.entries(), QStringList{"error: Plus aucun code libre dans cette liste !"});
    }

    void insertFillsGapsAndStoresCapitals()
    {
        addWilaya(QStringLiteral("01"), QStringLiteral("ADRAR"));
        addWilaya(QStringLiteral("02"), QStringLiteral("CHLEF"));
        addWilaya(QStringLiteral("04"), QStringLiteral("OUM EL BOUAGHI"));
        PromptRecorder prompts;
        auto s = openScreen();
        QCOMPARE(s->windowTitle(), QStringLiteral("Saisie des Wilayates"));
        // The status bar shows the list's row count and is refreshed after each save: 3 here, 5
        // after two additions.
        QCOMPARE(s->findChild<QStatusBar *>(QStringLiteral("stBar"))->currentMessage(),
                 QStringLiteral(" Nbre Enregistrements : 3"));

        auto *btnAdd = s->findChild<QToolButton *>(QStringLiteral("btnAdd"));
        btnAdd->click();
        // Opening the panel for a new entry shows INSERTION and disables add and delete while the
        // panel is open.
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("lMode"))->text(), QStringLiteral("INSERTION"));
        QVERIFY(!btnAdd->isEnabled());
        QVERIFY(!s->findChild<QToolButton *>(QStringLiteral("btnDelete"))->isEnabled());
        auto *edDesig = s->findChild<QLineEdit *>(QStringLiteral("edDesig"));
        // Surrounding spaces are dropped and the label is stored in capitals, so "  laghouat "
        // becomes LAGHOUAT under the gap code 03.
        QTest::keyClicks(edDesig, QStringLiteral("  laghouat "));
        s->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT LIBELLE FROM FREF WHERE CODE='03'")).toString(),
                 QStringLiteral("LAGHOUAT"));
        // A successful save closes the panel, re-enables add and makes the saved row current.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("pnlSaisie"))->isVisible());
        QVERIFY(btnAdd->isEnabled());
        // The saved entry is current.
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        QCOMPARE(grid->currentText(QStringLiteral("CODE")), QStringLiteral("03"));

        // With 03 now filled, the next entry goes after the highest code, 05.
        addEntry(s.get(), QStringLiteral("BATNA"));
        QCOMPARE(codes(), (QStringList{"01", "02", "03", "04", "05"}));
        QCOMPARE(s->findChild<QStatusBar *>(QStringLiteral("stBar"))->currentMessage(),
                 QStringLiteral(" Nbre Enregistrements : 5"));
        // The whole sequence raised no message.
        QVERIFY(prompts.entries().isEmpty());
    }

    void emptyListGetsFirstCodeAndButtonsFollow()
    {
        auto s = openScreen();
        // Delete and modify stay disabled while the list is empty and become enabled once it has a
        // row.
        QVERIFY(!s->findChild<QToolButton *>(QStringLiteral("btnDelete"))->isEnabled());
        QVERIFY(!s->findChild<QToolButton *>(QStringLiteral("btnModif"))->isEnabled());
        addEntry(s.get(), QStringLiteral("ADRAR"));
        QCOMPARE(codes(), QStringList{"01"});
        QVERIFY(s->findChild<QToolButton *>(QStringLiteral("btnDelete"))->isEnabled());
        QVERIFY(s->findChild<QToolButton *>(QStringLiteral("btnModif"))->isEnabled());
    }

    void missingLabelKeepsPanelOpen()
    {
        PromptRecorder prompts;
        auto s = openScreen();
        s->findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
        // Spaces only count as a missing label.
        s->findChild<QLineEdit *>(QStringLiteral("edDesig"))->setText(QStringLiteral("   "));
        s->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        // The error is shown, the panel stays open, focus returns to the label and nothing is
        // written.
        QCOMPARE(prompts.entries(), QStringList{"error: Le libellé est manquant !"});
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("pnlSaisie"))->isVisible());
        QCOMPARE(s->focusWidget(), s->findChild<QLineEdit *>(QStringLiteral("edDesig")));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FREF")).toInt(), 0);
    }

    void modifyKeepsCode()
    {
        // Inserted out of code order. The grid lists by label, so row 1 is BISKRA with code 07.
        addWilaya(QStringLiteral("07"), QStringLiteral("BISKRA"));
        addWilaya(QStringLiteral("01"), QStringLiteral("ADRAR"));
        auto s = openScreen();
        // Ordered by label: ADRAR first, BISKRA second.
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        grid->goToRow(1);
        s->findChild<QToolButton *>(QStringLiteral("btnModif"))->click();
        // The panel shows MODIFICATION with the row's code and label. Saving rewrites the label
        // under 07 and hands out no new code.
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("lMode"))->text(), QStringLiteral("MODIFICATION"));
        QCOMPARE(s->findChild<QLineEdit *>(QStringLiteral("edCode"))->text(), QStringLiteral("07"));
        auto *edDesig = s->findChild<QLineEdit *>(QStringLiteral("edDesig"));
        QCOMPARE(edDesig->text(), QStringLiteral("BISKRA"));
        edDesig->setText(QStringLiteral("BISKRA-VILLE"));
        s->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(codes(), (QStringList{"01", "07"}));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT LIBELLE FROM FREF WHERE CODE='07'")).toString(),
                 QStringLiteral("BISKRA-VILLE"));
    }

    void sortByCodeIsKeptAfterAdd()
    {
        addWilaya(QStringLiteral("01"), QStringLiteral("ZZZ"));
        addWilaya(QStringLiteral("02"), QStringLiteral("AAA"));
        auto s = openScreen();
        // Sorted by label, AAA (code 02) comes first; clicking the CODE title re-sorts by code.
        QCOMPARE(gridText(s.get(), 0, 1), QStringLiteral("02"));
        s->grdMoneyTitleClick(1); // the CODE column
        QCOMPARE(gridText(s.get(), 0, 1), QStringLiteral("01"));
        // MMM gets 03 and the grid stays in code order after the save, where label order would
        // have put it second.
        addEntry(s.get(), QStringLiteral("MMM"));
        QCOMPARE(gridText(s.get(), 0, 1), QStringLiteral("01"));
        QCOMPARE(gridText(s.get(), 1, 1), QStringLiteral("02"));
        QCOMPARE(gridText(s.get(), 2, 1), QStringLiteral("03"));
    }

    void deleteAsksAndGoesToFirstRow()
    {
        addWilaya(QStringLiteral("01"), QStringLiteral("ADRAR"));
        addWilaya(QStringLiteral("02"), QStringLiteral("CHLEF"));
        addWilaya(QStringLiteral("03"), QStringLiteral("LAGHOUAT"));
        PromptRecorder prompts;
        auto s = openScreen();
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        // Rows sort by label, so row 2 is LAGHOUAT with code 03.
        grid->goToRow(2);
        // No keeps all three rows; the Yes that follows deletes 03.
        prompts.answer(Prompt::Answer::No);
        s->findChild<QToolButton *>(QStringLiteral("btnDelete"))->click();
        QCOMPARE(codes().size(), 3);
        prompts.answer(Prompt::Answer::Yes);
        s->findChild<QToolButton *>(QStringLiteral("btnDelete"))->click();
        QCOMPARE(codes(), (QStringList{"01", "02"}));
        QCOMPARE(prompts.entries(),
                 (QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?",
                              "confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"}));
        // After a delete, the current row goes back to the first.
        QCOMPARE(grid->currentRow(), 0);
        // The freed code is given again.
        addEntry(s.get(), QStringLiteral("OUARGLA"));
        QCOMPARE(codes(), (QStringList{"01", "02", "03"}));
    }

    void labelWithQuoteIsStoredAsTyped()
    {
        auto s = openScreen();
        // The apostrophe reaches the table unchanged.
        addEntry(s.get(), QStringLiteral("L'ARBA"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT LIBELLE FROM FREF WHERE CODE='01'")).toString(),
                 QStringLiteral("L'ARBA"));
    }

    void escapeCancelsPanelThenCloses()
    {
        auto s = openScreen();
        s->findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
        // The first Escape closes the open panel and leaves the screen up. The second, with no
        // panel open, closes the screen.
        QTest::keyClick(s.get(), Qt::Key_Escape);
        QVERIFY(s->isVisible());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("pnlSaisie"))->isVisible());
        QTest::keyClick(s.get(), Qt::Key_Escape);
        QVERIFY(!s->isVisible());
    }

    // A wilaya added, renamed and deleted without the mouse.
    void keyboardOnly()
    {
        addWilaya(QStringLiteral("01"), QStringLiteral("ADRAR"));
        PromptRecorder prompts;
        auto s = openScreen();
        // Key events reach the focus widget only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        auto *desig = s->findChild<QLineEdit *>(QStringLiteral("edDesig"));
        grid->setFocus();
        // Insert on the grid opens the panel for a new entry with focus on the label. Ctrl+S there
        // saves the entry, which takes code 02 next to 01.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(desig));
        QTest::keyClicks(desig, QStringLiteral("chlef"));
        QTest::keyClick(desig, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(codes(), (QStringList{"01", "02"}));
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("pnlSaisie"))->isVisible());

        grid->setFocus();
        // locateKey makes the row with that code current, and Enter then opens it for modification
        // with its label loaded.
        grid->locateKey(QStringLiteral("02"));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(desig->text(), QStringLiteral("CHLEF"));
        desig->setText(QStringLiteral("CHLEF W"));
        QTest::keyClick(desig, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT LIBELLE FROM FREF WHERE CODE='02'")).toString(),
                 QStringLiteral("CHLEF W"));

        grid->setFocus();
        grid->locateKey(QStringLiteral("01"));
        prompts.answer(Prompt::Answer::Yes);
        // Delete on the grid asks the same question as the button and, answered Yes, removes 01.
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(codes(), QStringList{"02"});
        // Ctrl+S with the panel closed saves nothing.
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(codes(), QStringList{"02"});
    }

    void mainWindowCommandsRegistered()
    {
        // Looks up each handler name in the main window's command table; each name must map to
        // something that tests true.
        for (const char *handler : {"mnClientClick", "mnCarsClick", "mnDepenseClick", "Wilayas1Click"})
            QVERIFY2(bool(MainCommands::screenCommand(QLatin1String(handler))), handler);
    }

    void evenRowsShaded()
    {
        addWilaya(QStringLiteral("01"), QStringLiteral("A"));
        addWilaya(QStringLiteral("02"), QStringLiteral("B"));
        auto s = openScreen();
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        // Row 0 has no background and row 1 a grey one, so the shading falls on the second row.
        QVERIFY(!grid->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(grid->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(234, 234, 234));
        // The grid's palette carries fixed selection colours, with white text on the highlighted
        // row.
        QCOMPARE(grid->palette().color(QPalette::Highlight), QColor(0, 0, 128));
        QCOMPARE(grid->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    }
};

// Generates a main that runs each private slot as a test, with init and cleanup around each one.
QTEST_MAIN(TestRef)
#include "tst_masters_ref.moc"
