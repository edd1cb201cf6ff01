/*
 * Checks what the client and expense lists do from the keyboard and on screen: where focus starts
 * and returns, how far a found row is scrolled, whether the label column fits, which keys open or
 * delete entries, and how a picker hands back its code. Each test fills the database directly,
 * shows the list and waits for it to be exposed or active, so focus and key events behave as they
 * would for a user. Entry screens the expense list opens go through setModalRunner and are always
 * rejected, so nothing is saved and only the keys' effects are measured.
 */
#include "masters/tfrmdepense.h"
#include "masters/tfrmlistclient.h"
#include "masters/tfrmlistdepense.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

// What the clerk meets on opening a list: where the focus is, where Tab goes, where a
// found row lands, whether a long label shows whole.
class TestMasterLists : public QObject
{
    Q_OBJECT
private slots:
    // A fresh database for each test; the member is declared at the end of the class.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void searchBoxHasFocusAndFollowsGrid()
    {
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ALPHA')"));
        TfrmListClient list;
        list.show();
        // Focus arrives only once the window is on screen, hence the wait and the retrying
        // QTRY_COMPARE.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *search = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
        QVERIFY(search);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
        list.grid()->setFocus();
        // Tab from the grid brings focus back to the search box.
        QTest::keyClick(list.grid(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
    }

    void foundRowScrolledToMiddle()
    {
        // Codes are padded to four digits and names to three, so "CLIENT 150" matches a single
        // name and the rows sort the same way by either field.
        for (int i = 1; i <= 300; ++i)
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, ?)"),
                       {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("CLIENT %1").arg(i, 3, 10, QLatin1Char('0'))});
        TfrmListClient list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Typing in the search box makes the first matching row current.
        QTest::keyClicks(list.findChild<QLineEdit *>(QStringLiteral("rNom")), QStringLiteral("CLIENT 150"));
        MasterGrid *grid = list.grid();
        QCOMPARE(grid->currentText(QStringLiteral("NOM")), QStringLiteral("CLIENT 150"));
        const QRect rowRect = grid->visualRect(grid->currentIndex());
        const int viewportMiddle = grid->viewport()->height() / 2;
        // The found row's centre must lie within one row height of the viewport's middle. Row 150
        // of 300 is far enough from both ends for the grid to centre it.
        QVERIFY2(
            qAbs(rowRect.center().y() - viewportMiddle) <= rowRect.height(),
            qPrintable(QStringLiteral("row at %1, middle %2").arg(rowRect.center().y()).arg(viewportMiddle)));
    }

    void expenseLabelShowsWhole()
    {
        // A 40-character label made of a wide letter.
        const QString label(40, QLatin1Char('W'));
        m_db->exec(QStringLiteral("INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES ('000001', "
                                  "'2026-01-05', ?, 10000)"),
                   {label});
        TfrmListDepense list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MasterGrid *grid = list.grid();
        int labelColumn = -1;
        // The label column is found by its header text, so the check does not depend on column
        // order.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Libellé"))
                labelColumn = c;
        QVERIFY(labelColumn >= 0);
        const QString typical(40, QLatin1Char('E'));
        // The column must be wider than 40 ordinary letters while the whole header still fits the
        // viewport, so no horizontal scrolling is needed.
        QVERIFY(grid->columnWidth(labelColumn) > grid->fontMetrics().horizontalAdvance(typical));
        QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
    }

    // The list's keys, each doing what its button does: Insert and Ctrl+N open a new
    // expense, Enter the current one, Delete asks its question and deletes on Oui only.
    void listKeysActLikeTheButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");         // -1: no question expected
        QTest::addColumn<QStringList>("opened"); // the expense keys the entry screen opened on
        QTest::addColumn<int>("rowsLeft");
        // An empty string in opened means the entry screen opened with no RecordKey, that is, on a
        // new expense.
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << -1 << QStringList{""} << 2;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << -1 << QStringList{""} << 2;
        // Enter opens 000002 because its later date makes it the row the list opens on. Delete
        // with Oui removes that same row and leaves 000001.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << -1 << QStringList{"000002"} << 2;
        QTest::newRow("Delete, Non") << int(Qt::Key_Delete) << 0 << int(Prompt::Answer::No) << QStringList()
                                     << 2;
        QTest::newRow("Delete, Oui") << int(Qt::Key_Delete) << 0 << int(Prompt::Answer::Yes) << QStringList()
                                     << 1;
    }
    void listKeysActLikeTheButtons()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        QFETCH(QStringList, opened);
        QFETCH(int, rowsLeft);
        m_db->exec(QStringLiteral(
            "INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES ('000001', '2026-01-05', 'A', 10000), "
            "('000002', '2026-02-05', 'B', 20000)"));
        PromptRecorder prompts;
        // Only the Delete rows preset an answer; the other rows expect no question at all.
        if (answer >= 0)
            prompts.answer(Prompt::Answer(answer));
        QStringList seen;
        // Records the key each entry screen was opened on and rejects the screen, so nothing is
        // saved.
        setModalRunner([&seen](QDialog *d) {
            if (auto *screen = qobject_cast<TfrmDepense *>(d))
                seen << screen->RecordKey;
            return int(QDialog::Rejected);
        });
        TfrmListDepense list;
        list.show();
        // Key clicks reach the focus widget only once the window is active, and the grid must hold
        // focus at the start.
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list.grid()));
        QTest::keyClick(list.grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Cleared as soon as the key has been handled, so the checks below run without the runner.
        setModalRunner(nullptr);
        QCOMPARE(seen, opened);
        QCOMPARE(prompts.entries(),
                 answer >= 0
                     ? QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"}
                     : QStringList());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FDEP")).toInt(), rowsLeft);
        if (rowsLeft == 1)
            QCOMPARE(m_db->scalar(QStringLiteral("SELECT CODE FROM FDEP")).toString(),
                     QStringLiteral("000001"));
        // No key closes the list.
        QVERIFY(list.isVisible());
    }

    // An empty list has nothing to open or delete: the keys ask nothing and open nothing.
    void emptyListKeysDoNothing()
    {
        PromptRecorder prompts;
        int opened = 0;
        setModalRunner([&opened](QDialog *) {
            ++opened;
            return int(QDialog::Rejected);
        });
        TfrmListDepense list;
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // With no rows, Enter opens nothing and Delete asks nothing.
        QTest::keyClick(list.grid(), Qt::Key_Return);
        QTest::keyClick(list.grid(), Qt::Key_Delete);
        setModalRunner(nullptr);
        QCOMPARE(opened, 0);
        QCOMPARE(prompts.entries(), QStringList());
    }

    // Picking from the keyboard: letters typed in the grid search, Down enters the grid,
    // Enter picks the current row, from the grid or straight from the search box.
    void pickerFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("fromGrid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("picked");
        QTest::newRow("Enter in the search") << false << "be" << 0 << "0002";
        QTest::newRow("typed in the grid") << true << "ga" << 0 << "0003";
        QTest::newRow("Down, Down, Enter") << false << "al" << 2 << "0002";
    }
    void pickerFromTheKeyboard()
    {
        QFETCH(bool, fromGrid);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, picked);
        m_db->exec(QStringLiteral(
            "INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ALPHA'), ('0002', 'BETA'), ('0003', 'GAMMA')"));
        TfrmListClient list;
        // In pick mode, Enter accepts the list and sets PickedCode instead of opening an entry
        // screen.
        list.PickMode = true;
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        auto *search = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
        if (fromGrid)
            list.grid()->setFocus();
        // Letters go to whichever widget has focus. Typed in the grid they end up in the search
        // box, which upper-cases them and keeps the focus.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(search->text(), typed.toUpper());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
        // In the "Down, Down, Enter" row, two Downs after "al" move focus into the grid and land
        // on code 0002.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        if (downs > 0)
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list.grid()));
        // Enter picks the current row from the grid or straight from the search box, then hides
        // and accepts the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!list.isVisible());
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.PickedCode, picked);
    }

private:
    // Owned for one test only; created in init and released in cleanup.
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestMasterLists)
#include "tst_masters_lists.moc"
