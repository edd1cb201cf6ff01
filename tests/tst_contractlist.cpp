/*
 * Qt Test suite for the rental contract list screen, run against a fresh test database that init()
 * seeds with six contracts and reservations, two clients, their drivers and three cars. Each test
 * builds a TfrmListContrat, drives it through buttons, menu actions, keys, header clicks and mouse
 * clicks, then checks the listed numbers, the status label, colours and the rows left in the
 * tables. Dialogs the list opens go through setModalRunner lambdas, which record which screen
 * opened and with what, and then return a result. PromptRecorder queues answers and captures each
 * prompt. cleanup() clears the runner, the fixed clock and the database, so every test starts from
 * the same records.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/sharedvalues.h"
#include "promptrecorder.h"
#include "rentals/contractlist.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmfact.h"
#include "rentals/tfrmlistcontrat.h"
#include "rentals/tfrmrentalscommands.h"
#include "reports/tfrmpreview.h"
#include "store/keysetlist.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetmodal.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{

// Reads keys from the list model, not the grid, so it gives the order the list holds, including
// rows not yet fetched for display.
QStringList listed(const TfrmListContrat &list)
{
    // Holds keys in model row order; row 0 is the top of the grid.
    QStringList numbers;
    // Bounded by recordCount() rather than rowCount(), so on an empty table the result is an empty
    // list.
    for (int r = 0; r < list.listModel()->recordCount(); ++r)
        numbers << list.listModel()->keyAt(r);
    return numbers;
}

// The stPanel1 label carries the "N Client(s)" record count that the tests compare against.
QString status(TfrmListContrat &list)
{
    // child() finds the label by object name; the test depends on that name staying unchanged in
    // the form.
    return child<QLabel>(&list, "stPanel1")->text();
}

// Collects the display-role text of every column of one row, so formatting such as dates, times
// and the grouped caution amount is compared exactly as shown.
QStringList shownRow(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->data(model->index(row, c)).toString();
    return texts;
}

// The newest record dates first; within a date the highest number first.
const QStringList NewestFirst{"0005", "0003", "0002", "0004", "0001", "0007"};

// What the contract screen was opened with.
struct Opened {
    // Empty when the contract screen was opened for a new record.
    QString recordKey;
    // True when the screen's Navigate could be called, meaning it can step the list's row from
    // inside the screen.
    bool navigates = false;
};

} // namespace

// The contract list: which records it shows in which order and colours, and what its
// commands do to the list and the tables.
class TestContractList : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so each one gets its own database and the same six FCTR
    // rows.
    void init()
    {
        // Replacing the previous pointer drops the previous test's database before seeding the new
        // one.
        m_db = std::make_unique<TestDatabase>();
        // Registers the screen commands that list actions such as printing rely on.
        MainCommands::installScreenCommands();
        // Fixed at 31/03/2026 10:00 so the dates written by new contracts and the work year stay
        // stable across runs.
        Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
        Shared::setWorkYear(2026);
        // Sets the VAT rate that invoice generation reads, 19.
        CompanyParameters().Tva = Money::fromUnits(19);
        // Only clients 0001 and 0002 exist; client 9999 used by 0004 has no row, which tests the
        // outer join.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, ID_PIECE) VALUES ('0001', 'ZERROUK', '0'), "
                                  "('0002', 'AMRANI', '0')"));
        // One driver "01" per client, matching DRIVER_1 = '01' that addRental writes.
        m_db->exec(
            QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES ('0001', '01', 'ZERROUK ALI'), "
                           "('0002', '01', 'AMRANI SAMIR')"));
        // Car 003 has no seeded contract, so periodProbe can give it rentals of its own; car 777
        // used by 0004 has no row.
        m_db->exec(
            QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF, KM) VALUES "
                           "('001', 'CLIO', '12345-116-16', 30000000, 250), ('002', 'POLO', '54321-118-31', "
                           "35000000, 200), ('003', 'SYMBOL', '777-113-31', 25000000, 200)"));
        // 0004's client and car have no row; 0003 and 0002 share a record date.
        addRental("0001", "C", "0001", "001", "2026-01-10", "2026-01-10 08:00", "2026-01-12 08:00", 5000);
        // 0002 and 0003 share the record date 2026-03-01, which fixes the tie order in
        // NewestFirst: 0003 above 0002.
        addRental("0002", "R", "0002", "002", "2026-03-01", "2026-03-05 09:00", "2026-03-07 09:00", 0);
        // 0003 runs 3 days 8 hours with a 20 000 deposit; the invoice and caution-sort tests
        // depend on those values.
        addRental("0003", "C", "0001", "001", "2026-03-01", "2026-03-01 10:00", "2026-03-04 18:00", 20000);
        // 0004 points at a client and a car with no row, so its name columns show empty.
        addRental("0004", "C", "9999", "777", "2026-02-15", "2026-02-15 08:30", "2026-02-16 08:30", 10000);
        // 0005 has the newest record date, so it is the first row and the current row when the
        // list opens.
        addRental("0005", "R", "0001", "001", "2026-03-20", "2026-03-25 08:00", "2026-03-27 08:00", 0);
        // 0007 is dated in 2025, so it sorts last by date even though its number is highest.
        addRental("0007", "C", "0002", "001", "2025-12-01", "2025-12-01 08:00", "2025-12-03 08:00", 15000);
    }
    // Clearing the runner first matters because the lambdas capture locals of the finished test by
    // reference.
    void cleanup()
    {
        setModalRunner(nullptr);
        // Gives back the real clock after init() fixed it.
        Clock::reset();
        // Destroys the test database, so no rows leak into the next test.
        m_db.reset();
    }

    // An empty table: the row commands are disabled, and adding the first contract enables them.
    void emptyTable()
    {
        // Removes every contract, including those seeded in init().
        m_db->exec(QStringLiteral("DELETE FROM FCTR"));
        QList<Opened> opened;
        // The runner records what the contract screen opened with before inserting the row, so the
        // recorded key is still the empty one of a new contract.
        setModalRunner([&](QDialog *d) {
            const int result = record(d, &opened);
            // The contract screen saved a new record.
            addRental("0001", "C", "0001", "001", "2026-03-31", "2026-03-31 08:00", "2026-04-01 08:00", 0);
            // Setting RecordKey after the save is what lets the list move onto the new record when
            // it reloads.
            qobject_cast<TfrmContrat *>(d)->RecordKey = QStringLiteral("0001");
            return result;
        });
        TfrmListContrat list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("Contrats de location"));
        // The grid's model reports no rows on an empty table.
        QCOMPARE(list.grid()->model()->rowCount(), 0);
        QCOMPARE(status(list), QStringLiteral("0 Client(s)"));
        // Modify, delete and invoice need a current row, so their buttons are off.
        for (const char *name : {"btnModif", "btnDelete", "btnFact"})
            QVERIFY2(!child<QToolButton>(&list, name)->isEnabled(), name);
        // The matching menu actions follow the buttons' state.
        for (const char *name : {"mnModif", "mnDelete", "mnFact"})
            QVERIFY2(!child<QAction>(&list, name)->isEnabled(), name);
        // Adding needs no row, so it stays available on an empty list.
        QVERIFY(child<QToolButton>(&list, "btnAdd")->isEnabled());
        // Edit1 shows the current row's start date and time; with no row it stays empty.
        QVERIFY(child<QLineEdit>(&list, "Edit1")->text().isEmpty());

        // A double-click on the empty grid starts a new contract, and the list goes to it.
        QTest::mouseDClick(list.grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // Exactly one contract screen opened, for a new record.
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().recordKey.isEmpty());
        // The list reloaded after the dialog and now holds the saved 0001.
        QCOMPARE(listed(list), QStringList{"0001"});
        QCOMPARE(list.currentKey(), QStringLiteral("0001"));
        QCOMPARE(status(list), QStringLiteral("1 Client(s)"));
        // With a current row the row commands come back on.
        for (const char *name : {"btnModif", "btnDelete", "btnFact"})
            QVERIFY2(child<QToolButton>(&list, name)->isEnabled(), name);
        for (const char *name : {"mnModif", "mnDelete", "mnFact"})
            QVERIFY2(child<QAction>(&list, name)->isEnabled(), name);
    }

    // Default order, column titles, cell texts, alignment, fonts and colours of the seeded rows.
    void rowsOrderTextsAndColours()
    {
        TfrmListContrat list;
        list.show();
        // Ordered by record date descending, then by number descending: 0005 (20/03), 0003 and
        // 0002 (01/03), 0004 (15/02), 0001 (10/01), 0007 (2025).
        QCOMPARE(listed(list), NewestFirst);
        QCOMPARE(status(list), QStringLiteral("6 Client(s)"));
        // The list opens on its first row.
        QCOMPARE(list.currentKey(), QStringLiteral("0005"));
        // 0005 starts 2026-03-25 08:00, shown as "25/03/2026 08:00".
        QCOMPARE(child<QLineEdit>(&list, "Edit1")->text(), QStringLiteral("25/03/2026 08:00"));

        // Taken from the grid, so it reflects the grid's headers and display roles.
        const QAbstractItemModel *model = list.grid()->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        // Titles are compared verbatim, including the trailing space in "Heure Départ ".
        QCOMPARE(titles, (QStringList{"N° contrat", "Date", "Client", "Véhicule", "Date départ",
                                      "Heure Départ ", "Date retour", "Heure Retour", "Caution"}));
        // Row 1 is 0003: client and car resolved by name, times without seconds, and the 20 000
        // deposit with grouping and two decimals.
        QCOMPARE(shownRow(model, 1), (QStringList{"0003", "01/03/2026", "ZERROUK", "CLIO", "01/03/2026",
                                                  "10:00", "04/03/2026", "18:00", "20 000.00"}));
        // A client and a car without their rows: listed, names empty.
        QCOMPARE(shownRow(model, 3).mid(0, 4), (QStringList{"0004", "15/02/2026", "", ""}));

        // Reads alignment from row 0; the checks assume every row is aligned the same way.
        const auto alignment = [&](int column) {
            return model->data(model->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        // Number, start and end dates, and times are centred.
        for (int c : {0, 4, 5, 6, 7})
            QCOMPARE(alignment(c), Qt::Alignment(Qt::AlignCenter));
        // Only the horizontal bits are compared, so a vertical flag added to the caution column
        // does not fail this check.
        QCOMPARE(alignment(8) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The client name column is bold and the car column is not.
        QVERIFY(model->data(model->index(0, 2), Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model->data(model->index(0, 3), Qt::FontRole).value<QFont>().bold());

        // Reservations green, contracts black; the 2nd, 4th, ... rows shaded.
        const auto foreground = [&](int row) {
            return model->data(model->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
        };
        // Row 0 is 0005, state R, shown green (0,128,0); row 1 is 0003, state C, black; row 2 is
        // 0002, state R, green again.
        QCOMPARE(foreground(0), QColor(0, 128, 0));
        QCOMPARE(foreground(1), QColor(Qt::black));
        QCOMPARE(foreground(2), QColor(0, 128, 0));
        // Row 1 is shaded (234,234,234); row 2 has no background role value at all.
        QCOMPARE(model->data(model->index(1, 4), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(234, 234, 234));
        QVERIFY(!model->data(model->index(2, 4), Qt::BackgroundRole).isValid());

        // Changing the selection updates Edit1 to the new row: 0004 starts 15/02/2026 08:30.
        list.grid()->selectRow(3);
        QCOMPARE(child<QLineEdit>(&list, "Edit1")->text(), QStringLiteral("15/02/2026 08:30"));
    }

    // Each row gives the typed text, the number expected to be found (empty when none), and the
    // error prompt text.
    void search_data()
    {
        // Raw text returned from the input prompt.
        QTest::addColumn<QString>("typed");
        // Empty means the search should fail.
        QTest::addColumn<QString>("found");
        // Expected error text, used only when found is empty.
        QTest::addColumn<QString>("error");
        // Shorter input is left-padded with zeros to four characters: "7" becomes "0007".
        QTest::newRow("padded to four") << "7"
                                        << "0007"
                                        << "";
        // Surrounding blanks are trimmed before padding: " 4 " becomes "0004".
        QTest::newRow("blanks around") << " 4 "
                                       << "0004"
                                       << "";
        // Longer input is not cut, and the prefix of 12345X does not match, so the search needs an
        // exact number.
        QTest::newRow("longer kept as typed") << "12345"
                                              << ""
                                              << "12345 : Ce No de réservation est introuvable ! ";
        // "000" pads to "0000"; 0001 and the other numbers begin with it, yet none is found.
        QTest::newRow("no prefix match") << "000"
                                         << ""
                                         << "0000 : Ce No de réservation est introuvable ! ";
    }
    // The find prompt moves the list to the typed number, or reports it and keeps the row.
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, error);
        // 12345X is a row that would match if the search compared prefixes.
        m_db->exec(
            QStringLiteral("INSERT INTO FCTR (NUMCTR, DATECTR, ETAT) VALUES ('12345X', '2026-01-01', 'C')"));
        TfrmListContrat list;
        list.show();
        // Row 2 is 0002; a failed search must leave the list on it.
        list.grid()->selectRow(2);
        PromptRecorder prompts;
        // Queues the text that the next input prompt returns.
        prompts.answerInput(typed);
        child<QToolButton>(&list, "btnFind")->click();
        // The first captured entry is always the input prompt, whatever the outcome.
        QCOMPARE(prompts.entries().value(0),
                 QStringLiteral("input: Rechercher une Réservation / Tapez le No de la réservation : "));
        if (found.isEmpty()) {
            // A failure adds exactly one error entry after the prompt.
            QCOMPARE(prompts.entries().mid(1), QStringList{"error: " + error});
            QCOMPARE(list.currentKey(), QStringLiteral("0002"));
        } else {
            // A success adds no prompt after the input.
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(list.currentKey(), found);
        }
        // Cancelled or empty: nothing happens.
        prompts.clear();
        // Triggered with no answer queued, then the button answered with blanks: each records only
        // its input prompt and leaves the current row unchanged.
        child<QAction>(&list, "mnFind")->trigger();
        prompts.answerInput(QStringLiteral("  "));
        child<QToolButton>(&list, "btnFind")->click();
        // Two entries, one per find, and no error for either.
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(list.currentKey(), found.isEmpty() ? QStringLiteral("0002") : found);
    }

    // Rows are read a page at a time: a row found far down shows its own values.
    // Also with the count arriving later, as for a large table on the server (on the files
    // the count is always exact at once): the search lands on its row before it arrives, and
    // the grid, the scroll bar and the status end at the last row once it has.
    void searchBeyondTheFirstPages_data()
    {
        // True selects the path where the row count comes in after the list has shown.
        QTest::addColumn<bool>("countLater");
        // 50000 passed below is above the 606 rows, so the count is known at once.
        QTest::newRow("counted at once") << false;
        // 0 passed below makes the count come later.
        QTest::newRow("count arriving later") << true;
    }

    // A search deep into the 606 rows must land on the right row with its own values.
    void searchBeyondTheFirstPages()
    {
        // Chooses between the two counting paths set up in the data function.
        QFETCH(bool, countLater);
        // 600 extra rows 1000 to 1599, all dated 2020-01-01, so they follow the six seeded rows in
        // descending number; n % 3 == 0 makes a reservation.
        for (int n = 1000; n < 1600; ++n)
            addRental(QString::number(n), n % 3 ? "C" : "R", "0001", "002", "2020-01-01", "2020-01-01 08:00",
                      "2020-01-02 08:00", n);
        // The setter returns the previous threshold, which the guard restores at scope exit so
        // later tests run with the default.
        const int countFrom = KeysetList::setBackgroundCountFrom(countLater ? 0 : 50000);
        const auto restore = qScopeGuard([countFrom] { KeysetList::setBackgroundCountFrom(countFrom); });
        TfrmListContrat list;
        // Checks the model's signals and indexes stay consistent while pages are fetched and the
        // count changes, reporting any break as a test failure.
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.show();
        PromptRecorder prompts;
        // Queues 1001 as the number typed into the find prompt.
        prompts.answerInput(QStringLiteral("1001"));
        child<QToolButton>(&list, "btnFind")->click();
        QCOMPARE(prompts.entries().size(), 1);
        // Six seeded rows first, then 1599 at row 6 down to 1001 at 6 + 598 = 604.
        const int row = 6 + (1599 - 1001);
        // The current row is 604, where 1001 lies.
        QCOMPARE(list.currentRow(), row);
        const QAbstractItemModel *model = list.grid()->model();
        QCOMPARE(shownRow(model, row).at(0), QStringLiteral("1001"));
        // The deposit of 1001 is shown as "1 001.00".
        QCOMPARE(shownRow(model, row).at(8), QStringLiteral("1 001.00"));
        const auto foreground = [&](int r) {
            return model->data(model->index(r, 0), Qt::ForegroundRole).value<QBrush>().color();
        };
        // 1001 % 3 is 2, so it is a contract and black; 1002 % 3 is 0, so the row above it is a
        // reservation and green.
        QCOMPARE(foreground(row), QColor(Qt::black));
        QCOMPARE(foreground(row - 1), QColor(0, 128, 0)); // 1002
        // 1500 sits at 6 + 99 = 105, in a page between the first and the found one.
        QCOMPARE(shownRow(model, 6 + 1599 - 1500).at(0), QStringLiteral("1500"));
        QCOMPARE(shownRow(model, 6).at(0), QStringLiteral("1599"));
        // Edit1 follows the found row: every extra row starts 01/01/2020 08:00.
        QCOMPARE(child<QLineEdit>(&list, "Edit1")->text(), QStringLiteral("01/01/2020 08:00"));
        // QTRY waits for the later count when there is one; 606 = 6 seeded + 600 added.
        QTRY_COMPARE(status(list), QStringLiteral("606 Client(s)"));
        QCOMPARE(model->rowCount(), 606);
        // The last row, 605, is the lowest number, 1000.
        QCOMPARE(shownRow(model, 605).at(0), QStringLiteral("1000"));
    }

    // Runs once answering Yes to the delete prompt and once answering No.
    void deleteTakesTheInvoiceLinesOfThatNumberOnly_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // Deleting a contract removes its invoice lines only when the number matches exactly, and only
    // when confirmed.
    void deleteTakesTheInvoiceLinesOfThatNumberOnly()
    {
        QFETCH(bool, yes);
        // 0003 gets two lines, 0002 one, and 00030 one; 00030 begins with 0003 and must survive.
        addLines("0003", 2);
        addLines("0002", 1);
        addLines("00030", 1);
        TfrmListContrat list;
        list.show();
        // NewestFirst gives 0003 at row 1.
        list.grid()->selectRow(NewestFirst.indexOf("0003"));
        PromptRecorder prompts;
        // The queued answer is consumed by the confirmation.
        prompts.answer(yes ? Prompt::Answer::Yes : Prompt::Answer::No);
        child<QToolButton>(&list, "btnDelete")->click();
        // Exactly one prompt, the delete confirmation, whatever the answer.
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral(
                     "confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?")});
        QCOMPARE(count("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'"), yes ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'"), yes ? 0 : 2);
        // After a confirmed delete, 4 lines − 2 = 2 remain: those of 0002 and 00030.
        QCOMPARE(count("SELECT COUNT(*) FROM FFACT"), yes ? 2 : 4);
        QStringList expected = NewestFirst;
        if (yes)
            expected.removeOne(QStringLiteral("0003"));
        QCOMPARE(listed(list), expected);
        // After the delete the list is on 0005, the first row; after No it stays on 0003.
        QCOMPARE(list.currentKey(), yes ? QStringLiteral("0005") : QStringLiteral("0003"));
        QCOMPARE(status(list), yes ? QStringLiteral("5 Client(s)") : QStringLiteral("6 Client(s)"));

        // The menu entry deletes like the button.
        prompts.clear();
        // Confirms the next deletion through the menu action.
        prompts.answer(Prompt::Answer::Yes);
        // Deletes the current row: 0005 after the confirmed run, giving 4 rows, or 0003 after the
        // refused one, giving 5.
        child<QAction>(&list, "mnDelete")->trigger();
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM FCTR"), yes ? 4 : 5);
    }

    // From the keyboard, on the row of 0003: Insert and Ctrl+N start a new contract, Enter
    // opens the row, Delete asks and deletes it.
    void keysOfTheList_data()
    {
        // Key to press on the grid.
        QTest::addColumn<int>("key");
        // Modifiers, stored as an int so the data table can hold them.
        QTest::addColumn<int>("modifiers");
        // Record keys of the contract screens that should open; empty string means a new contract.
        QTest::addColumn<QStringList>("opened");
        // Expected FCTR row count afterwards; 5 means 0003 was deleted.
        QTest::addColumn<int>("records");
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << QStringList{""} << 6;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << QStringList{""} << 6;
        // The keypad Enter needs KeypadModifier to match a real keypad press.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList{"0003"} << 6;
        // Delete opens no screen and, with the queued Yes, leaves 5 rows.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << QStringList() << 5;
    }
    void keysOfTheList()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, opened);
        QFETCH(int, records);
        PromptRecorder prompts;
        // Yes is queued for every row, but only Delete asks.
        prompts.answer(Prompt::Answer::Yes);
        QList<Opened> seen;
        // Every opened dialog is recorded and rejected, so nothing gets saved.
        setModalRunner([&](QDialog *d) { return record(d, &seen); });
        TfrmListContrat list;
        list.show();
        // The window must be active for the grid to hold focus and receive the key.
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.grid()->selectRow(NewestFirst.indexOf("0003"));
        // The grid must have focus, or the key could reach another widget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list.grid()));
        QTest::keyClick(list.grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QStringList keys;
        // Collects only the keys, so the comparison ignores navigates.
        for (const Opened &o : std::as_const(seen))
            keys << o.recordKey;
        QCOMPARE(keys, opened);
        QCOMPARE(count("SELECT COUNT(*) FROM FCTR"), records);
        // 0003 is gone only in the delete case.
        QCOMPARE(count("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'"), records == 6 ? 1 : 0);
        // Only Delete produces the confirmation entry.
        QCOMPARE(prompts.entries(),
                 records == 6
                     ? QStringList()
                     : QStringList{QStringLiteral(
                           "confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?")});
    }

    // The sorted listing keeps every record (outer joins), stays in force for later reloads,
    // and a new contract is found in it.
    void sortByCautionKeptAfterAdding()
    {
        // The list sorted by caution keeps its order through reloads and still finds a newly added
        // record.
        TfrmListContrat list;
        list.show();
        QHeaderView *titles = list.grid()->horizontalHeader();
        // Looked-up columns do not sort.
        titles->sectionClicked(2);
        titles->sectionClicked(3);
        QCOMPARE(listed(list), NewestFirst);
        // Row 4 is 0001; sorting will not keep it current.
        list.grid()->selectRow(4);

        // Column 8 is the caution: 0002 and 0005 at 0, 0001 5000, 0004 10000, 0007 15000, 0003
        // 20000, with the tie in number order.
        titles->sectionClicked(8);
        const QStringList byCaution{"0002", "0005", "0001", "0004", "0007", "0003"};
        QCOMPARE(listed(list), byCaution);
        // Sorting moves the list to its first row.
        QCOMPARE(list.currentRow(), 0);
        QCOMPARE(status(list), QStringLiteral("6 Client(s)"));

        // Simulates the screen saving 0008 with a 12 000 deposit, which sorts between 0004 (10
        // 000) and 0007 (15 000).
        setModalRunner([&](QDialog *d) {
            addRental("0008", "C", "0002", "003", "2026-03-31", "2026-03-31 08:00", "2026-04-02 08:00",
                      12000);
            qobject_cast<TfrmContrat *>(d)->RecordKey = QStringLiteral("0008");
            return int(QDialog::Accepted);
        });
        // The reload keeps the caution order, and the list moves to the saved key.
        child<QAction>(&list, "mnNew")->trigger();
        QCOMPARE(listed(list), (QStringList{"0002", "0005", "0001", "0004", "0008", "0007", "0003"}));
        QCOMPARE(list.currentKey(), QStringLiteral("0008"));

        // A contract screen closed without saving: the list stays sorted, on the same row.
        setModalRunner([](QDialog *) { return int(QDialog::Rejected); });
        // A rejected new contract leaves the caution order in force.
        child<QToolButton>(&list, "btnAdd")->click();
        QCOMPARE(listed(list).first(), QStringLiteral("0002"));
        QCOMPARE(list.currentRow(), 0);
    }

    // Each stored column sorts ascending; in every expectation below, ties fall in ascending
    // number order.
    void sortOnEachStoredColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("numbers");
        // Ascending by number; the gap at 0006 has no row.
        QTest::newRow("number") << 0 << QStringList{"0001", "0002", "0003", "0004", "0005", "0007"};
        // Record dates: 0002 and 0003 share 2026-03-01 and appear 0002 first.
        QTest::newRow("date") << 1 << QStringList{"0007", "0001", "0004", "0002", "0003", "0005"};
        QTest::newRow("start date") << 4 << QStringList{"0007", "0001", "0004", "0003", "0002", "0005"};
        // Start times: 0001, 0005 and 0007 all start at 08:00, then 0004 at 08:30, 0002 at 09:00,
        // and 0003 at 10:00.
        QTest::newRow("start time") << 5 << QStringList{"0001", "0005", "0007", "0004", "0002", "0003"};
        QTest::newRow("end date") << 6 << QStringList{"0007", "0001", "0004", "0003", "0002", "0005"};
        // End times repeat the start times, so the order matches the start-time row.
        QTest::newRow("end time") << 7 << QStringList{"0001", "0005", "0007", "0004", "0002", "0003"};
    }
    void sortOnEachStoredColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, numbers);
        TfrmListContrat list;
        list.show();
        // A single header click sorts ascending on that column.
        list.grid()->horizontalHeader()->sectionClicked(column);
        QCOMPARE(listed(list), numbers);
    }

    // The contract screen's previous/next move the list's row; the list stays on the row
    // left there.
    void navigatorMovesTheListsRow()
    {
        // The contract screen's previous and next buttons and its Navigate move the list's current
        // row, and the list keeps the last row reached.
        TfrmListContrat list;
        list.show();
        // Row 1 is 0003, the record the screen opens on.
        list.grid()->selectRow(1);
        QStringList seen;
        QString pastTheEnd = QStringLiteral("not asked");
        setModalRunner([&](QDialog *d) {
            auto *screen = qobject_cast<TfrmContrat *>(d);
            // Showing the dialog makes its buttons clickable.
            d->show();
            seen << child<QLineEdit>(d, "edNumCtr")->text();
            // Next moves to the row below, 0002, and the list follows it.
            child<QAbstractButton>(d, "btnNext")->click();
            seen << child<QLineEdit>(d, "edNumCtr")->text() + QLatin1Char('/') + list.currentKey();
            // Next to 0004, then prior back to 0002, leaves both on 0002.
            child<QAbstractButton>(d, "btnNext")->click();
            child<QAbstractButton>(d, "btnPrior")->click();
            seen << child<QLineEdit>(d, "edNumCtr")->text() + QLatin1Char('/') + list.currentKey();
            // Moves the list to its last row, 0007, so the next step goes past the end.
            list.grid()->selectRow(list.listModel()->recordCount() - 1);
            // Past the end, Navigate returns an empty string and the list stays on 0007.
            pastTheEnd = screen->Navigate(+1);
            seen << list.currentKey();
            // Stepping back from 0007 moves the list to 0001, one row above it.
            screen->Navigate(-1);
            return int(QDialog::Rejected);
        });
        // The modify button opens the contract screen on the current row.
        child<QToolButton>(&list, "btnModif")->click();
        QCOMPARE(seen, (QStringList{"0003", "0002/0002", "0002/0002", "0007"}));
        QVERIFY(pastTheEnd.isEmpty());
        // After the screen closes, the list stays on 0001, the row left there.
        QCOMPARE(list.currentKey(), QStringLiteral("0001"));
    }

    // A reservation opened from the list and saved by the contract screen becomes a
    // contract under the same number.
    void reservationSavedAsContractTurnsBlack()
    {
        // Saving a reservation through the contract screen turns its row black under the same
        // number.
        TfrmListContrat list;
        list.show();
        // 0002 is a reservation, shown green.
        list.grid()->selectRow(NewestFirst.indexOf("0002"));
        // Colour of column 0 on whatever row is current when it is called.
        const auto colour = [&] {
            const QAbstractItemModel *model = list.grid()->model();
            return model->data(model->index(list.currentRow(), 0), Qt::ForegroundRole)
                .value<QBrush>()
                .color();
        };
        QCOMPARE(colour(), QColor(0, 128, 0));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        QList<Opened> opened;
        // Sets a note and clicks Ok, which asks to confirm the save; the queued Yes answers it.
        setModalRunner([&](QDialog *d) {
            record(d, &opened);
            d->show();
            child<QLineEdit>(d, "edNote")->setText(QStringLiteral("REMIS AU CLIENT"));
            child<QPushButton>(d, "btnOk")->click();
            // Rejected is returned even though the screen saved, and the row must still be
            // refreshed.
            return int(QDialog::Rejected);
        });
        // A single click first selects the row, then the double-click opens it.
        QTest::mouseClick(list.grid()->viewport(), Qt::LeftButton, {}, visibleRowCentre(list));
        QTest::mouseDClick(list.grid()->viewport(), Qt::LeftButton, {}, visibleRowCentre(list));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().recordKey, QStringLiteral("0002"));
        // Opened from the list, the screen can navigate.
        QVERIFY(opened.first().navigates);
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        // State R became C in the table.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT ETAT FROM FCTR WHERE NUMCTR = '0002'")).toString(),
                 QStringLiteral("C"));
        QCOMPARE(list.currentKey(), QStringLiteral("0002"));
        QCOMPARE(colour(), QColor(Qt::black));
    }

    // Button1 lists the other contracts of the current row's car that start or end strictly
    // inside the pickers' period, until the screen closes.
    void periodProbe()
    {
        // Car 003 has no seeded rental, so only the rows below take part.
        const char *car = "003";
        // 0100 becomes the current row; it lies inside the period but is not listed, being the
        // probe's own contract.
        addRental("0100", "C", "0001", car, "2026-04-01", "2026-04-12 08:00", "2026-04-13 08:00", 0);
        addRental("0101", "C", "0001", car, "2026-04-01", "2026-04-12 08:00", "2026-04-14 08:00",
                  0); // start inside
        addRental("0102", "C", "0001", car, "2026-04-01", "2026-04-05 08:00", "2026-04-10 08:01",
                  0); // end inside
        addRental("0103", "C", "0001", car, "2026-04-01", "2026-04-10 08:00", "2026-04-25 08:00",
                  0); // on the start
        addRental("0104", "C", "0001", car, "2026-04-01", "2026-04-01 08:00", "2026-04-20 08:00",
                  0); // on the end
        addRental("0105", "C", "0001", car, "2026-04-01", "2026-04-20 07:59", "2026-04-22 08:00",
                  0); // start inside
        addRental("0106", "R", "0001", car, "2026-04-01", "2026-04-12 08:00", "2026-04-14 08:00",
                  0); // reservation
        addRental("0107", "C", "0001", "001", "2026-04-01", "2026-04-12 08:00", "2026-04-14 08:00",
                  0); // other car
        addRental("0108", "C", "0001", car, "2026-04-01", "2026-04-01 08:00", "2026-04-30 08:00",
                  0); // around it
        TfrmListContrat list;
        list.show();
        // The pickers' starting dates and times, pinned as the form sets them.
        QCOMPARE(child<DateEdit>(&list, "edDateD")->date(), QDate(2020, 2, 11));
        QCOMPARE(child<DateEdit>(&list, "edDateF")->date(), QDate(2020, 2, 11));
        QCOMPARE(child<QTimeEdit>(&list, "edHreD")->time(), QTime(8, 0));
        QCOMPARE(child<QTimeEdit>(&list, "edHreF")->time(), QTime(8, 0));
        QCOMPARE(child<QPushButton>(&list, "Button1")->text(), QStringLiteral("Button1"));

        // Selects 0100 so the probe runs on car 003.
        list.grid()->selectRow(listed(list).indexOf(QStringLiteral("0100")));
        // The period is 10/04 08:00 to 20/04 08:00, the times coming from the 08:00 time pickers.
        child<DateEdit>(&list, "edDateD")->setDate(QDate(2026, 4, 10));
        child<DateEdit>(&list, "edDateF")->setDate(QDate(2026, 4, 20));
        child<QPushButton>(&list, "Button1")->click();
        // Listed in descending number order: 0105 starts at 07:59 inside, 0102 ends at 08:01
        // inside, and 0101 starts inside; 0103 and 0104 touch only the bounds.
        const QStringList probed{"0105", "0102", "0101"};
        QCOMPARE(listed(list), probed);
        QCOMPARE(status(list), QStringLiteral("3 Client(s)"));

        // Later reloads re-run the probe as it was asked, whatever the pickers say now.
        child<DateEdit>(&list, "edDateF")->setDate(QDate(2026, 4, 11));
        setModalRunner([](QDialog *) { return int(QDialog::Rejected); });
        // A rejected modify reloads the list, and the probe filter stays in force.
        child<QToolButton>(&list, "btnModif")->click();
        QCOMPARE(listed(list), probed);
        // The list is on 0105, the first probe row, which the delete below removes.
        QCOMPARE(list.currentKey(), QStringLiteral("0105"));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        // The delete reloads with the same probe, so only the two remaining matches show.
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(listed(list), (QStringList{"0102", "0101"}));
    }

    // Menu entries, the print documents, the menu buttons' pop-up placement, and the row commands
    // reached from the menu.
    void menus()
    {
        PromptRecorder prompts;
        QList<Opened> opened;
        // The default runner records contract screens and rejects everything.
        setModalRunner([&](QDialog *d) { return record(d, &opened); });
        TfrmListContrat list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Separators are written as "-" so a menu's layout can be compared as one list.
        const auto entries = [](QMenu *menu) {
            QStringList texts;
            for (QAction *a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return texts;
        };
        // pmMenu is the list's main pop-up menu.
        auto *menu = child<QMenu>(&list, "pmMenu");
        QCOMPARE(entries(menu),
                 (QStringList{"Nouveau ", "Supprimer l'enregistrement", "Modifier les informations", "-",
                              "Facture", "-", "Chercher", "-", "Imprimer ...", "-", "Fermer"}));
        QCOMPARE(entries(child<QMenu>(&list, "pmMenuPrint")),
                 (QStringList{"Réservation", "-", "Contrat de location", "Contrat de location - verso",
                              "Fiche de descriptive"}));
        // pmPrint has the same documents as the print submenu, without its separator.
        auto *print = child<QMenu>(&list, "pmPrint");
        QCOMPARE(entries(print), (QStringList{"Réservation", "Contrat de location",
                                              "Contrat de location - verso", "Fiche de descriptive"}));
        // Each entry shows its document for the current row; the sheet asks first.
        QStringList shown;
        // Previews are named by the part of their title before " - "; any other dialog by its
        // class name.
        setModalRunner([&](QDialog *d) {
            shown << (qobject_cast<TfrmPreview *>(d) ? d->windowTitle().section(QStringLiteral(" - "), 0, 0)
                                                     : d->metaObject()->className());
            return int(QDialog::Rejected);
        });
        // Triggers the four print entries in order.
        for (QAction *a : print->actions())
            a->trigger();
        // Puts back the recording runner for the menu checks below.
        setModalRunner([&](QDialog *d) { return record(d, &opened); });
        QCOMPARE(shown.size(), 4);
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("Bon de res")), qPrintable(shown.join('|')));
        // The fourth entry shows a TfrmFicheTech first; because it is rejected, no preview follows
        // it.
        QCOMPARE(shown.at(3), QStringLiteral("TfrmFicheTech"));
        QCOMPARE(shown.mid(1, 2), (QStringList{"Contrat de location", "Contrat de location"}));

        auto *btnMenu = child<QToolButton>(&list, "btnMenu");
        QCOMPARE(btnMenu->text(), QStringLiteral("&Menu"));
        btnMenu->click();
        QTRY_VERIFY(menu->isVisible());
        // The pop-up opens directly under the menu button.
        QCOMPARE(menu->geometry().top(), btnMenu->mapToGlobal(QPoint(0, btnMenu->height())).y());
        menu->close();
        auto *btnPrint = child<QToolButton>(&list, "btnPrint");
        QCOMPARE(btnPrint->text(), QStringLiteral("Imprimer"));
        btnPrint->click();
        QTRY_VERIFY(print->isVisible());
        print->close();

        // Row 2 is 0002.
        list.grid()->selectRow(2);
        child<QAction>(&list, "mnModif")->trigger();
        child<QAction>(&list, "mnNew")->trigger();
        QCOMPARE(opened.size(), 2);
        // Modify opened on the current record with navigation; New opened empty.
        QCOMPARE(opened.at(0).recordKey, QStringLiteral("0002"));
        QVERIFY(opened.at(0).navigates);
        QVERIFY(opened.at(1).recordKey.isEmpty());
        // Neither command asked anything.
        QVERIFY(prompts.entries().isEmpty());

        // Close hides the list.
        child<QAction>(&list, "mnClose")->trigger();
        QVERIFY(!list.isVisible());
    }

    // "Facture" makes the current record's generated lines from its stored values and shows
    // them with the record's header; the list itself stays as it was.
    void invoiceOfTheCurrentRow()
    {
        // Skipped unless the local files are in use, for the reason given.
        LOCAL_FILES_ONLY("reads the stored lines raw: the server gives typed NULLs");
        m_db->exec(QStringLiteral(
            "INSERT INTO FFACT (NUMCTR, CODE, DESIG, TOT) VALUES ('0003', '01', 'ANCIENNE', 1), "
            "('0003', '04', 'CARBURANT', 25000000), ('0001', '03', 'AUTRE', 1)"));
        TfrmListContrat list;
        list.show();
        list.grid()->selectRow(NewestFirst.indexOf("0003"));
        QStringList seen;
        setModalRunner([&](QDialog *d) {
            // Only the invoice screen is inspected; any other dialog is rejected.
            auto *screen = qobject_cast<TfrmFact *>(d);
            if (!screen)
                return int(QDialog::Rejected);
            d->show();
            // The first entry is the record key the invoice screen was given.
            seen << screen->RecordKey;
            for (const char *name : {"edNumFCT", "edDateFct", "edClient", "edMP", "edRefFCT"})
                seen << child<QLineEdit>(d, name)->text();
            // Adds a record while the invoice is open; the list still matching NewestFirst
            // afterwards shows it was not reloaded.
            if (seen.first() == QLatin1String("0003"))
                addRental("0009", "C", "0001", "002", "2026-03-31", "2026-03-31 08:00", "2026-04-01 08:00",
                          0);
            return int(QDialog::Rejected);
        });
        PromptRecorder prompts;
        child<QToolButton>(&list, "btnFact")->click();
        QVERIFY(prompts.entries().isEmpty());
        // Number and date come from 0003; ZERROUK is client 0001; MP '0' reads as "Espèces"; REFMP
        // is empty.
        QCOMPARE(seen, (QStringList{"0003", "0003", "01/03/2026", "ZERROUK", "Espèces", ""}));
        // 3 days 8 hours: 4 billed days; 200 km driven, within the allowance; no damages.
        QSqlQuery q(m_db->db());
        // Reads the raw columns, ordered so that the expected lines are deterministic.
        QVERIFY(
            q.exec(QStringLiteral("SELECT NUMCTR, CODE, DESIG, QTE, TOT FROM FFACT ORDER BY NUMCTR, CODE")));
        QStringList lines;
        while (q.next())
            lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString()}
                         .join(QLatin1Char('|'));
        QCOMPARE(lines,
                 (QStringList{"0001|03|AUTRE||1", "0003|03|LOCATION DE VOITURE 4 JOUR(S)|40000|120000000",
                              "0003|04|CARBURANT||25000000"}));
        // The list order and current row are unchanged, and 0009 is absent.
        QCOMPARE(listed(list), NewestFirst);
        QCOMPARE(list.currentKey(), QStringLiteral("0003"));

        // The menu entry does the same for the row it is on.
        seen.clear();
        // Row 0 is 0005, so its invoice screen is the one opened.
        list.grid()->selectRow(0);
        child<QAction>(&list, "mnFact")->trigger();
        QCOMPARE(seen.value(0), QStringLiteral("0005"));
    }

    void mainWindowCommandOpensTheList()
    {
        // The contract command registered by the rentals module opens the list.
        ScreenCommandMap commands;
        // Adds the rentals screens, Contrat among them, to the map.
        RentalsCommands::add(&commands);
        QVERIFY(commands.count(ScreenCommand::Contrat));
        QString seen;
        setModalRunner([&](QDialog *d) {
            if (auto *list = qobject_cast<TfrmListContrat *>(d)) {
                d->show();
                seen = list->windowTitle() + QLatin1Char(' ') + status(*list);
            }
            return int(QDialog::Rejected);
        });
        // Runs the command with a null argument; the list then opens through the modal runner.
        commands.at(ScreenCommand::Contrat)(nullptr);
        // The list loaded its six records before being shown.
        QCOMPARE(seen, QStringLiteral("Contrats de location 6 Client(s)"));
    }

private:
    // Notes the key and navigation state of a contract screen; every dialog is rejected, so the
    // list treats nothing as saved.
    static int record(QDialog *d, QList<Opened> *opened)
    {
        if (auto *screen = qobject_cast<TfrmContrat *>(d))
            opened->append({screen->RecordKey, bool(screen->Navigate)});
        return int(QDialog::Rejected);
    }
    // Dates "YYYY-MM-DD", moments "YYYY-MM-DD HH:MM", the deposit in Dinars.
    void addRental(const char *number, const char *state, const char *client, const char *car,
                   const char *date, const char *start, const char *end, qint64 caution)
    {
        // Converts the char number and passes it to the QString overload.
        addRental(QString::fromLatin1(number), state, client, car, date, start, end, caution);
    }
    // Inserts one FCTR row with fixed rates, kilometres 1000 to 1200, year 2026 and driver 01;
    // "2026-03-01 10:00" becomes date "2026-03-01" and time "10:00:00".
    void addRental(const QString &number, const char *state, const char *client, const char *car,
                   const char *date, const char *start, const char *end, qint64 caution)
    {
        // Moments must be exactly "YYYY-MM-DD HH:MM", because they are split by position.
        const QString s = QString::fromLatin1(start), e = QString::fromLatin1(end);
        m_db->exec(
            QStringLiteral(
                "INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                "DATEF_CTR, HREF_CTR, TARIF, TVA, TARIFKMSUP, KMDP, KMAR, KMSUP, REMISE, AVANCE, "
                "CAUTION, DOMAGE, MP, REFMP, NB, DRIVER_1, DRIVER_2) VALUES (?, '2026', ?, ?, ?, ?, ?, "
                "?, ?, ?, 30000000, 190000, 200000, 1000, 1200, 0, 0, 0, ?, 0, '0', '', '', '01', '')"),
            {number, QString::fromLatin1(date), QString::fromLatin1(state), QString::fromLatin1(client),
             QString::fromLatin1(car), s.left(10), s.mid(11) + QStringLiteral(":00"), e.left(10),
             e.mid(11) + QStringLiteral(":00"), caution * Money::Scale});
    }
    // Adds invoice lines with codes "01", "02", ... for the given contract number.
    void addLines(const char *number, int lines)
    {
        for (int i = 0; i < lines; ++i)
            m_db->exec(
                QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG) VALUES (?, ?, 'LIGNE')"),
                {QString::fromLatin1(number), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))});
    }
    // Returns the first value of the query as an int, for COUNT(*) checks.
    int count(const char *sql) const { return m_db->scalar(QString::fromLatin1(sql)).toInt(); }
    // Centre of the current row's column 1, in viewport coordinates, as mouse events on the
    // viewport expect.
    static QPoint visibleRowCentre(TfrmListContrat &list)
    {
        return list.grid()->visualRect(list.grid()->model()->index(list.currentRow(), 1)).center();
    }

    // Created in init() and destroyed in cleanup(), one per test function.
    std::unique_ptr<TestDatabase> m_db;
};

// Generates main() with a QApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestContractList)
#include "tst_contractlist.moc"
