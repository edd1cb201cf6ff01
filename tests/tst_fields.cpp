/*
 * Tests for date, time and amount input. The readers readTypedDate and readTypedTime are checked
 * against tables of typed strings. DateEdit, TimeEdit and MoneyEdit are then driven with simulated
 * clicks and keys inside a small window, and the expense and car screens are worked through
 * against a test database. Each test function runs between init, which pins the clock to 14 March
 * 2026 at 10:00, and cleanup, so every "this year", "today" and two-digit-year expectation is
 * fixed. PromptRecorder collects error prompts as "error: " plus the message, and the tests then
 * check focus, text and stored values after a field is left.
 */
#include "core/clock.h"
#include "core/money.h"
#include "core/typeddate.h"
#include "core/typedtime.h"
#include "masters/tfrmcar.h"
#include "masters/tfrmdepense.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetmoneyedit.h"
#include "widgets/widgettimeedit.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace
{

// Shows the window and gives it the keyboard, as a clerk's screen has it.
bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    // Both waits must succeed before key clicks and focus checks mean anything; callers wrap the
    // result in QVERIFY.
    return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
}

// x of the boundary before character n of the edit's text.
int xBefore(QLineEdit *e, int n)
{
    // The text starts at the contents rectangle's left plus the left text margin and a fixed
    // offset; adding the advance of the first n characters gives the boundary, so n = 0 is the
    // start of the text.
    const int left = e->contentsRect().left() + e->textMargins().left() + 2;
    return left + e->fontMetrics().horizontalAdvance(e->text().left(n));
}

// A date or time field with another field after it, to leave it with Tab.
template <typename Field> struct FieldWindow {
    // Declared first so it exists before the three widgets that take it as parent; as their Qt
    // parent it deletes them when the struct is destroyed.
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    Field *field = new Field(&window);
    QLineEdit *after = new QLineEdit(&window);
    // The tests expect Tab from before to land on field and Tab from field to land on after, which
    // matches the order the widgets are created and laid out in.
    FieldWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
    }
};

// Puts the cursor in the field the way a clerk would: "tab" (from the field before), "start",
// "middle", "end" (a click there), "word" (double click on the month), "drag" (mouse selection of
// the first characters).
void enterField(QLineEdit *before, QLineEdit *field, const QString &how)
{
    // Every click is at mid-height, so only the x position chooses the spot in the text.
    const int y = field->height() / 2;
    if (how == QLatin1String("tab")) {
        before->setFocus();
        // Focus arrives by keyboard from the field before, not by a click.
        QTest::keyClick(before, Qt::Key_Tab);
    } else if (how == QLatin1String("start")) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(xBefore(field, 0), y));
    } else if (how == QLatin1String("middle")) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(xBefore(field, field->text().size() / 2), y));
    } else if (how == QLatin1String("end")) {
        // Clicks at a fixed distance in from the right edge instead of at a computed character
        // boundary.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 40, y));
    } else if (how == QLatin1String("word")) {
        // For "01/01/2020" the boundary before character 4 falls between the two month digits; the
        // single click places the cursor there, then the double click selects the word around it.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(xBefore(field, 4), y));
        QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(xBefore(field, 4), y));
    } else if (how == QLatin1String("drag")) {
        // Pressing before character 1 and releasing before character 4 selects characters 1 to 3,
        // e.g. "1/0" of "01/01/2020", so only part of the text is selected.
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(xBefore(field, 1), y));
        QTest::mouseMove(field, QPoint(xBefore(field, 4), y));
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(xBefore(field, 4), y));
    }
}

} // namespace

class TestFields : public QObject
{
    Q_OBJECT

private slots:
    // Pinned for each test function: rows such as "15/03" expect year 2026, the calendar opens on
    // 2026-03-14 and the expense screen shows 14/03/2026.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0))); }
    // Undoes setFixed after each test function.
    void cleanup() { Clock::reset(); }

    void readDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("message"); // empty when read

        // The message column also sets the expected status in readDate: empty means valid, a «
        // marks a malformed entry, any other text an impossible one.
        const QDate ides(2024, 3, 15);
        QTest::newRow("slashes") << "15/03/2024" << ides << "";
        QTest::newRow("dashes") << "15-03-2024" << ides << "";
        QTest::newRow("points") << "15.03.2024" << ides << "";
        QTest::newRow("blanks around") << "  15/03/2024 " << ides << "";
        QTest::newRow("eight digits") << "15032024" << ides << "";
        QTest::newRow("one-digit day and month") << "1/3/2024" << QDate(2024, 3, 1) << "";
        // Two-digit years are read against 2026: up to 20 years ahead stays in this century, so 46
        // gives 2046, while 47 is 21 years ahead and falls back to 1947; 85 gives 1985.
        QTest::newRow("two-digit year, recent") << "15/03/24" << ides << "";
        QTest::newRow("six digits") << "150324" << ides << "";
        QTest::newRow("two-digit year, last century") << "05/07/85" << QDate(1985, 7, 5) << "";
        QTest::newRow("two-digit year, 20 years on") << "01/01/46" << QDate(2046, 1, 1) << "";
        QTest::newRow("two-digit year, 21 years on") << "01/01/47" << QDate(1947, 1, 1) << "";
        // Without a year, the year of Clock::today() is used, here 2026.
        QTest::newRow("day and month: this year") << "15/03" << QDate(2026, 3, 15) << "";
        QTest::newRow("four digits: this year") << "1503" << QDate(2026, 3, 15) << "";
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29) << "";
        // Impossible dates are reported with day, month and year as read, so the digits-only
        // 31022024 gets the same message as the slashed form.
        QTest::newRow("31 February") << "31/02/2024" << QDate() << "La date 31/02/2024 n'existe pas !";
        QTest::newRow("31 February, digits") << "31022024" << QDate() << "La date 31/02/2024 n'existe pas !";
        QTest::newRow("day 32") << "32/01/2024" << QDate() << "La date 32/01/2024 n'existe pas !";
        // The message pads the day to two digits, so "1/13/2024" is reported as 01/13/2024.
        QTest::newRow("month 13") << "1/13/2024" << QDate() << "La date 01/13/2024 n'existe pas !";
        QTest::newRow("no leap day") << "29/02/2023" << QDate() << "La date 29/02/2023 n'existe pas !";
        QTest::newRow("day 0") << "00/01/2024" << QDate() << "La date 00/01/2024 n'existe pas !";
        // A well-formed date outside 1900 to 2099 is refused on its year alone.
        QTest::newRow("year too old")
            << "15/03/1850" << QDate() << "L'année 1850 est hors des limites (1900 à 2099) !";
        QTest::newRow("three-digit year")
            << "15/03/202" << QDate()
            << "« 15/03/202 » n'est pas une date : tapez-la sous la forme jj/mm/aaaa !";
        QTest::newRow("seven digits")
            << "1503202" << QDate() << "« 1503202 » n'est pas une date : tapez-la sous la forme jj/mm/aaaa !";
        QTest::newRow("letters") << "demain" << QDate()
                                 << "« demain » n'est pas une date : tapez-la sous la forme jj/mm/aaaa !";
        // Four digits are read as day and month, so 2024 becomes day 20, month 24 of 2026 and is
        // refused as impossible, not taken as a year.
        QTest::newRow("year only") << "2024" << QDate() << "La date 20/24/2026 n'existe pas !";
    }
    void readDate()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, message);
        const TypedDate r = readTypedDate(typed, Clock::today());
        // A valid expected date means Valid, a message with « means Malformed, and any other
        // message means Impossible.
        QCOMPARE(r.status, date.isValid()
                               ? TypedDate::Status::Valid
                               : (message.contains(QStringLiteral("«")) ? TypedDate::Status::Malformed
                                                                        : TypedDate::Status::Impossible));
        QCOMPARE(r.date, date);
        QCOMPARE(r.message, message);
        // Each row also checks that a blank-only string reads as Empty, not as Malformed.
        QCOMPARE(readTypedDate(QStringLiteral("   "), Clock::today()).status, TypedDate::Status::Empty);
    }

    void readTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("message");
        const QTime eight(8, 0);
        // Eleven spellings of eight o'clock all read as 08:00, including a bare hour, an h or H
        // separator, a point and blanks around the colon.
        for (const char *t :
             {"8:00", "0800", "08:00", "8h00", "8H00", "8", "08", "8h", "800", "8.00", " 8 : 00 "})
            QTest::newRow(t) << QString::fromLatin1(t) << eight << "";
        QTest::newRow("midnight") << "0" << QTime(0, 0) << "";
        QTest::newRow("last minute") << "23:59" << QTime(23, 59) << "";
        // Hours run 0 to 23 and minutes 0 to 59, so 25:00, 24:00 and 08:75 come back invalid with
        // the "n'existe pas" message.
        QTest::newRow("hour 25") << "25:00" << QTime() << "L'heure 25:00 n'existe pas !";
        QTest::newRow("hour 24") << "2400" << QTime() << "L'heure 24:00 n'existe pas !";
        QTest::newRow("minute 75") << "08:75" << QTime() << "L'heure 08:75 n'existe pas !";
        // Minutes need two digits, so 8:5 is malformed, as is a run of five digits.
        QTest::newRow("one-digit minutes")
            << "8:5" << QTime() << "« 8:5 » n'est pas une heure : tapez-la sous la forme hh:mm !";
        QTest::newRow("five digits") << "08000" << QTime()
                                     << "« 08000 » n'est pas une heure : tapez-la sous la forme hh:mm !";
    }
    void readTime()
    {
        QFETCH(QString, typed);
        QFETCH(QTime, time);
        QFETCH(QString, message);
        const TypedTime r = readTypedTime(typed);
        // Only Valid counts as read here; which failing status comes back is not checked, only the
        // message.
        QCOMPARE(r.status == TypedTime::Status::Valid, time.isValid());
        QCOMPARE(r.time, time);
        QCOMPARE(r.message, message);
    }

    // The date field typed as a clerk does, from every way into it.
    void dateTyped_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("how");   // see enterField
        QTest::addColumn<QString>("keys");  // typed; "\b" is Backspace
        QTest::addColumn<bool>("enter");    // left with Enter, else with Tab
        QTest::addColumn<QString>("shown"); // text after leaving; on refusal the text kept
        QTest::addColumn<QString>("message");

        // Every row but "empty field" starts from this date, and the expected text is the typed
        // date alone, so the keys must replace the old date whether the field is entered by Tab,
        // by a click at start, middle or end, by a double click or by a drag.
        const QString old = QStringLiteral("01/01/2020");
        QTest::newRow("tab in") << old << "tab"
                                << "15/03/2024" << false << "15/03/2024"
                                << "";
        QTest::newRow("click start") << old << "start"
                                     << "15/03/2024" << false << "15/03/2024"
                                     << "";
        QTest::newRow("click middle") << old << "middle"
                                      << "15/03/2024" << false << "15/03/2024"
                                      << "";
        QTest::newRow("click end") << old << "end"
                                   << "15/03/2024" << false << "15/03/2024"
                                   << "";
        QTest::newRow("click middle, digits") << old << "middle"
                                              << "15032024" << false << "15/03/2024"
                                              << "";
        // Short input is shown reformatted with a two-digit day and month after leaving, by Enter
        // or by Tab alike.
        QTest::newRow("click start, short") << old << "start"
                                            << "1/3/2024" << true << "01/03/2024"
                                            << "";
        QTest::newRow("click end, short") << old << "end"
                                          << "1/3/2024" << false << "01/03/2024"
                                          << "";
        QTest::newRow("word selected") << old << "word"
                                       << "15/03/2024" << false << "15/03/2024"
                                       << "";
        QTest::newRow("part dragged") << old << "drag"
                                      << "15032024" << true << "15/03/2024"
                                      << "";
        QTest::newRow("empty field") << ""
                                     << "start"
                                     << "15/03/2024" << false << "15/03/2024"
                                     << "";
        QTest::newRow("dashes, Enter") << old << "middle"
                                       << "15-03-2024" << true << "15/03/2024"
                                       << "";
        // Click end puts the cursor after 2020; four Backspaces remove the year and 2025 is typed
        // in its place, giving 01/01/2025.
        QTest::newRow("editing after Backspace") << old << "end"
                                                 << "\b\b\b\b2025" << false << "01/01/2025"
                                                 << "";
        QTest::newRow("31 February") << old << "middle"
                                     << "31/02/2024" << false << "31/02/2024"
                                     << "La date 31/02/2024 n'existe pas !";
        // Refused text is kept as typed, not reformatted: 31022024 stays without slashes while the
        // message shows 31/02/2024.
        QTest::newRow("31 February, digits, Enter") << old << "tab"
                                                    << "31022024" << true << "31022024"
                                                    << "La date 31/02/2024 n'existe pas !";
        QTest::newRow("day 32") << old << "end"
                                << "32/01/2024" << false << "32/01/2024"
                                << "La date 32/01/2024 n'existe pas !";
    }
    void dateTyped()
    {
        QFETCH(QString, initial);
        QFETCH(QString, how);
        QFETCH(QString, keys);
        QFETCH(bool, enter);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        PromptRecorder prompts;
        // The fields before and after let leaving by Tab be checked by where the focus lands.
        FieldWindow<DateEdit> w;
        w.field->setText(initial);
        QVERIFY(showActive(&w.window));
        // Focus starts on the field before, so the Tab route and the click routes both have to
        // move it into the date field.
        w.before->setFocus();
        enterField(w.before, w.field, how);
        QCOMPARE(QApplication::focusWidget(), w.field);
        // The middle click must land strictly inside the old text, or the row would only repeat
        // the start or end case.
        if (how == QLatin1String("middle"))
            QVERIFY(w.field->cursorPosition() > 0 && w.field->cursorPosition() < initial.size());
        // Word and drag must leave part of the text selected, not all of it.
        if (how == QLatin1String("word") || how == QLatin1String("drag"))
            QVERIFY(w.field->hasSelectedText() && w.field->selectedText() != initial);

        // Each character is sent as its own key click, and a backspace character becomes the
        // Backspace key.
        for (QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(w.field, Qt::Key_Backspace);
            else
                QTest::keyClicks(w.field, QString(c));
        }
        QTest::keyClick(w.field, enter ? Qt::Key_Return : Qt::Key_Tab);
        // Lets events queued by leaving the field run before the results are read.
        QCoreApplication::processEvents();

        QCOMPARE(w.field->text(), shown);
        if (message.isEmpty()) {
            // An accepted date raises no prompt and parses back from the shown text as dd/MM/yyyy;
            // focus stays on the field after Enter but moves to the next field after Tab.
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(w.field->date(), QDate::fromString(shown, QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(QApplication::focusWidget(), enter ? static_cast<QWidget *>(w.field) : w.after);
        } else {
            // QTRY_COMPARE keeps processing events until the prompt is recorded or the wait times
            // out; a refused date keeps the focus and reads as invalid.
            QTRY_COMPARE(prompts.entries(), QStringList{"error: " + message});
            QCOMPARE(QApplication::focusWidget(), w.field);
            QVERIFY(!w.field->date().isValid());
        }
    }

    // Refused, the field keeps the focus; the next thing typed replaces the wrong date.
    void refusedDateIsRetyped()
    {
        PromptRecorder prompts;
        FieldWindow<DateEdit> w;
        // The spy is attached before any typing, so a final count of one proves that the refused
        // 31/02/2024 emitted no dateChanged.
        QSignalSpy changed(w.field, &DateEdit::dateChanged);
        QVERIFY(showActive(&w.window));
        w.field->setFocus();
        QTest::keyClicks(w.field, QStringLiteral("31022024"));
        QTest::keyClick(w.field, Qt::Key_Tab);
        QTRY_COMPARE(prompts.entries(), QStringList{"error: La date 31/02/2024 n'existe pas !"});
        QCOMPARE(QApplication::focusWidget(), w.field);
        // The new date is typed right after the refusal with no selecting or clearing, and the
        // expected text is 28/02/2024 alone, so these keys must replace the refused text.
        QTest::keyClicks(w.field, QStringLiteral("28022024"));
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Still one prompt: the second date is accepted silently and Tab moves on.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(w.field->text(), QStringLiteral("28/02/2024"));
        QCOMPARE(QApplication::focusWidget(), w.after);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toDate(), QDate(2024, 2, 28));
    }

    void emptyDate()
    {
        PromptRecorder prompts;
        FieldWindow<DateEdit> w;
        w.field->setDate(QDate(2024, 3, 15));
        QCOMPARE(w.field->text(), QStringLiteral("15/03/2024"));
        QVERIFY(showActive(&w.window));
        w.field->setFocus();
        w.field->selectAll();
        // Delete on the whole selection empties the field; since empty is allowed by default,
        // leaving gives no prompt and an invalid date.
        QTest::keyClick(w.field, Qt::Key_Delete);
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(!w.field->date().isValid());

        // Once empty is refused, leaving the still-empty field raises the required message and
        // keeps the focus.
        w.field->setAllowEmpty(false);
        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key_Tab);
        QTRY_COMPARE(prompts.entries(), QStringList{"error: La date est obligatoire !"});
        QCOMPARE(QApplication::focusWidget(), w.field);

        // Setting an invalid date by program clears the text.
        w.field->setDate(QDate());
        QVERIFY(w.field->text().isEmpty());
    }

    void timeTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // All accepted rows are spellings of eight o'clock, which is why timeTyped expects
        // QTime(8, 0) whenever the message is empty.
        for (const char *t : {"8:00", "0800", "08:00", "8h00", "8"})
            QTest::newRow(t) << QString::fromLatin1(t) << "08:00"
                             << "";
        QTest::newRow("25:00") << "25:00"
                               << "25:00"
                               << "L'heure 25:00 n'existe pas !";
        QTest::newRow("08:75") << "08:75"
                               << "08:75"
                               << "L'heure 08:75 n'existe pas !";
    }
    void timeTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        PromptRecorder prompts;
        FieldWindow<TimeEdit> w;
        // The field starts at 10:30 and is entered by a middle click, so the typed keys must
        // replace the old time.
        w.field->setTime(QTime(10, 30));
        QVERIFY(showActive(&w.window));
        w.before->setFocus();
        enterField(w.before, w.field, QStringLiteral("middle"));
        QTest::keyClicks(w.field, keys);
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(w.field->text(), shown);
        if (message.isEmpty()) {
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(w.field->time(), QTime(8, 0));
            QCOMPARE(QApplication::focusWidget(), w.after);
        } else {
            QTRY_COMPARE(prompts.entries(), QStringList{"error: " + message});
            QCOMPARE(QApplication::focusWidget(), w.field);
            QVERIFY(!w.field->time().isValid());
        }
    }

    void calendarIsFrenchAndSetsTheDate()
    {
        FieldWindow<DateEdit> w;
        w.field->setDate(QDate(2024, 3, 15));
        QVERIFY(showActive(&w.window));
        w.field->setFocus();
        // F4 opens the calendar popup on the field's date.
        QTest::keyClick(w.field, Qt::Key_F4);
        QCalendarWidget *calendar = w.field->calendar();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 15));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // The day grid is the calendar's QTableView child, and its model is read directly.
        auto *days = calendar->findChild<QTableView *>();
        QVERIFY(days);
        // Row 0 holds the day names, Monday first, in French.
        QCOMPARE(days->model()->index(0, 0).data().toString(), QStringLiteral("lun."));
        QCOMPARE(days->model()->index(0, 6).data().toString(), QStringLiteral("dim."));
        // Selecting 20 March and pressing Return in the grid closes the popup and writes the date
        // into the field as dd/MM/yyyy.
        calendar->setSelectedDate(QDate(2024, 3, 20));
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(w.field->text(), QStringLiteral("20/03/2024"));
        QCOMPARE(w.field->date(), QDate(2024, 3, 20));

        // The button in the field opens it too, on today for an empty field.
        w.field->setDate(QDate());
        // The field's QToolButton child is taken as its calendar button.
        auto *button = w.field->findChild<QToolButton *>();
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(calendar->isVisible());
        // Today is the pinned 14 March 2026.
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 14));
        // Escape closes the popup without setting a date, so the field stays empty.
        QTest::keyClick(days, Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        QVERIFY(w.field->text().isEmpty());
    }

    // A comma typed in an amount is the decimal mark, the keypad's decimal key too.
    void commaIsTheDecimalMark_data()
    {
        QTest::addColumn<QString>("keys"); // "K" is the keypad's decimal key sending ","; "P" sending "."
        QTest::addColumn<qint64>("raw");
        // The raw value is the amount times 10 000: 4 500,00 gives 45000000 and 12,5 gives 125000,
        // and the blank in the French form does not break the reading.
        QTest::newRow("French amount") << "4 500,00" << qint64(45000000);
        QTest::newRow("one decimal") << "12,5" << qint64(125000);
        QTest::newRow("point") << "4500.75" << qint64(45007500);
        // The keypad comma and the keypad point both act as the decimal mark and give the same
        // 4500.75 as a typed point.
        QTest::newRow("keypad comma") << "4500K75" << qint64(45007500);
        QTest::newRow("keypad point") << "4500P75" << qint64(45007500);
    }
    void commaIsTheDecimalMark()
    {
        QFETCH(QString, keys);
        QFETCH(qint64, raw);
        QWidget window;
        auto *edit = new MoneyEdit(&window);
        auto *after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(after);
        QVERIFY(showActive(&window));
        edit->setFocus();
        // Selecting everything first makes the typed keys replace whatever the edit starts with.
        edit->selectAll();
        for (QChar c : keys) {
            if (c == QLatin1Char('K'))
                QTest::keyClick(edit, Qt::Key_Comma, Qt::KeypadModifier);
            else if (c == QLatin1Char('P'))
                QTest::keyClick(edit, Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClicks(edit, QString(c));
        }
        // No comma stays in the text, whichever key produced it, and value() already holds the
        // typed amount before the field is left.
        QVERIFY(!edit->text().contains(QLatin1Char(',')));
        QCOMPARE(edit->value().raw(), raw);
        QTest::keyClick(edit, Qt::Key_Tab);
        // After Tab the text is reformatted to Money's own text for the same raw value.
        QCOMPARE(edit->text(), Money::fromRaw(raw).toText());
    }

    // The amount fields of the master screens take the comma the same way; set by the program,
    // the text is left as it is.
    void amountFieldsOfScreens()
    {
        // Declared first, so it is destroyed after both screens built after it.
        TestDatabase db;
        TfrmCar car;
        TfrmDepense expense;
        for (auto [screen, name] :
             {std::pair<QWidget *, const char *>{&car, "edTarif"}, {&expense, "edMontant"}}) {
            QVERIFY(showActive(screen));
            auto *edit = child<QLineEdit>(screen, name);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("3 500,50"));
            // A comma typed by a clerk turns into a point, while the blank is kept.
            QCOMPARE(edit->text(), QStringLiteral("3 500.50"));
            // A comma set by the program is left untouched, so only keystrokes are converted.
            edit->setText(QStringLiteral("1,5"));
            QCOMPARE(edit->text(), QStringLiteral("1,5"));
            // Hidden so that only one screen is shown at a time.
            screen->hide();
        }
    }

    // The fault seen at the counter: tab into "Date :", type, save.
    void expenseTypedAndSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // DATEDEP read back; empty: refused
        QTest::addColumn<QString>("message");
        // Each accepted spelling must reach the database as an ISO date such as 2024-03-15, and
        // the impossible one must save nothing.
        QTest::newRow("slashes") << "15/03/2024"
                                 << "2024-03-15"
                                 << "";
        QTest::newRow("digits") << "15032024"
                                << "2024-03-15"
                                << "";
        QTest::newRow("short") << "1/3/2024"
                               << "2024-03-01"
                               << "";
        QTest::newRow("31 February") << "31022024"
                                     << ""
                                     << "La date 31/02/2024 n'existe pas !";
    }
    void expenseTypedAndSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, message);
        TestDatabase db;
        PromptRecorder prompts;
        TfrmDepense s;
        QVERIFY(showActive(&s));
        auto *date = child<DateEdit>(&s, "edDateDep");
        // The date field opens on today, the pinned 14 March 2026.
        QCOMPARE(date->text(), QStringLiteral("14/03/2026"));
        // The screen opens on the nature (the date is today's); the date is one Shift+Tab back.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&s, "edLibelle"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), date);
        // Typed without clearing; the expected saved date shows that the keys replace today's
        // date.
        QTest::keyClicks(date, typed);
        QTest::keyClick(date, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!message.isEmpty()) {
            QTRY_COMPARE(prompts.entries(), QStringList{"error: " + message});
            QCOMPARE(QApplication::focusWidget(), date);
            // Saving anyway is refused with the same words.
            child<QLineEdit>(&s, "edLibelle")->setText(QStringLiteral("CARBURANT"));
            child<QLineEdit>(&s, "edMontant")->setText(QStringLiteral("100"));
            QTest::mouseClick(child<QPushButton>(&s, "btnOk"), Qt::LeftButton);
            // A second identical prompt, focus back on the date, the screen still visible and an
            // empty FDEP show that nothing was saved.
            QCOMPARE(prompts.entries(), (QStringList{"error: " + message, "error: " + message}));
            QCOMPARE(QApplication::focusWidget(), date);
            QVERIFY(s.isVisible());
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM FDEP")).toInt(), 0);
            return;
        }
        // After a valid date, Tab moves to the label field, which comes after the date in the tab
        // order.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&s, "edLibelle"));
        // Typed in lower case, but LIBELLE is expected back as CARBURANT, so the label is stored
        // upper-cased.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("carburant"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&s, "edMontant"));
        // A French amount with a blank and a comma, expected in MONTANT as raw 45000000.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4 500,00"));
        QTest::mouseClick(child<QPushButton>(&s, "btnOk"), Qt::LeftButton);
        QVERIFY(prompts.entries().isEmpty());
        // OK must accept the dialog with no prompt before the stored columns are read back.
        QCOMPARE(s.result(), int(QDialog::Accepted));
        QCOMPARE(db.scalar(QStringLiteral("SELECT DATEDEP FROM FDEP")).toString(), saved);
        QCOMPARE(db.scalar(QStringLiteral("SELECT MONTANT FROM FDEP")).toLongLong(), qint64(45000000));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIBELLE FROM FDEP")).toString(),
                 QStringLiteral("CARBURANT"));
    }
};

// QTEST_MAIN creates an application object able to host widgets, which these tests need.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
