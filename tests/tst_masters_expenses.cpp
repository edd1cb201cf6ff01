/*
 * Drives the expense entry screen and the expense list through their widgets, against a fresh test
 * database for each test, with the clock pinned so a new expense's default date is known. Each
 * test builds a screen directly, fills fields with setFieldText, confirms with clickValider and
 * then reads the FDEP table back to check what was stored. PromptRecorder captures every message
 * box as a "kind: text" string and gives preset answers. setModalRunner receives the dialogs the
 * list opens so a test can drive them inline. cleanup clears the runner and the clock before
 * dropping the database, so no test's setup leaks into the next.
 */
#include "core/clock.h"
#include "entryscreen.h"
#include "masters/tfrmdepense.h"
#include "masters/tfrmlistdepense.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestExpenses : public QObject
{
    Q_OBJECT
private:
    // Created in init and dropped in cleanup, so every test starts from an empty FDEP table.
    std::unique_ptr<TestDatabase> m_db;

    // Inserts straight into FDEP, bypassing the screen. raw is the stored integer amount, ten
    // thousand times the shown value: 300000000 shows as "30 000.00" in modifyKeepsCode.
    void addExpense(const QString &code, const QString &date, const QString &label, qint64 raw)
    {
        m_db->exec(QStringLiteral("INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES (?, ?, ?, ?)"),
                   {code, date, label, raw});
    }
    // Takes the single result of the query as an int; used for the COUNT(*) checks.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // Pins the current time so the entry screen's default date is known in amountRules.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }
    void cleanup()
    {
        // The runner is global state, so it is cleared before the next test's list can pick it up.
        setModalRunner(nullptr);
        Clock::reset();
        m_db.reset();
    }

    void amountRules_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message"); // empty: saved
        // The stored MONTANT expected when the row saves; it is not read on the error rows.
        QTest::addColumn<qint64>("raw");
        // A blank label is reported first, so the unreadable amount "abc" in this row never gets
        // its own message.
        QTest::newRow("label missing") << "  "
                                       << "abc"
                                       << "La nature de la dépense est manquante !" << qint64(0);
        // Text that does not parse as a number is "incorrect". A value that is empty, zero or
        // below falls under "must be greater than zero" instead.
        QTest::newRow("unreadable") << "CARBURANT"
                                    << "1.2.3"
                                    << "Le Montant de la dépense est incorrect !" << qint64(0);
        QTest::newRow("letters only") << "CARBURANT"
                                      << "abc"
                                      << "Le Montant de la dépense est incorrect !" << qint64(0);
        QTest::newRow("empty") << "CARBURANT"
                               << ""
                               << "Le Montant de la dépense doit être supérieur à zéro !" << qint64(0);
        QTest::newRow("zero") << "CARBURANT"
                              << "0.00"
                              << "Le Montant de la dépense doit être supérieur à zéro !" << qint64(0);
        QTest::newRow("negative") << "CARBURANT"
                                  << "-5"
                                  << "Le Montant de la dépense doit être supérieur à zéro !" << qint64(0);
        // Exponent notation is refused even though it reads as a number. So is a value too large
        // for the amount, and both get the "incorrect" message.
        QTest::newRow("exponent") << "CARBURANT"
                                  << "1e12"
                                  << "Le Montant de la dépense est incorrect !" << qint64(0);
        QTest::newRow("beyond the largest amount") << "CARBURANT"
                                                   << "10000000000"
                                                   << "Le Montant de la dépense est incorrect !" << qint64(0);
        // Spaces group the thousands, and a comma or a point gives the same result: 1250.00 times
        // ten thousand is 12500000.
        QTest::newRow("comma as the decimal mark") << "CARBURANT"
                                                   << "1 250,00"
                                                   << "" << qint64(12500000);
        QTest::newRow("point") << "CARBURANT"
                               << "1 250.00"
                               << "" << qint64(12500000);
    }
    void amountRules()
    {
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(qint64, raw);
        PromptRecorder prompts;
        TfrmDepense s;
        s.show();
        // The screen opens on the first field to fill, not on "Annuler".
        QCOMPARE(s.focusWidget(), child<QLineEdit>(&s, "edLibelle"));
        // A new expense takes the day of the clock fixed in init and starts with a zero amount.
        QCOMPARE(child<DateEdit>(&s, "edDateDep")->date(), QDate(2026, 3, 14));
        QCOMPARE(child<QLineEdit>(&s, "edMontant")->text(), QStringLiteral("0.00"));
        // OK stays disabled until a field is changed.
        QVERIFY(!child<QPushButton>(&s, "btnOk")->isEnabled());
        setFieldText(&s, "edLibelle", label);
        setFieldText(&s, "edMontant", amount);
        clickValider(&s);
        // An empty message means the row must save: no prompt, the dialog accepted, and the first
        // code handed out on an empty table is 000001.
        if (message.isEmpty()) {
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(s.result(), int(QDialog::Accepted));
            QCOMPARE(s.RecordKey, QStringLiteral("000001"));
            QCOMPARE(
                m_db->scalar(QStringLiteral("SELECT MONTANT FROM FDEP WHERE CODE='000001'")).toLongLong(),
                raw);
            // The date is stored as ISO text.
            QCOMPARE(m_db->scalar(QStringLiteral("SELECT DATEDEP FROM FDEP WHERE CODE='000001'")).toString(),
                     QStringLiteral("2026-03-14"));
        } else {
            // On an error exactly one prompt is shown, focus goes back to the field at fault, the
            // screen stays open and nothing is written.
            QCOMPARE(prompts.entries(), QStringList{"error: " + message});
            // Only the label message contains "nature", so it maps to edLibelle; every amount
            // message maps to edMontant.
            const char *field = message.contains(QStringLiteral("nature")) ? "edLibelle" : "edMontant";
            QCOMPARE(s.focusWidget(), child<QWidget>(&s, field));
            QVERIFY(s.isVisible());
            QVERIFY(s.RecordKey.isEmpty());
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDEP")), 0);
        }
    }

    // Opening with RecordKey set loads that row, and saving updates it in place instead of
    // inserting under a new code.
    void modifyKeepsCode()
    {
        addExpense(QStringLiteral("000007"), QStringLiteral("2026-01-05"), QStringLiteral("LOYER"),
                   300000000);
        TfrmDepense s;
        s.RecordKey = QStringLiteral("000007");
        s.show();
        QCOMPARE(child<DateEdit>(&s, "edDateDep")->date(), QDate(2026, 1, 5));
        QCOMPARE(child<QLineEdit>(&s, "edLibelle")->text(), QStringLiteral("LOYER"));
        QCOMPARE(child<QLineEdit>(&s, "edMontant")->text(), QStringLiteral("30 000.00"));
        QVERIFY(!child<QPushButton>(&s, "btnOk")->isEnabled());
        setFieldText(&s, "edMontant", QStringLiteral("31 000.00"));
        clickValider(&s);
        QCOMPARE(s.RecordKey, QStringLiteral("000007"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDEP")), 1);
        // "31 000.00" is stored as 310000000. The untouched date keeps its stored value rather
        // than taking the clock's day.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT MONTANT FROM FDEP")).toLongLong(), qint64(310000000));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT DATEDEP FROM FDEP")).toString(),
                 QStringLiteral("2026-01-05"));
    }

    // The rows are inserted out of date order so that the grid's date ordering can be told apart
    // from code order.
    void listOpensOnLastAndFollowsAddAndDelete()
    {
        addExpense(QStringLiteral("000001"), QStringLiteral("2026-02-01"), QStringLiteral("B"), 10000);
        addExpense(QStringLiteral("000002"), QStringLiteral("2026-01-01"), QStringLiteral("A"), 20000);
        addExpense(QStringLiteral("000003"), QStringLiteral("2026-03-01"), QStringLiteral("C"), 12345670000);
        PromptRecorder prompts;
        TfrmListDepense list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdRD");
        // The grid lists by date, so 000003, the latest, is row 2, and the list opens on that last
        // row.
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("000003"));
        QCOMPARE(grid->currentRow(), 2);
        const int dateCol = grid->listModel()->fieldColumn(QStringLiteral("DATEDEP"));
        const int amountCol = grid->listModel()->fieldColumn(QStringLiteral("MONTANT"));
        // Dates show as day/month/year, and 12345670000 shows as "1 234 567.00".
        QCOMPARE(grid->model()->index(2, dateCol).data().toString(), QStringLiteral("01/03/2026"));
        QCOMPARE(grid->model()->index(2, amountCol).data().toString(), QStringLiteral("1 234 567.00"));
        // CODE is loaded, so currentText can read it, but the column is hidden from view.
        QVERIFY(grid->isColumnHidden(grid->listModel()->fieldColumn(QStringLiteral("CODE"))));

        // The runner fills and confirms the entry screen, and its return stands for the dialog's
        // result. After the add, the list moves to the new row.
        setModalRunner([](QDialog *d) {
            d->show();
            setFieldText(d, "edLibelle", QStringLiteral("ASSURANCE"));
            setFieldText(d, "edMontant", QStringLiteral("500"));
            clickValider(d);
            return d->result();
        });
        child<QToolButton>(&list, "btnAdd")->click();
        // The new expense gets the code after the highest, 000003.
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("000004"));

        // Modify then cancel: the same row stays current.
        setModalRunner([](QDialog *d) {
            d->show();
            child<QPushButton>(d, "btnCancel")->click();
            return d->result();
        });
        // The added row takes the clock's day, the latest of all, so date order is 000002, 000001,
        // 000003, 000004 and row 1 is 000001.
        grid->goToRow(1);
        emit grid->rowDoubleClicked();
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("000001"));

        // With No, nothing is deleted and four rows remain. The Yes below deletes 000001, and the
        // current row moves to 000002, which is listed just before it.
        prompts.answer(Prompt::Answer::No);
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDEP")), 4);
        prompts.answer(Prompt::Answer::Yes);
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FDEP WHERE CODE='000001'")), 0);
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("000002"));
        const QString question =
            QStringLiteral("confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?");
        // The same question is asked each time, whatever the answer.
        QCOMPARE(prompts.entries(), (QStringList{question, question}));

        // By date: 000002, 000003, 000004; by amount 000004 (500.00) comes before 000003.
        grid->titleClick(amountCol);
        // A title click sorts and goes back to the first row. Ascending amounts are 000002 (2.00),
        // then 000004, then 000003.
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->listModel()->value(1, QStringLiteral("CODE")).toString(), QStringLiteral("000004"));
    }

    // With no rows, delete and modify are disabled and only add stays usable.
    void emptyListDisablesDeleteAndModify()
    {
        TfrmListDepense list;
        list.show();
        QVERIFY(!child<QToolButton>(&list, "btnDelete")->isEnabled());
        QVERIFY(!child<QToolButton>(&list, "btnModif")->isEnabled());
        QVERIFY(child<QToolButton>(&list, "btnAdd")->isEnabled());
    }
};

// Generates a main that runs each private slot as a test, with init and cleanup around each one.
QTEST_MAIN(TestExpenses)
#include "tst_masters_expenses.moc"
