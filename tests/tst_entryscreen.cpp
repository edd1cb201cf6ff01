/*
 * Tests the shared EntryScreen behaviour on a minimal subclass and on the expense and driver
 * screens, then calls the master-data validators directly. In TinyScreen, watchFields names the
 * fields whose edits set Modified, enableWhenModified names the buttons that follow that flag, and
 * enterMovesOn names the fields where Return moves on. LoadScope brackets loads done in code so
 * they do not count as edits. The expense screen tests use real key events and a TestDatabase, one
 * of them with triggers that count writes. The validator tests pass strings and read back either
 * the first FieldError, with its message and field name, or the parsed values.
 */
#include "core/clock.h"
#include "masters/mastervalidation.h"
#include "masters/tfrmdepense.h"
#include "masters/tfrmdriver.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgets/widgetentryscreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{

// The smallest entry screen: three watched fields of three kinds, one unwatched, one field that
// refuses what it holds, and the two buttons that follow Modified.
class TinyScreen : public EntryScreen
{
public:
    // Creation order sets the default focus chain, which the Return rows rely on: edDate is
    // expected to move on to chkFlag and edStrict to edFree, although neither target is in
    // enterMovesOn.
    TinyScreen()
    {
        edName = new QLineEdit(this);
        cmbKind = new QComboBox(this);
        cmbKind->addItems({QStringLiteral("A"), QStringLiteral("B")});
        edDate = new QDateEdit(this);
        chkFlag = new QCheckBox(this);
        edStrict = new QLineEdit(this);
        // The pattern asks for exactly four digits, so "1234" is acceptable while "12" is only a
        // partial match that the field refuses to leave on Return; the validator is parented to
        // edStrict and goes with it.
        edStrict->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{4}")), edStrict));
        edFree = new QLineEdit(this);
        btnOk = new QPushButton(QStringLiteral("Valider"), this);
        btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
        auto *form = new QFormLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{edName, cmbKind, edDate, chkFlag, edStrict, edFree,
                                                           btnOk, btnCancel})
            form->addRow(w);
        // edFree is left out, so typing in it must not set Modified; chkFlag is watched but is not
        // given to enterMovesOn.
        watchFields({edName, cmbKind, edDate, chkFlag, edStrict});
        enableWhenModified({btnOk, btnCancel});
        enterMovesOn({edName, cmbKind, edDate, edStrict});
    }

    // shows counts calls so formShowRunsOnceAndLoadIsNoEdit can check that a second show does not
    // run this again.
    void FormShow() override
    {
        ++shows;
        LoadRecord();
    }
    void LoadRecord()
    {
        // The scope spans the whole load, so the four changes below leave Modified off, and
        // editsSetModified expects a reload to clear a Modified set earlier.
        LoadScope loading(this);
        edName->setText(QStringLiteral("LOADED"));
        // Index 1 is "B", so selecting index 0 later is a real change.
        cmbKind->setCurrentIndex(1);
        edDate->setDate(QDate(2024, 3, 15));
        chkFlag->setChecked(true);
    }
    using EntryScreen::LoadScope;
    using EntryScreen::runSave;

    int shows = 0;
    QLineEdit *edName, *edStrict, *edFree;
    QComboBox *cmbKind;
    QDateEdit *edDate;
    QCheckBox *chkFlag;
    QPushButton *btnOk, *btnCancel;
};

} // namespace

class TestEntryScreen : public QObject
{
    Q_OBJECT

private slots:
    // Only the clock is reset here; tests that need a database make their own local TestDatabase.
    void cleanup() { Clock::reset(); }

    // Both buttons must already be disabled before the first show, and the hide and second show
    // check that the load FormShow does happens once and does not count as an edit.
    void formShowRunsOnceAndLoadIsNoEdit()
    {
        TinyScreen s;
        QVERIFY(!s.btnOk->isEnabled());
        s.show();
        s.hide();
        s.show();
        QCOMPARE(s.shows, 1);
        QCOMPARE(s.edName->text(), QStringLiteral("LOADED"));
        QVERIFY(!s.isModified());
        QVERIFY(!s.btnOk->isEnabled());
        QVERIFY(!s.btnCancel->isEnabled());
    }

    void editsSetModified_data()
    {
        // change selects the edit made in the switch below; 4 is the control row that types into
        // the unwatched edFree.
        QTest::addColumn<int>("change");
        QTest::newRow("typed in a line edit") << 0;
        QTest::newRow("other item of a drop-down") << 1;
        QTest::newRow("other date") << 2;
        QTest::newRow("box unticked") << 3;
        QTest::newRow("unwatched field") << 4;
    }
    void editsSetModified()
    {
        QFETCH(int, change);
        TinyScreen s;
        s.show();
        // Spying starts after show, so only signals caused by the edit below are counted.
        QSignalSpy spy(&s, &EntryScreen::modifiedChanged);
        switch (change) {
        case 0:
            QTest::keyClicks(s.edName, QStringLiteral("X"));
            break;
        case 1:
            s.cmbKind->setCurrentIndex(0);
            break;
        case 2:
            s.edDate->setDate(QDate(2024, 3, 16));
            break;
        case 3:
            s.chkFlag->click();
            break;
        default:
            QTest::keyClicks(s.edFree, QStringLiteral("X"));
            break;
        }
        // Only case 4 leaves Modified, both buttons and the signal count untouched; every other
        // edit must emit modifiedChanged exactly once.
        const bool expected = change != 4;
        QCOMPARE(s.isModified(), expected);
        QCOMPARE(s.btnOk->isEnabled(), expected);
        QCOMPARE(s.btnCancel->isEnabled(), expected);
        QCOMPARE(spy.count(), expected ? 1 : 0);

        // Loading again discards the state.
        s.LoadRecord();
        QVERIFY(!s.isModified());
        QVERIFY(!s.btnOk->isEnabled());
    }

    void refreshScopeKeepsTheState()
    {
        TinyScreen s;
        s.show();
        {
            // KeepModified leaves the flag as it found it: false here, so a refresh that changes a
            // watched field does not turn it on.
            TinyScreen::LoadScope refresh(&s, TinyScreen::LoadScope::KeepModified);
            s.edName->setText(QStringLiteral("OTHER"));
        }
        QVERIFY(!s.isModified());
        QTest::keyClicks(s.edName, QStringLiteral("Y"));
        {
            // Modified is now true from the typed "Y", and clearing the drop-down under
            // KeepModified must not reset it.
            TinyScreen::LoadScope refresh(&s, TinyScreen::LoadScope::KeepModified);
            s.cmbKind->clear();
        }
        QVERIFY(s.isModified());
        QVERIFY(s.btnOk->isEnabled());
    }

    void enterMovesToTheNextField_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("text"); // for the strict field
        QTest::addColumn<QString>("to");
        QTest::newRow("line edit") << "edName"
                                   << ""
                                   << "cmbKind";
        QTest::newRow("drop-down") << "cmbKind"
                                   << ""
                                   << "edDate";
        QTest::newRow("date") << "edDate"
                              << ""
                              << "chkFlag";
        QTest::newRow("acceptable text") << "edStrict"
                                         << "1234"
                                         << "edFree";
        // "12" only partly matches four digits, so Return leaves focus in edStrict.
        QTest::newRow("refused text stays") << "edStrict"
                                            << "12"
                                            << "edStrict";
        // edFree was never given to enterMovesOn, so Return does not move focus.
        QTest::newRow("not registered") << "edFree"
                                        << ""
                                        << "edFree";
    }
    void enterMovesToTheNextField()
    {
        QFETCH(QString, from);
        QFETCH(QString, text);
        QFETCH(QString, to);
        TinyScreen s;
        // Maps the row's names to widgets so the data table can stay plain strings.
        const QHash<QString, QWidget *> fields{{"edName", s.edName},     {"cmbKind", s.cmbKind},
                                               {"edDate", s.edDate},     {"chkFlag", s.chkFlag},
                                               {"edStrict", s.edStrict}, {"edFree", s.edFree}};
        s.show();
        // The focus checks compare QApplication::focusWidget, so the window has to be active
        // first.
        QVERIFY(QTest::qWaitForWindowActive(&s));
        // Set for every row; only the two edStrict rows depend on its content.
        s.edStrict->setText(text);
        fields.value(from)->setFocus();
        QCOMPARE(QApplication::focusWidget(), fields.value(from));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), fields.value(to));
        // The screen must stay open, so Return must not reach the dialog and accept or close it.
        QVERIFY(s.isVisible());
    }

    void escapeClosesExceptDuringASave()
    {
        TinyScreen s;
        s.show();
        bool escapeSent = false;
        // The Escape sent and processed inside the save must be ignored, while the same key
        // afterwards closes the screen.
        const bool ran = s.runSave([&] {
            QTest::keyClick(&s, Qt::Key_Escape);
            escapeSent = true;
            // processEvents lets any queued reaction to the key run while the save is still in
            // progress.
            QCoreApplication::processEvents();
        });
        QVERIFY(ran && escapeSent);
        QVERIFY(s.isVisible());
        QTest::keyClick(&s, Qt::Key_Escape);
        QVERIFY(!s.isVisible());
        // Nothing was edited, so Escape closes at once with the Rejected result.
        QCOMPARE(s.result(), int(QDialog::Rejected));
    }

    void oneSaveAtATime()
    {
        TinyScreen s;
        int saves = 0;
        bool nestedRan = true;
        // A runSave made while another is running returns false without calling its lambda, so
        // saves counts only the outer call; once that returns, isSaving is false and a new save
        // runs again.
        QVERIFY(s.runSave([&] {
            ++saves;
            nestedRan = s.runSave([&] { ++saves; });
        }));
        QVERIFY(!nestedRan);
        QCOMPARE(saves, 1);
        QVERIFY(!s.isSaving());
        QVERIFY(s.runSave([&] { ++saves; }));
        QCOMPARE(saves, 2);
    }

    // The code generator lets window events in: a second click on "Valider" then arrives in the
    // middle of the first save and must not write a second time.
    void secondClickDuringASaveWritesOnce()
    {
        TestDatabase db;
        // The clock is released again by cleanup.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        // Every insert or update on FDEP adds one row to WRITES, so a second write of either kind
        // shows up in the count.
        db.exec(QStringLiteral("CREATE TEMP TABLE WRITES (OP TEXT)"));
        if (TestServer::enabled()) {
            // On the server backend a PL/pgSQL trigger function stores left(TG_OP, 1), which gives
            // "I" for INSERT and "U" for UPDATE, the same letters the two temp triggers of the
            // other branch write.
            db.exec(
                QStringLiteral("CREATE FUNCTION NOTE_WRITE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "INSERT INTO WRITES VALUES (left(TG_OP, 1)); RETURN NULL; END $$"));
            db.exec(QStringLiteral("CREATE TRIGGER FDEP_WRITES AFTER INSERT OR UPDATE ON FDEP FOR EACH ROW "
                                   "EXECUTE FUNCTION NOTE_WRITE()"));
        } else {
            db.exec(QStringLiteral("CREATE TEMP TRIGGER FDEP_INS AFTER INSERT ON FDEP BEGIN INSERT INTO "
                                   "WRITES VALUES ('I'); END"));
            db.exec(QStringLiteral("CREATE TEMP TRIGGER FDEP_UPD AFTER UPDATE ON FDEP BEGIN INSERT INTO "
                                   "WRITES VALUES ('U'); END"));
        }
        PromptRecorder prompts;
        TfrmDepense s;
        s.show();
        s.findChild<QLineEdit *>(QStringLiteral("edLibelle"))->setText(QStringLiteral("CARBURANT"));
        s.findChild<QLineEdit *>(QStringLiteral("edMontant"))->setText(QStringLiteral("1500"));
        auto *btnOk = s.findChild<QPushButton *>(QStringLiteral("btnOk"));
        QVERIFY(btnOk->isEnabled());
        bool secondClick = false;
        // A zero-delay timer fires only once events are processed, so this click lands inside the
        // first save, and secondClick proves it did.
        QTimer::singleShot(0, &s, [&] {
            secondClick = true;
            btnOk->click();
        });
        btnOk->click();
        QVERIFY(secondClick);
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(s.result(), int(QDialog::Accepted));
        // One FDEP row and a single "I" in WRITES mean the nested click neither inserted again nor
        // updated the first row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM FDEP")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WRITES")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT OP FROM WRITES")).toString(), QStringLiteral("I"));
    }

    // Ctrl+S is "Valider" with its checks, from wherever the clerk is typing.
    void ctrlSSavesAsValider_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rows");
        // The amount uses a space to group thousands and a comma for decimals.
        QTest::newRow("complete") << "carburant"
                                  << "1 500,50" << QStringList() << 1;
        QTest::newRow("label missing")
            << ""
            << "1500" << QStringList{"error: La nature de la dépense est manquante !"} << 0;
        QTest::newRow("amount refused")
            << "carburant"
            << "-5" << QStringList{"error: Le Montant de la dépense doit être supérieur à zéro !"} << 0;
        // With nothing typed, Ctrl+S is expected to do nothing: no prompt, no row, and the screen
        // stays open.
        QTest::newRow("nothing typed") << ""
                                       << "" << QStringList() << 0;
    }
    void ctrlSSavesAsValider()
    {
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        TestDatabase db;
        PromptRecorder prompts;
        TfrmDepense s;
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        auto *edLibelle = s.findChild<QLineEdit *>(QStringLiteral("edLibelle"));
        auto *edMontant = s.findChild<QLineEdit *>(QStringLiteral("edMontant"));
        QTest::keyClicks(edLibelle, label);
        // The amount field is only touched when the row has an amount; selectAll makes the typed
        // text replace what the field held.
        if (!amount.isEmpty()) {
            edMontant->setFocus();
            edMontant->selectAll();
            QTest::keyClicks(edMontant, amount);
        }
        // The shortcut is sent to the focused editor, not to the screen, to show it works from
        // inside a field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompts.entries(), messages);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM FDEP")).toInt(), rows);
        // The screen closes only when a row was saved.
        QCOMPARE(s.isVisible(), rows == 0);
        if (rows)
            QCOMPARE(db.scalar(QStringLiteral("SELECT MONTANT FROM FDEP")).toLongLong(), qint64(15005000));
        if (!messages.isEmpty())
            QCOMPARE(QApplication::focusWidget(), label.isEmpty() ? edLibelle : edMontant);
    }

    // Escape and the close box drop typed changes only when the clerk says so; an untouched
    // screen closes without a question.
    void closingAsksBeforeDroppingChanges_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("closed");
        // Two ways of closing times three cases give six rows.
        for (const bool closeBox : {false, true}) {
            const char *way = closeBox ? "close box" : "Escape";
            QTest::addRow("%s, untouched", way) << closeBox << false << -1 << true;
            QTest::addRow("%s, changed, Non", way) << closeBox << true << int(Prompt::Answer::No) << false;
            QTest::addRow("%s, changed, Oui", way) << closeBox << true << int(Prompt::Answer::Yes) << true;
        }
    }
    void closingAsksBeforeDroppingChanges()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, typed);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        TestDatabase db;
        PromptRecorder prompts;
        TfrmDepense s;
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        if (typed)
            QTest::keyClicks(s.findChild<QLineEdit *>(QStringLiteral("edLibelle")), QStringLiteral("PNEUS"));
        // The answer is queued before closing, so it is ready for the question the close is
        // expected to ask.
        if (answer >= 0)
            prompts.answer(Prompt::Answer(answer));
        if (closeBox)
            s.close();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // A question is expected exactly when something was typed, which are the rows with answer
        // >= 0.
        QCOMPARE(prompts.entries(),
                 answer >= 0 ? QStringList{"confirmDelete: Abandonner les modifications ?"} : QStringList());
        QCOMPARE(s.isVisible(), !closed);
        if (!closed)
            QCOMPARE(s.findChild<QLineEdit *>(QStringLiteral("edLibelle"))->text(), QStringLiteral("PNEUS"));
        // Neither way of closing saves: FDEP stays empty even when the screen closes after edits.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM FDEP")).toInt(), 0);
    }

    // Thirty of the widest character fit in the permit and passport fields without scrolling
    // (the numbers hold twenty, the width of their column).
    void driverFieldsShowThirtyCharacters()
    {
        TfrmDriver s;
        s.show();
        for (const char *name : {"edNumPiece", "edAutorite", "edNumPsp", "edAutoritePsp"}) {
            auto *e = s.findChild<QLineEdit *>(QLatin1String(name));
            e->setText(QString(30, QLatin1Char('W')));
            // The edit scrolls to its cursor when painted.
            e->setCursorPosition(0);
            // grab() paints the edit off screen, so it scrolls to the cursor before the cursor's x
            // is read at the start, and again after end().
            e->grab();
            const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            e->end(false);
            e->grab();
            const int end = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            // If the text had to scroll, the distance between the two cursor positions would be
            // less than the full width of the text, so equality means all thirty "W" are visible.
            QCOMPARE(end - start, e->fontMetrics().horizontalAdvance(e->text()));
        }
    }

    void expenseRules_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("raw");
        const QString zero = QStringLiteral("Le Montant de la dépense doit être supérieur à zéro !");
        // The label is blank and the amount is unreadable, and only the label is reported, so the
        // label is checked first.
        QTest::newRow("label first") << " "
                                     << "x"
                                     << "La nature de la dépense est manquante !"
                                     << "edLibelle" << qint64(0);
        QTest::newRow("unreadable") << "A"
                                    << "1.2.3"
                                    << "Le Montant de la dépense est incorrect !"
                                    << "edMontant" << qint64(0);
        // Blank text counts as zero, which the zero rule then refuses, like a negative amount.
        QTest::newRow("blank is zero") << "A"
                                       << "  " << zero << "edMontant" << qint64(0);
        QTest::newRow("negative") << "A"
                                  << "-0.01" << zero << "edMontant" << qint64(0);
        // "1 250.50", with a space to group thousands and a point for decimals, parses to 1250.50
        // × 10000 = 12505000.
        QTest::newRow("grouped") << "A"
                                 << "1 250.50"
                                 << ""
                                 << "" << qint64(12505000);
    }
    void expenseRules()
    {
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(qint64, raw);
        Masters::ExpenseValues values;
        const auto error = Masters::validateExpense({label, amount}, &values);
        // When there is no error, a default FieldError is compared instead, which is what the
        // passing rows expect.
        QCOMPARE(error.value_or(FieldError()).message, message);
        QCOMPARE(error.value_or(FieldError()).field, field);
        if (!error)
            QCOMPARE(values.amount.raw(), raw);
    }

    void driverRules_data()
    {
        QTest::addColumn<QStringList>(
            "input"); // name, birth, permit number, permit date, authority, passport date
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // Each row breaks one field and every later one: only the first rule speaks.
        QTest::newRow("name") << QStringList{" ", "", "", "", "", "1980"} << "Le nom du Client est manquant !"
                              << "edNom";
        QTest::newRow("birth") << QStringList{"A", "31/02/1980", "", "", "", "1980"}
                               << "La date de naissance du chauffeur est incorrecte !"
                               << "edDN";
        // The spaces around the birth date are accepted, so the next rule, on the permit number,
        // speaks.
        QTest::newRow("permit number") << QStringList{"A", " 05/07/1985 ", " ", "", "", "1980"}
                                       << "Le N° du permis de conduire est manquant !"
                                       << "edNumPiece";
        QTest::newRow("permit date") << QStringList{"A", "05/07/1985", "P1", "", "", "1980"}
                                     << "La date du permis de conduire est incorrecte !"
                                     << "edDatePiece";
        QTest::newRow("authority") << QStringList{"A", "05/07/1985", "P1", "10/10/2005", "  ", "1980"}
                                   << "L'Autorité de délivrance du permis de conduire est manquante !"
                                   << "edAutorite";
        QTest::newRow("passport date") << QStringList{"A", "05/07/1985", "P1", "10/10/2005", "DAIRA", "1980"}
                                       << "La date du passeport est incorrecte !"
                                       << "edDatePsp";
        // A blank passport date is allowed and leaves datePsp invalid, while "1980" in the other
        // rows is refused.
        QTest::newRow("passport date blank")
            << QStringList{"A", "05/07/1985", "P1", "10/10/2005", "DAIRA", "  "} << ""
            << "";
    }
    void driverRules()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, message);
        QFETCH(QString, field);
        Masters::DriverValues values;
        const auto error =
            Masters::validateDriver({input[0], input[1], input[2], input[3], input[4], input[5]}, &values);
        QCOMPARE(error.value_or(FieldError()).message, message);
        QCOMPARE(error.value_or(FieldError()).field, field);
        if (!error) {
            // Only the last row gets here; its trimmed birth date and its permit date must come
            // back parsed.
            QCOMPARE(values.birthDate, QDate(1985, 7, 5));
            QCOMPARE(values.datePermis, QDate(2005, 10, 10));
            QVERIFY(!values.datePsp.isValid());
        }
    }

    void carRules_data()
    {
        QTest::addColumn<QStringList>("input"); // designation, plate, rate, km, policy start, policy end
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("designation") << QStringList{"", "", "x", "x", "x", "x"}
                                     << "La désignation du véhicule est manquante !"
                                     << "edDesig";
        QTest::newRow("plate") << QStringList{"CLIO", " ", "x", "x", "x", "x"}
                               << "L'immatriculation du véhicule est manquante !"
                               << "edImmat";
        QTest::newRow("rate") << QStringList{"CLIO", "123", "x", "x", "x", "x"}
                              << "Le Tarif du véhicule est incorrect !"
                              << "edTarif";
        QTest::newRow("km letters") << QStringList{"CLIO", "123", "3 500.00", "x", "x", "x"}
                                    << "Le kilométrage est incorrect !"
                                    << "edKmDay";
        // 32768 is one past 32767, the largest signed 16-bit value, so it is refused.
        QTest::newRow("km beyond 16 bits")
            << QStringList{"CLIO", "123", "", "32768", "", ""} << "Le kilométrage est incorrect !"
            << "edKmDay";
        QTest::newRow("policy start") << QStringList{"CLIO", "123", "", "", "1/13/2024", "x"}
                                      << "La date de début de la police d'assurance est invalide !"
                                      << "edDateD";
        QTest::newRow("policy end") << QStringList{"CLIO", "123", "", "", "", "x"}
                                    << "La date de fin de la police d'assurance est invalide !"
                                    << "edDateF";
        // Blank rate and km count as zero, and empty policy dates are accepted and stay invalid.
        QTest::newRow("blanks are zero") << QStringList{"CLIO", "123", " ", " ", "", ""} << ""
                                         << "";
    }
    void carRules()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, message);
        QFETCH(QString, field);
        Masters::CarValues values;
        // kmPerDay starts at -1, so the passing row proves the validator wrote 0 rather than
        // leaving the field as it was.
        values.kmPerDay = -1;
        const auto error =
            Masters::validateCar({input[0], input[1], input[2], input[3], input[4], input[5]}, &values);
        QCOMPARE(error.value_or(FieldError()).message, message);
        QCOMPARE(error.value_or(FieldError()).field, field);
        if (!error) {
            QCOMPARE(values.rate.raw(), qint64(0));
            QCOMPARE(values.kmPerDay, 0);
            QVERIFY(!values.policyStart.isValid() && !values.policyEnd.isValid());
        }
    }

    void clientRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("wilaya");
        QTest::addColumn<bool>("pieceType");
        QTest::addColumn<QStringList>("piece"); // number, date, authority
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // All three piece strings are empty; the rows before "piece date" fail earlier, so their
        // piece values are never reached.
        const QStringList broken{"", "", ""};
        QTest::newRow("name") << " " << false << false << broken << "Le nom du Client est manquant !"
                              << "edNom";
        QTest::newRow("wilaya") << "A" << false << false << broken << "La wilaya est manquante !"
                                << "cmbVille";
        QTest::newRow("piece type") << "A" << true << false << broken
                                    << "La type de piéce d'Identité est manquant !"
                                    << "cmbPiece";
        QTest::newRow("piece number")
            << "A" << true << true << broken << "La N° de la piéce d'Identité est manquant !"
            << "edNumPiece";
        // "15/03" has no year and is refused as a date.
        QTest::newRow("piece date") << "A" << true << true << QStringList{"P1", "15/03", ""}
                                    << "La Date d'établissement de la piéce d'Identité est incorrecte !"
                                    << "edDatePiece";
        QTest::newRow("authority") << "A" << true << true << QStringList{"P1", "15/03/2015", " "}
                                   << "L'Autorité d'établieement de la piéce d'Identité est manquant !"
                                   << "edAutorite";
        QTest::newRow("complete") << "A" << true << true << QStringList{"P1", "15/03/2015", "APC"} << ""
                                  << "";
    }
    void clientRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, wilaya);
        QFETCH(bool, pieceType);
        QFETCH(QStringList, piece);
        QFETCH(QString, message);
        QFETCH(QString, field);
        Masters::ClientValues values;
        const auto error =
            Masters::validateClient({name, wilaya, pieceType, piece[0], piece[1], piece[2]}, &values);
        QCOMPARE(error.value_or(FieldError()).message, message);
        QCOMPARE(error.value_or(FieldError()).field, field);
        // Only the complete row gets here, and "15/03/2015" must parse as 15 March 2015.
        if (!error)
            QCOMPARE(values.datePiece, QDate(2015, 3, 15));
    }
};

QTEST_MAIN(TestEntryScreen)
#include "tst_entryscreen.moc"
