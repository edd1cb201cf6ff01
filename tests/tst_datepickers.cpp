/*
 * Drives the reservation list, its pick mode, the contract list and the technical sheet with real
 * key and mouse events to check their date fields. Each test gets a fresh TestDatabase and a clock
 * fixed at 15 March 2026 10:00; init sets both up and cleanup removes them in reverse order. The
 * typing test enters a field the way Tab or Shift+Tab would and expects a full date to overwrite
 * the old one without any prompt. The refusal test empties a field, types a bad or empty date and
 * presses the screen's button. It then expects exactly one error prompt, focus kept in the field
 * and the window still shown.
 */
#include "core/clock.h"
#include "promptrecorder.h"
#include "rentals/tfrmlistcontrat.h"
#include "rentals/tfrmlistreserv.h"
#include "reports/tfrmfichetech.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetmodal.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// The date pickers of the lists and the technical sheet: a whole date typed replaces the whole
// date, whether the field was reached forwards or backwards; a wrong one is refused.
class TestDatePickers : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The clock is fixed before the database or any screen exists, so anything that reads it
        // sees the same moment on every run.
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        m_db = std::make_unique<TestDatabase>();
    }
    void cleanup()
    {
        // The database is released before the clock, the reverse of the order in init.
        m_db.reset();
        Clock::reset();
    }

    void typedDateReplacesTheDate_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("backwards");
        // Each picker is a screen name understood by open() plus the object name of its date
        // field, and each is crossed with both tab directions below, giving twelve rows.
        const struct {
            const char *screen, *field;
        } pickers[] = {{"reservations", "edDateD"},       {"reservations", "edDateF"},
                       {"reservation picker", "edDateF"}, {"contracts", "edDateD"},
                       {"contracts", "edDateF"},          {"technical sheet", "edDateFT"}};
        for (const auto &p : pickers)
            for (const bool backwards : {false, true})
                QTest::addRow("%s %s, %s", p.screen, p.field, backwards ? "Shift+Tab" : "Tab")
                    << QString::fromLatin1(p.screen) << QString::fromLatin1(p.field) << backwards;
    }
    void typedDateReplacesTheDate()
    {
        QFETCH(QString, screen);
        QFETCH(QString, field);
        QFETCH(bool, backwards);
        PromptRecorder prompts;
        // The key clicks below depend on real focus movement, so the row fails early if the window
        // never became active.
        std::unique_ptr<QWidget> window = open(screen);
        QVERIFY(window->isActiveWindow());
        auto *target = child<QWidget>(window.get(), qPrintable(field));

        // Leave from the neighbour Tab or Shift+Tab comes from.
        QWidget *from = target;
        do
            from = backwards ? from->nextInFocusChain() : from->previousInFocusChain();
        // A candidate must take Tab focus, be visible and enabled, and lie outside the target,
        // since a child of the target is already inside the field. Coming back round to the target
        // ends the loop, so it cannot spin forever.
        while (from != target && !((from->focusPolicy() & Qt::TabFocus) && from->isVisible() &&
                                   from->isEnabled() && !target->isAncestorOf(from)));
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // On failure the message names the widget that took the focus instead.
        QVERIFY2(target->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));

        // Keys go to the focus widget rather than to target, because the focus may sit in an inner
        // editor acting for the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("31/12/2026"));
        // Tab leaves the field, so the typed text is settled before the text property is read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(target->property("text").toString(), QStringLiteral("31/12/2026"));
        // An empty list means no prompt of any kind came up while typing or leaving.
        QCOMPARE(prompts.entries(), QStringList());
    }

    // A date that does not exist, or none, is refused by the button that would use it: the
    // field keeps the focus and the sheet stays open.
    void wrongDateRefusedByTheButton_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // Each row pairs a field with the button that uses it, and refusal is the single prompt
        // the recorder is expected to hold, as kind and then text.
        QTest::newRow("reservations, no such day") << "reservations"
                                                   << "edDateD"
                                                   << "btnOk"
                                                   << "31/02/2026"
                                                   << "error: La date 31/02/2026 n'existe pas !";
        QTest::newRow("contracts, emptied") << "contracts"
                                            << "edDateF"
                                            << "Button1"
                                            << ""
                                            << "error: La date est obligatoire !";
        QTest::newRow("technical sheet, no such day") << "technical sheet"
                                                      << "edDateFT"
                                                      << "btnOk"
                                                      << "30/02/2026"
                                                      << "error: La date 30/02/2026 n'existe pas !";
    }
    void wrongDateRefusedByTheButton()
    {
        QFETCH(QString, screen);
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        PromptRecorder prompts;
        int shownModally = 0;
        // Modal dialogs shown through this runner are counted and rejected at once instead of
        // blocking; the refusal must stop the button before any dialog, so the count must stay at
        // zero.
        setModalRunner([&](QDialog *) {
            ++shownModally;
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> window = open(screen);
        auto *target = child<QWidget>(window.get(), qPrintable(field));
        target->setFocus(Qt::TabFocusReason);
        // Ctrl+A then Delete empties the field first, so typed replaces the old value; the emptied
        // row types nothing and leaves it blank.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, typed);
        QTest::mouseClick(child<QWidget>(window.get(), qPrintable(button)), Qt::LeftButton);
        // A zero wait lets queued events run, such as a prompt or focus change posted by the
        // click.
        QTest::qWait(0);
        QCOMPARE(prompts.entries(), QStringList{refusal});
        QVERIFY(target->hasFocus());
        QVERIFY(window->isVisible());
        QCOMPARE(shownModally, 0);
        // The runner is cleared because its lambda refers to shownModally, which dies when this
        // function returns.
        setModalRunner(nullptr);
    }

private:
    // Maps a screen name to a new window: both reservation names build TfrmListReserv, with
    // PickMode on only for the picker, contracts builds TfrmListContrat, and any other name falls
    // through to TfrmFicheTech. A timeout only warns, which leaves the caller's isActiveWindow
    // check to fail the row.
    static std::unique_ptr<QWidget> open(const QString &screen)
    {
        std::unique_ptr<QWidget> window;
        if (screen == QLatin1String("reservations") || screen == QLatin1String("reservation picker")) {
            auto *list = new TfrmListReserv;
            list->PickMode = screen == QLatin1String("reservation picker");
            window.reset(list);
        } else if (screen == QLatin1String("contracts")) {
            window = std::make_unique<TfrmListContrat>();
        } else {
            window = std::make_unique<TfrmFicheTech>();
        }
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
        return window;
    }

    // Rebuilt by init before each row, so no row sees another's data.
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestDatePickers)
#include "tst_datepickers.moc"
