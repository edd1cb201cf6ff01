/*
 * Tests the reservation list screen and the functions behind it against a fresh test database
 * seeded with six rental records. The screen tests drive TfrmListReserv through its buttons, menu
 * entries, keys and grid clicks. They use setModalRunner to catch each nested dialog (reservation
 * screen, client picker, print preview), record how it was opened and close it, and a
 * PromptRecorder to answer the delete confirmation. The lower tests call ReservationList::prepare
 * and DeleteRentalRecord directly. Each test then checks the listed NUMCTR values, their order and
 * the FCTR and FFACT row counts.
 */
#include "core/clock.h"
#include "core/sharedvalues.h"
#include "masters/tfrmlistclient.h"
#include "promptrecorder.h"
#include "records/rentalrecord.h"
#include "rentals/reservationlist.h"
#include "rentals/tfrmlistreserv.h"
#include "rentals/tfrmrentalscommands.h"
#include "rentals/tfrmreservation.h"
#include "reports/tfrmpreview.h"
#include "store/sqllistmodel.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

namespace
{

// Bounds of the month that the seeded records cluster around; March31 is also the fixed "today"
// set in init.
const QDate March1(2026, 3, 1);
const QDate March31(2026, 3, 31);

// The grid's model loads lazily, so rowCount counts only fetched rows; fetchAll first makes the
// loop cover every record the query selects.
QStringList listed(MasterListModel &model)
{
    model.fetchAll();
    QStringList numbers;
    for (int r = 0; r < model.rowCount(); ++r)
        numbers << model.value(r, QStringLiteral("NUMCTR")).toString();
    return numbers;
}

// Reads the numbers shown by the screen's own grid model.
QStringList listed(TfrmListReserv &list)
{
    return listed(*list.grid()->listModel());
}

// What a nested screen was given when it opened.
struct Opened {
    QString kind;      // "reservation" or "client picker"
    QString recordKey; // reservation
    QString days;      // reservation: the day count preset (empty without presets)
    // Reservation: the rate and advance field texts, which a new reservation presets to "0.00".
    QString rate;
    QString advance;
    bool pickMode = false; // client picker
};

} // namespace

// The reservation list: which rental records a period and a client select, in which order,
// and the delete that takes a record's invoice lines with it.
class TestReservationList : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test, so each test starts from the same six records whatever the one
    // before it deleted or added. The fixed clock at March 31, 10:00 makes the default window Sep
    // 29, 2025 to March 31, 2026.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        Clock::setFixed(QDateTime(March31, QTime(10, 0)));
        // Only clients 0001 and 0002 exist, so a record for client 9999 has no name to join.
        m_db->exec(
            QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK'), ('0002', 'AMRANI')"));
        // Only cars 001 and 002 exist, so car 777 joins nothing.
        m_db->exec(
            QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'CLIO', '12345-116-16'), "
                           "('002', 'POLO', '54321-118-31')"));
        // Starts on both sides of March and on both its bounds; an unknown client and car.
        addRental(QStringLiteral("0001"), QStringLiteral("0001"), QStringLiteral("001"), QDate(2026, 2, 28),
                  QDate(2026, 3, 2));
        // State C. The listings below include 0002 and 0005 beside the R records, so the state
        // does not filter them out.
        addRental(QStringLiteral("0002"), QStringLiteral("0001"), QStringLiteral("001"), March1,
                  QDate(2026, 3, 5), "C");
        addRental(QStringLiteral("0003"), QStringLiteral("0002"), QStringLiteral("002"), QDate(2026, 3, 10),
                  QDate(2026, 3, 20));
        // Client 9999 is absent from FCLD. It starts on the window's last day and has the latest
        // return (April 2) of any listed record, so it comes first.
        addRental(QStringLiteral("0004"), QStringLiteral("9999"), QStringLiteral("001"), March31,
                  QDate(2026, 4, 2));
        // Car 777 is absent from FCARS, so its vehicle and plate columns show empty.
        addRental(QStringLiteral("0005"), QStringLiteral("0002"), QStringLiteral("777"), QDate(2026, 3, 15),
                  QDate(2026, 3, 16), "C");
        // Starts April 1, after today, so no March or default window ever lists it.
        addRental(QStringLiteral("0006"), QStringLiteral("0001"), QStringLiteral("002"), QDate(2026, 4, 1),
                  QDate(2026, 4, 3));
    }
    // Drops the dialog catcher and the fixed clock, and frees the database so the next init builds
    // a new one.
    void cleanup()
    {
        setModalRunner(nullptr);
        Clock::reset();
        m_db.reset();
    }

    // Each opening: the last 183 days up to today, all clients, the year in the status bar.
    void showStartsOnTheLastHalfYearOfAllClients()
    {
        // The work year is what stPanel2 is expected to show.
        Shared::setWorkYear(2026);
        // A filter left from an earlier use. The constructor clears it, as checked below, so every
        // opening starts on all clients.
        TfrmListReserv::ClientFilter = QStringLiteral("0002");
        TfrmListReserv list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("Listing des réservations"));
        QCOMPARE(list.width(), 920);
        QCOMPARE(list.minimumWidth(), list.maximumWidth());
        // 183 days before March 31, 2026 is September 29, 2025.
        QCOMPARE(child<DateEdit>(&list, "edDateD")->date(), QDate(2025, 9, 29));
        QCOMPARE(child<DateEdit>(&list, "edDateF")->date(), March31);
        QVERIFY(TfrmListReserv::ClientFilter.isEmpty());
        // Returns in descending order: April 2, March 20, March 16, March 5, March 2. 0006 is left
        // out because it starts after the end bound.
        QCOMPARE(listed(list), (QStringList{"0004", "0003", "0005", "0002", "0001"}));
        QCOMPARE(child<QLabel>(&list, "stPanel1")->text(), QString());
        QCOMPARE(child<QLabel>(&list, "stPanel2")->text(), QStringLiteral("2026"));
        QVERIFY(child<QPushButton>(&list, "btnOk")->isDefault());
        for (const char *name : {"btnModif", "btnDelete", "btnPrint"})
            QVERIFY2(child<QToolButton>(&list, name)->isEnabled(), name);

        // Even rows shaded, odd ones on the grid's colour.
        const QAbstractItemModel *model = list.grid()->model();
        // Row 1 gets a light grey brush while row 0 has no background at all, so the grid's own
        // colour shows there.
        QCOMPARE(model->data(model->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(234, 234, 234));
        QVERIFY(!model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
    }

    // Changing the pickers alone does not re-run the list; only Return in a picker or OK does.
    void periodPickersAndOk()
    {
        TfrmListReserv list;
        list.show();
        child<DateEdit>(&list, "edDateD")->setDate(March1);
        child<DateEdit>(&list, "edDateF")->setDate(March31);
        // Still the five rows of the default window, because nothing has re-run yet.
        QCOMPARE(listed(list).size(), 5);
        // Return re-runs the list on March 1 to 31, so 0001, which starts February 28, drops out.
        QTest::keyClick(child<DateEdit>(&list, "edDateF"), Qt::Key_Return);
        QCOMPARE(listed(list), (QStringList{"0004", "0003", "0005", "0002"}));
        // No record starts between March 21 and 30 (0004 starts on the 31st), so the list comes
        // back empty.
        child<DateEdit>(&list, "edDateD")->setDate(QDate(2026, 3, 21));
        child<DateEdit>(&list, "edDateF")->setDate(QDate(2026, 3, 30));
        child<QPushButton>(&list, "btnOk")->click();
        QVERIFY(listed(list).isEmpty());
        // With no current row, every row action is disabled on both the toolbar and the menu,
        // while Add stays available.
        for (const char *name : {"btnModif", "btnDelete", "btnPrint"})
            QVERIFY2(!child<QToolButton>(&list, name)->isEnabled(), name);
        for (const char *name : {"mnModif", "mnDelete", "mnPrint"})
            QVERIFY2(!child<QAction>(&list, name)->isEnabled(), name);
        QVERIFY(child<QToolButton>(&list, "btnAdd")->isEnabled());
    }

    void clientChosenThenOkListsAllAgain()
    {
        TfrmListReserv list;
        list.show();
        QList<Opened> opened;
        QString pick = QStringLiteral("0002");
        // Ignores every dialog but the client picker. It notes the picker's pick mode, then either
        // picks the row for `pick` and clicks OK or clicks Close when `pick` is empty, and hands
        // back the dialog's own result.
        setModalRunner([&](QDialog *d) {
            auto *picker = qobject_cast<TfrmListClient *>(d);
            if (!picker)
                return int(QDialog::Rejected);
            opened.append({QStringLiteral("client picker"), {}, {}, {}, {}, picker->PickMode});
            d->show();
            if (pick.isEmpty()) {
                child<QToolButton>(d, "btnClose")->click();
            } else {
                picker->grid()->locateKey(pick);
                child<QToolButton>(d, "btnOk")->click();
            }
            return d->result();
        });
        // Picking client 0002 sets the shared filter and re-runs the list on it: only 0003 and
        // 0005 belong to 0002.
        child<QToolButton>(&list, "btnFind")->click();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().pickMode);
        QCOMPARE(TfrmListReserv::ClientFilter, QStringLiteral("0002"));
        QCOMPARE(listed(list), (QStringList{"0003", "0005"}));

        // OK clears the client filter as well as re-reading the pickers, so all five rows return.
        child<QPushButton>(&list, "btnOk")->click();
        QVERIFY(TfrmListReserv::ClientFilter.isEmpty());
        QCOMPARE(listed(list).size(), 5);

        // The client whose row is missing is chosen by code through the menu entry.
        child<QAction>(&list, "mnFind")->trigger();
        // The second picker opening picks 0002 again, with the same result as the button.
        QCOMPARE(listed(list), (QStringList{"0003", "0005"}));
        // A cancelled pick clears the filter but leaves the rows shown as they were.
        pick.clear();
        child<QToolButton>(&list, "btnFind")->click();
        // Three picker openings in all: button, menu entry, button.
        QCOMPARE(opened.size(), 3);
        QVERIFY(TfrmListReserv::ClientFilter.isEmpty());
        QCOMPARE(listed(list), (QStringList{"0003", "0005"}));
        // The cleared filter takes effect only on the next OK.
        child<QPushButton>(&list, "btnOk")->click();
        QCOMPARE(listed(list).size(), 5);
    }

    // Each row sets the list's pick mode and how a row is chosen. A row with neither click nor
    // Enter presses Escape instead.
    void pickAndDoubleClick_data()
    {
        QTest::addColumn<bool>("pickMode");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("enter"); // the row chosen with the arrows and Enter instead
        QTest::newRow("pick a contract row") << true << true << false;
        QTest::newRow("pick mode closed without") << true << false << false;
        QTest::newRow("browse double-click modifies") << false << true << false;
        QTest::newRow("pick with Enter") << true << true << true;
        QTest::newRow("browse Enter modifies") << false << true << true;
    }
    void pickAndDoubleClick()
    {
        QFETCH(bool, pickMode);
        QFETCH(bool, doubleClick);
        QFETCH(bool, enter);
        QList<Opened> opened;
        // Every nested dialog is recorded and rejected, so a modify leaves no changes behind.
        setModalRunner([&](QDialog *d) { return record(d, &opened); });
        TfrmListReserv list;
        list.PickMode = pickMode;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MasterGrid *grid = list.grid();
        if (enter) {
            // The grid holds focus once the screen shows, so the arrow keys reach it. Two Downs
            // from row 0 land on row 2, the same row the double-click targets.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (doubleClick) {
            // Row 2 of the default order is 0005.
            const QRect row = grid->visualRect(grid->model()->index(2, 1));
            // A double-click's first click makes the row current.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            QTest::keyClick(grid, Qt::Key_Escape);
        }
        // Pick mode closes the list, keeps the chosen code and opens nothing. Browse mode opens
        // that row's reservation and stays open.
        if (pickMode) {
            QVERIFY(!list.isVisible());
            QCOMPARE(list.PickedCode, doubleClick ? QStringLiteral("0005") : QString());
            QVERIFY(opened.isEmpty());
        } else {
            QVERIFY(list.isVisible());
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first().recordKey, QStringLiteral("0005"));
            QVERIFY(list.PickedCode.isEmpty());
        }
    }

    // Modify opens the row's record and leaves the list as it was; Enter does the same, and
    // on an empty list opens a blank screen without the presets of a new reservation.
    void modifyAndEnter()
    {
        // Adds 0007, which falls inside the default window, during the first opening only. If a
        // modify re-ran the list, six rows would show instead of five.
        QList<Opened> opened;
        setModalRunner([&](QDialog *d) {
            const int result = record(d, &opened);
            if (opened.size() == 1) // a record added meanwhile must not show: no re-run
                addRental(QStringLiteral("0007"), QStringLiteral("0001"), QStringLiteral("001"), March1,
                          March31);
            return result;
        });
        TfrmListReserv list;
        list.show();
        list.grid()->locateKey(QStringLiteral("0002"));
        child<QToolButton>(&list, "btnModif")->click();
        // Return on the grid acts as Modify on the current row.
        QTest::keyClick(list.grid(), Qt::Key_Return);
        child<QAction>(&list, "mnModif")->trigger();
        // Button, Return and menu entry each opened 0002. An existing record gets no day-count
        // preset.
        QCOMPARE(opened.size(), 3);
        for (const Opened &o : opened) {
            QCOMPARE(o.kind, QStringLiteral("reservation"));
            QCOMPARE(o.recordKey, QStringLiteral("0002"));
            QVERIFY(o.days.isEmpty());
        }
        QCOMPARE(listed(list).size(), 5);

        // Empties FCTR so the re-run below finds no row.
        m_db->exec(QStringLiteral("DELETE FROM FCTR"));
        child<QPushButton>(&list, "btnOk")->click();
        QVERIFY(listed(list).isEmpty());
        opened.clear();
        // Modify needs a current row, so nothing opens.
        child<QToolButton>(&list, "btnModif")->click();
        QVERIFY(opened.isEmpty());
        // The keypad Enter key still opens a reservation screen on an empty list, with no record
        // key and no presets.
        QTest::keyClick(list.grid(), Qt::Key_Enter);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().kind, QStringLiteral("reservation"));
        QVERIFY(opened.first().recordKey.isEmpty());
        QVERIFY(opened.first().days.isEmpty());
        QVERIFY(list.isVisible());
    }

    // A new reservation: presets, then the list re-run on the period and client in force
    // (not on pickers changed without "OK").
    void newReservationRerunsTheSameList()
    {
        QList<Opened> opened;
        TfrmListReserv list;
        list.show();
        // Picks client 0002 and accepts, so the list filters on that client.
        setModalRunner([](QDialog *d) {
            d->show();
            qobject_cast<TfrmListClient *>(d)->grid()->locateKey(QStringLiteral("0002"));
            d->accept();
            return d->result();
        });
        child<QToolButton>(&list, "btnFind")->click();
        QCOMPARE(listed(list), (QStringList{"0003", "0005"}));
        // Moved without OK, so a re-run must ignore these 2020 dates, which would list nothing.
        child<DateEdit>(&list, "edDateD")->setDate(QDate(2020, 1, 1));
        child<DateEdit>(&list, "edDateF")->setDate(QDate(2020, 1, 2));
        // Saves two records during the new screen, both starting March 1: 0007 for client 0002 and
        // 0008 for client 0001.
        setModalRunner([&](QDialog *d) {
            const int result = record(d, &opened);
            addRental(QStringLiteral("0007"), QStringLiteral("0002"), QStringLiteral("001"), March1,
                      QDate(2026, 3, 25));
            addRental(QStringLiteral("0008"), QStringLiteral("0001"), QStringLiteral("001"), March1,
                      QDate(2026, 3, 25));
            return result;
        });
        child<QAction>(&list, "mnNew")->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().recordKey.isEmpty());
        // Presets of a new reservation: 2 days, zero rate and advance.
        QCOMPARE(opened.first().days, QStringLiteral("2"));
        QCOMPARE(opened.first().rate, QStringLiteral("0.00"));
        QCOMPARE(opened.first().advance, QStringLiteral("0.00"));
        // The re-run happens although the screen was rejected. It keeps client 0002 and the window
        // in force, so 0007 (return March 25) shows first and 0008 of client 0001 does not.
        QCOMPARE(listed(list), (QStringList{"0007", "0003", "0005"}));
    }

    void deleteAsksThenTakesInvoiceLines_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("yes") << true << false;
        QTest::newRow("no") << false << false;
        QTest::newRow("Delete key, yes") << true << true;
        QTest::newRow("Delete key, no") << false << true;
    }
    // Gives 0003 two invoice lines and 0005 one, so the counts show whose lines go.
    void deleteAsksThenTakesInvoiceLines()
    {
        QFETCH(bool, yes);
        QFETCH(bool, byKey);
        addLines(QStringLiteral("0003"), 2);
        addLines(QStringLiteral("0005"), 1);
        PromptRecorder prompts;
        prompts.answer(yes ? Prompt::Answer::Yes : Prompt::Answer::No);
        TfrmListReserv list;
        list.show();
        // Makes 0003 the current row; both the Delete key and the button act on it.
        list.grid()->locateKey(QStringLiteral("0003"));
        if (byKey)
            QTest::keyClick(list.grid(), Qt::Key_Delete);
        else
            child<QToolButton>(&list, "btnDelete")->click();
        // Exactly one confirmation, whichever way the delete was started.
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral(
                     "confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?")});
        // On Yes, 0003 and its two lines go: FFACT keeps only 0005's line and FCTR keeps 5 of 6.
        // On No, nothing changes.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'")), yes ? 0 : 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'")), yes ? 0 : 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT")), yes ? 1 : 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), yes ? 5 : 6);
        // The list re-runs after a confirmed delete, dropping 0003 and keeping the rest in order.
        QCOMPARE(listed(list), yes ? (QStringList{"0004", "0005", "0002", "0001"})
                                   : (QStringList{"0004", "0003", "0005", "0002", "0001"}));
    }

    // The grid loads lazily, so its statement is still open when the delete commits.
    void deleteWhileTheListIsPartlyLoaded()
    {
        // Skipped on the server driver, which reads a whole result at once and leaves nothing
        // unfetched.
        LOCAL_FILES_ONLY("the server driver reads a result whole, nothing is left to fetch");
        // 600 more records numbered 0100 to 0699, all inside the default window, which now selects
        // 605 records.
        for (int i = 100; i < 700; ++i)
            addRental(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("0001"),
                      QStringLiteral("001"), March1, March31);
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        TfrmListReserv list;
        list.show();
        // Confirms that part of the result is still unfetched when the delete runs.
        QVERIFY(list.grid()->listModel()->canFetchMore());
        list.grid()->goToRow(3);
        const QString number = list.grid()->currentText(QStringLiteral("NUMCTR"));
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = ?"), {number}).toInt(),
                 0);
        // 605 records less the deleted one. recordCount counts the re-run's full result, not just
        // its fetched rows.
        QCOMPARE(list.grid()->listModel()->recordCount(), 604);
    }

    void menuEntriesActLikeTheirButtons()
    {
        PromptRecorder prompts;
        TfrmListReserv list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The menu order, separators included, with Select a client sitting between the row
        // actions and Print.
        auto *menu = child<QMenu>(&list, "pmMenu");
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{"Nouvelle", "Modifier", "Supprimer l'enregistrement", "-",
                                       "Sélectionner un client", "-", "Imprimer", "-", "Fermer"}));
        auto *btnMenu = child<QToolButton>(&list, "btnMenu");
        QCOMPARE(btnMenu->text(), QStringLiteral("Menu"));
        btnMenu->click();
        QTRY_VERIFY(menu->isVisible());
        // The menu pops up 5 pixels below the bottom edge of the Menu button.
        QCOMPARE(menu->geometry().top(), btnMenu->mapToGlobal(QPoint(0, btnMenu->height())).y() + 5);
        menu->close();

        // Print shows the current row's reservation voucher in the preview.
        QStringList previews;
        // Notes the preview's title and its lNumero text, then closes it.
        setModalRunner([&](QDialog *d) {
            if (auto *preview = qobject_cast<TfrmPreview *>(d))
                previews << preview->windowTitle() + QLatin1Char('|') +
                                preview->document().value(QStringLiteral("lNumero"));
            return int(QDialog::Rejected);
        });
        const QString number = list.grid()->currentText(QStringLiteral("NUMCTR"));
        child<QAction>(&list, "mnPrint")->trigger();
        child<QToolButton>(&list, "btnPrint")->click();
        setModalRunner(nullptr);
        QCOMPARE(previews.size(), 2);
        // The voucher number starts with the current row's NUMCTR followed by a slash.
        QVERIFY2(previews.first().startsWith(QStringLiteral("Bon de resérvation - 1 page|") + number +
                                             QLatin1Char('/')),
                 qPrintable(previews.first()));
        // Printing asks no question.
        QVERIFY(prompts.entries().isEmpty());
        // The menu delete asks the same confirmation; answering No keeps the record.
        prompts.answer(Prompt::Answer::No);
        child<QAction>(&list, "mnDelete")->trigger();
        QCOMPARE(prompts.entries().size(), 1);
        child<QAction>(&list, "mnClose")->trigger();
        QVERIFY(!list.isVisible());
    }

    // Sorting happens on each title click rather than on a fixed order.
    void titleClickSortsOnThatColumn()
    {
        TfrmListReserv list;
        list.show();
        // Column 1 is "Date Départ": ascending starts February 28, March 1, 10, 15 and 31.
        list.grid()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(listed(list), (QStringList{"0001", "0002", "0003", "0005", "0004"}));
        list.grid()->horizontalHeader()->sectionClicked(0);
        // Only the first three are checked; 0004, with no client name, comes first.
        QCOMPARE(listed(list).mid(0, 3), (QStringList{"0004", "0003", "0005"}));
        // A sort puts the current row back on the first row.
        QCOMPARE(list.grid()->currentRow(), 0);
    }

    void mainWindowCommandOpensTheList()
    {
        ScreenCommandMap commands;
        RentalsCommands::add(&commands);
        // The rentals module registers the list command in the main window's map.
        QVERIFY(commands.count(ScreenCommand::ListReserve));
        QString seen;
        setModalRunner([&](QDialog *d) {
            if (auto *list = qobject_cast<TfrmListReserv *>(d)) {
                d->show();
                seen = list->windowTitle() + QLatin1Char(' ') + QString::number(listed(*list).size());
            }
            return int(QDialog::Rejected);
        });
        // Run with no parent. The catcher shows the list, which loads its rows, and then counts
        // them.
        commands.at(ScreenCommand::ListReserve)(nullptr);
        QCOMPARE(seen, QStringLiteral("Listing des réservations 5"));
    }

    // Each row gives the window bounds, an optional client code and the expected numbers in order.
    void periodAndClient_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("March, bounds included, newest return first")
            << March1 << March31 << QString() << QStringList{"0004", "0003", "0005", "0002"};
        // Both bounds on one day: only 0004 starts on March 31.
        QTest::newRow("one day") << March31 << March31 << QString() << QStringList{"0004"};
        QTest::newRow("client") << March1 << March31 << QStringLiteral("0002") << QStringList{"0003", "0005"};
        // The client filter matches the record's own code even when FCLD has no such client.
        QTest::newRow("client without row")
            << March1 << March31 << QStringLiteral("9999") << QStringList{"0004"};
        // Only 0006 starts in April, and it belongs to 0001.
        QTest::newRow("client outside the period")
            << QDate(2026, 4, 1) << QDate(2026, 4, 30) << QStringLiteral("0002") << QStringList{};
        // A start after the end selects nothing and raises no error.
        QTest::newRow("reversed period") << March31 << March1 << QString() << QStringList{};
    }
    // Calls prepare and open directly, without a screen, so the query alone is tested.
    void periodAndClient()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, client);
        QFETCH(QStringList, numbers);
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), from, to, client);
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        QCOMPARE(listed(model), numbers);
        // recordCount agrees with the fetched rows, so no record is counted twice or missed.
        QCOMPARE(model.recordCount(), numbers.size());
    }

    // The list reads the window by return date within the bounds of the records' lengths: a
    // record without a return date, one that ends before it starts, ties on the return date
    // and a record longer than any before it (saved after a first opening) keep their places.
    void oddRecordsKeepTheirPlaces()
    {
        // Two records without a return date, return time or year.
        m_db->exec(QStringLiteral(
            "INSERT INTO FCTR (NUMCTR, ETAT, CLIENT, CAR, DATED_CTR) VALUES "
            "('0010', 'R', '0001', '001', '2026-03-12'), ('0011', 'R', '0001', '001', '2026-03-13')"));
        // Returns a month before it starts.
        addRental(QStringLiteral("0012"), QStringLiteral("0001"), QStringLiteral("002"), QDate(2026, 3, 20),
                  QDate(2026, 2, 20));
        // Shares 0003's return date of March 20.
        addRental(QStringLiteral("0013"), QStringLiteral("0002"), QStringLiteral("001"), QDate(2026, 3, 18),
                  QDate(2026, 3, 20));
        // Builds a fresh model for each call, so the second call sees records written after the
        // first. It returns the error, or "count" when recordCount disagrees, so one compare
        // reports any failure.
        const auto numbers = [&] {
            MasterListModel model;
            ReservationList::prepare(&model, m_db->db(), March1, March31, QString());
            QString error;
            if (!model.open(&error))
                return QStringList{error};
            const QStringList rows = listed(model);
            return model.recordCount() == rows.size() ? rows : QStringList{QStringLiteral("count")};
        };
        // 0013 comes before 0003 on their tie. 0012 (return February 20) follows 0002 (March 5).
        // The two without a return date come last, 0011 before 0010.
        QCOMPARE(numbers(), (QStringList{"0004", "0013", "0003", "0005", "0002", "0012", "0011", "0010"}));

        // March 2 to December 31 is 304 days, far longer than any record already present, whose
        // longest run is 10 days.
        Records::RentalRecord longer;
        longer.number = QStringLiteral("0014");
        longer.client = QStringLiteral("0002");
        longer.car = QStringLiteral("002");
        longer.dateD = QDate(2026, 3, 2);
        longer.dateF = QDate(2026, 12, 31);
        QString number, error;
        QVERIFY2(
            Records::writeRentalRecord(m_db->db(), longer, QStringLiteral("R"), 2026, false, &number, &error),
            qPrintable(error));
        // Written through the record writer, 0014 comes first with the latest return, and every
        // other record keeps its place.
        QCOMPARE(numbers(),
                 (QStringList{"0014", "0004", "0013", "0003", "0005", "0002", "0012", "0011", "0010"}));
    }

    // Checks the seven shown titles and their joined texts on the March window.
    void columnsShowJoinedNamesOrNothing()
    {
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), March1, March31, QString());
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        QStringList titles;
        for (int c = 0; c < 7; ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Client", "Date Départ", "Heure Dép.", "Date Retour", "Heure Ret.",
                                      "Véhicule", "Immat."}));
        // Row 0 is 0004. Client 9999 joins no name, so the cell is empty. Dates show as
        // dd/MM/yyyy, and the stored 08:00:00 shows as 08:00.
        QCOMPARE(shownRow(model, 0),
                 (QStringList{"", "31/03/2026", "08:00", "02/04/2026", "18:30", "CLIO", "12345-116-16"}));
        // Row 1 is 0003 with the client's and car's joined names.
        QCOMPARE(shownRow(model, 1), (QStringList{"AMRANI", "10/03/2026", "08:00", "20/03/2026", "18:30",
                                                  "POLO", "54321-118-31"}));
        // Row 2 is 0005. Car 777 joins nothing, so vehicle and plate are empty.
        QCOMPARE(shownRow(model, 2).mid(5), (QStringList{"", ""}));
        // Fields past the seventh have no column entry on the model.
        for (int c = 7; c < model.columnCount(); ++c)
            QVERIFY2(!model.column(c), qPrintable(model.record().fieldName(c)));
    }

    void reopeningWithoutClientDropsIt()
    {
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), March1, March31, QStringLiteral("0001"));
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        // In March, client 0001 starts only 0002. 0001 starts in February and 0006 in April.
        QCOMPARE(listed(model), QStringList{"0002"});
        // Preparing the same model again without a client must drop the earlier filter: 4 records
        // start in March.
        ReservationList::prepare(&model, m_db->db(), March1, March31, QString());
        QVERIFY2(model.open(&error), qPrintable(error));
        QCOMPARE(listed(model).size(), 4);
    }

    void deleteTakesTheRecordsInvoiceLinesOnly()
    {
        addLines(QStringLiteral("0003"), 3);
        addLines(QStringLiteral("0002"), 2);
        // "00030" begins with "0003", so its line shows whether the delete matches the number
        // exactly.
        addLines(QStringLiteral("00030"), 1);
        QString error;
        QVERIFY2(DeleteRentalRecord(m_db->db(), QStringLiteral("0003"), &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'")), 0);
        // 3 lines remain: the two of 0002 and the one of 00030.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT")), 3);
    }

    void failedDeleteKeepsBoth()
    {
        // The failure comes from an SQLite trigger, so the test runs only on local files.
        LOCAL_FILES_ONLY("the failure is an SQLite trigger");
        addLines(QStringLiteral("0003"), 3);
        // Aborts every delete on FCTR with the message 'kept'.
        m_db->exec(QStringLiteral(
            "CREATE TRIGGER FCTR.keep BEFORE DELETE ON FCTR BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        QString error;
        // The call reports failure and passes the trigger's message through the error.
        QVERIFY(!DeleteRentalRecord(m_db->db(), QStringLiteral("0003"), &error));
        QVERIFY2(error.contains(QStringLiteral("kept")), qPrintable(error));
        // Neither the record nor its three lines are removed.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'")), 3);
    }

private:
    // Records what a reservation screen or client picker opened with, and closes it.
    static int record(QDialog *d, QList<Opened> *opened)
    {
        // Reads the screen's fields as they were set when it opened. The Rejected result is what
        // the calling screen receives.
        Opened o;
        if (auto *s = qobject_cast<TfrmReservation *>(d)) {
            o.kind = QStringLiteral("reservation");
            o.recordKey = s->RecordKey;
            o.days = child<QLineEdit>(d, "edNbDays")->text();
            o.rate = child<QLineEdit>(d, "edTarif")->text();
            o.advance = child<QLineEdit>(d, "edAvance")->text();
        } else if (auto *p = qobject_cast<TfrmListClient *>(d)) {
            o.kind = QStringLiteral("client picker");
            o.pickMode = p->PickMode;
        }
        opened->append(o);
        return int(QDialog::Rejected);
    }
    // Every record gets year 2026 and the times 08:00:00 and 18:30:00, which the grid shows as
    // 08:00 and 18:30. Dates are stored as ISO text, and the state defaults to R.
    void addRental(const QString &number, const QString &client, const QString &car, const QDate &start,
                   const QDate &end, const char *state = "R")
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR) VALUES (?, '2026', ?, ?, ?, ?, '08:00:00', ?, '18:30:00')"),
                   {number, QString::fromLatin1(state), client, car, start.toString(Qt::ISODate),
                    end.toString(Qt::ISODate)});
    }
    // Line codes run "00", "01" and so on, so the lines of one record never repeat a code.
    void addLines(const QString &number, int lines)
    {
        for (int i = 0; i < lines; ++i)
            m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG) VALUES (?, ?, 'LIGNE')"),
                       {number, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))});
    }
    // The first column of the first row, as an int.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }
    // The display texts of the seven shown columns of one row.
    static QStringList shownRow(const MasterListModel &model, int row)
    {
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << model.data(model.index(row, c)).toString();
        return texts;
    }

    // Created in init and freed in cleanup, so no test sees another's data.
    std::unique_ptr<TestDatabase> m_db;
};

// Creates the application and runs every private slot above as a test, with init and cleanup
// around each.
QTEST_MAIN(TestReservationList)
#include "tst_reservationlist.moc"
