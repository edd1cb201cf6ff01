/*
 * Drives the reservation screen through Qt Test against a database rebuilt for every test, with
 * the clock fixed at 01/03/2024 11:20, work year 2024, VAT 19 and an extra-kilometre price of 20.
 * Each test gets its screen in one of three ways: newScreen (presetNew, then show); filledScreen,
 * which also answers the client and car pickers through a modal runner and moves the end date two
 * days on; or by setting RecordKey on a stored record before show. PromptRecorder captures every
 * message as "kind: text" and replies with answers queued through answer(). Tests then check the
 * prompts, the focus, the shown text and the FCTR and FCLD rows. init seeds client 0001 and cars
 * 001 and 002, and cleanup clears the runner, the clock and the database so nothing carries over
 * to the next test.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/sharedvalues.h"
#include "masters/tfrmclient.h"
#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "promptrecorder.h"
#include "rentals/tfrmreservation.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"
#include "widgets/widgettimeedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace
{

// Reads the shown text of a named child as a line edit. The date, time and count fields are read
// through it too, so every comparison is against the formatted text the clerk sees, such as
// "01/03/2024" or "3 000.00".
QString text(QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name)->text();
}

// Must match the date given to Clock::setFixed in init: every expected date below, such as start
// 01/03/2024 or DATECTR 2024-03-01, is counted from it.
const QDate Today(2024, 3, 1);

} // namespace

class TestReservation : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and reset in cleanup, so each test function and each data row starts with
    // only the seeded client and cars.
    std::unique_ptr<TestDatabase> m_db;

    // Amounts are stored in ten-thousandths of a dinar: car 001 at 4500 is written as 45000000,
    // and that is the TARIF the new reservation row later expects.
    void addCar(const QString &code, const QString &desig, const QString &plate, qint64 rateDinars)
    {
        m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF) VALUES (?, ?, ?, ?)"),
                   {code, desig, plate, rateDinars * 10000});
    }
    // The black-list flag is stored as 1 or 0, the same form openedRecordWarnsForBlackList writes
    // with its UPDATE.
    void addClient(const QString &code, const QString &name, bool blackListed = false)
    {
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, BLACKLIST) VALUES (?, ?, ?)"),
                   {code, name, blackListed ? 1 : 0});
    }
    // start and end take the form "yyyy-MM-dd HH:mm" and are split into a date column and a time
    // column with seconds, so "2024-03-10 08:00" becomes "2024-03-10" and "08:00:00". The other
    // values are fixed contract data: client 0001, rate 2500.00, advance 1000.00, kilometres, MP
    // '1', REFMP 'CPA 123' and NB 'RAYURE'. Tests that turn a contract into a reservation check
    // that this data is cleared.
    void addRental(const QString &number, const QString &state, const QString &car, const QString &start,
                   const QString &end, const QString &year = QStringLiteral("2024"))
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                       "HREF_CTR, TARIF, AVANCE, KMDP, KMAR, KMSUP, REMISE, CAUTION, DOMAGE, MP, REFMP, NB) "
                       "VALUES (?, ?, ?, '0001', ?, ?, ?, ?, ?, 25000000, 10000000, 1200, 1500, 80, 5000000, "
                       "200000000, 1000000, '1', 'CPA 123', 'RAYURE')"),
                   {number, year, state, car, start.left(10), start.mid(11) + QStringLiteral(":00"),
                    end.left(10), end.mid(11) + QStringLiteral(":00")});
    }
    // Returns the first column of the query's single result as an int, for row counts.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // A new reservation as the main window opens it, shown.
    std::unique_ptr<TfrmReservation> newScreen(Money advance = Money::fromUnits(3000))
    {
        auto s = std::make_unique<TfrmReservation>();
        // presetNew runs before show, as it does when the main window opens the screen;
        // openerPresetsAreNotChanges checks that these presets leave the screen unmodified.
        s->presetNew(advance);
        s->show();
        return s;
    }
    // The pickers answer client 0001 and car 001.
    static void pickClientAndCar()
    {
        // The runner takes the place of running each modal dialog. It tells the client picker
        // apart by a cast, selects the key, clicks OK through the meta-object and returns the
        // dialog's result, so the screen sees an accepted pick. The runner stays installed until a
        // caller passes nullptr.
        setModalRunner([](QDialog *d) {
            d->show();
            if (auto *picker = qobject_cast<TfrmListClient *>(d)) {
                picker->grid()->locateKey(QStringLiteral("0001"));
                QMetaObject::invokeMethod(child<QWidget>(d, "btnOk"), "click");
                return d->result();
            }
            // Any dialog that is not the client list is handled as the car list here.
            auto *cars = qobject_cast<TfrmListCars *>(d);
            cars->grid()->locateKey(QStringLiteral("001"));
            QMetaObject::invokeMethod(child<QWidget>(d, "btnOk"), "click");
            return d->result();
        });
    }
    // A new reservation of client 0001 on car 001, today 08:00 to the 3rd 08:00, ready for Valider.
    std::unique_ptr<TfrmReservation> filledScreen()
    {
        auto s = newScreen();
        pickClientAndCar();
        // The client is picked before the car, and both pickers are answered by the one runner
        // installed just above.
        child<QPushButton>(s.get(), "btnFindClient")->click();
        child<QPushButton>(s.get(), "btnFindCar")->click();
        // Removed right after the picks so that any later dialog in the test is not answered by
        // the picker logic.
        setModalRunner(nullptr);
        // Today plus two days gives the period 01/03 08:00 to 03/03 08:00, a two-day reservation
        // that the later tests edit or save.
        child<DateEdit>(s.get(), "edDateF")->setDate(Today.addDays(2));
        return s;
    }
    // Clicks the named push button synchronously; slots run before the call returns, so prompts
    // and database writes can be checked on the next line.
    void click(QWidget *s, const char *name) { child<QPushButton>(s, name)->click(); }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        MainCommands::installScreenCommands();
        // 11:20 is set on purpose: the presets expect a start at 08:00, which shows the start time
        // does not follow the current time.
        Clock::setFixed(QDateTime(Today, QTime(11, 20)));
        Shared::setWorkYear(2024);
        // VAT 19 and an extra-kilometre price of 20 are stored on save as 190000 and 200000, in
        // the same ten-thousandths as the amounts.
        CompanyParameters().Tva = Money::fromUnits(19);
        CompanyParameters().PxKmSup = Money::fromUnits(20);
        addClient(QStringLiteral("0001"), QStringLiteral("BENALI AHMED"));
        addCar(QStringLiteral("001"), QStringLiteral("CLIO 4"), QStringLiteral("12345-116-16"), 4500);
        addCar(QStringLiteral("002"), QStringLiteral("SYMBOL"), QStringLiteral("777-113-31"), 3500);
    }
    // Removes the runner first so that no dialog opened while the screen is destroyed goes to a
    // picker lambda from a finished test.
    void cleanup()
    {
        setModalRunner(nullptr);
        Clock::reset();
        m_db.reset();
    }

    // A new screen runs from today 08:00 to tomorrow 08:00: one day, 00 hours, advance 3 000.00
    // with a space for thousands, and rate 0.00 while no car is chosen. OK, Cancel and Print stay
    // disabled because nothing counts as modified yet.
    void openerPresetsAreNotChanges()
    {
        auto s = newScreen();
        QCOMPARE(text(s.get(), "edDateD"), QStringLiteral("01/03/2024"));
        QCOMPARE(text(s.get(), "edHreD"), QStringLiteral("08:00"));
        QCOMPARE(text(s.get(), "edDateF"), QStringLiteral("02/03/2024"));
        QCOMPARE(text(s.get(), "edHreF"), QStringLiteral("08:00"));
        QCOMPARE(text(s.get(), "edNbDays"), QStringLiteral("1"));
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("00"));
        QCOMPARE(text(s.get(), "edAvance"), QStringLiteral("3 000.00"));
        QCOMPARE(text(s.get(), "edTarif"), QStringLiteral("0.00"));
        for (const char *name : {"btnOk", "btnCancel", "btnPrint"})
            QVERIFY2(!child<QPushButton>(s.get(), name)->isEnabled(), name);

        // The monthly view's car and day.
        TfrmReservation fromView;
        fromView.presetNew(Money::fromUnits(3000));
        // The monthly view fills in the car and its rate and starts on the chosen day, 20/03. The
        // end moves one day on to 21/03, and this is still not a change.
        fromView.presetCar(QStringLiteral("002"), QStringLiteral("SYMBOL"), QStringLiteral("777-113-31"),
                           Money::fromUnits(3500), QDate(2024, 3, 20));
        fromView.show();
        QCOMPARE(text(&fromView, "edCarId"), QStringLiteral("002"));
        QCOMPARE(child<QLabel>(&fromView, "lCar")->text(), QStringLiteral("SYMBOL"));
        QCOMPARE(text(&fromView, "edImmat"), QStringLiteral("777-113-31"));
        QCOMPARE(text(&fromView, "edTarif"), QStringLiteral("3 500.00"));
        QCOMPARE(text(&fromView, "edDateD"), QStringLiteral("20/03/2024"));
        QCOMPARE(text(&fromView, "edDateF"), QStringLiteral("21/03/2024"));
        QVERIFY(!fromView.isModified());
        QVERIFY(!child<QPushButton>(&fromView, "btnOk")->isEnabled());
    }

    // Each row gives the text typed into the day count, the count then shown, the end date that
    // follows, and the prompts expected. Before each row the count is 2, so the end date is 03/03.
    void dayCountMovesEndDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("five days") << "5"
                                   << "5"
                                   << "06/03/2024" << QStringList();
        // An empty count is shown as 0 and puts the end date back on the start, 01/03.
        QTest::newRow("cleared") << ""
                                 << "0"
                                 << "01/03/2024" << QStringList();
        // Text that cannot be read keeps what was typed but leaves the end date at the last good
        // count, 2 (03/03), and raises one error.
        QTest::newRow("not a number")
            << "4x"
            << "4x"
            << "03/03/2024" << QStringList{"error: Le nombre de jours doit être numérique !"};
        QTest::newRow("beyond three digits")
            << "99999"
            << "99999"
            << "03/03/2024" << QStringList{"error: Le nombre de jours doit être numérique !"};
    }
    void dayCountMovesEndDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, days);
        QFETCH(QString, endDate);
        QFETCH(QStringList, messages);
        PromptRecorder prompts;
        auto s = newScreen();
        // Setting the end time to 11:00 gives 03 hours from the 08:00 start. The rows then show
        // that a change to the day count moves only the end date and keeps this time and hour
        // count.
        child<TimeEdit>(s.get(), "edHreF")->setTime(QTime(11, 0));
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("03"));
        // Sets a known count of 2 first, so the typed value is always a change from 03/03.
        child<QLineEdit>(s.get(), "edNbDays")->setText(QStringLiteral("2"));
        child<QLineEdit>(s.get(), "edNbDays")->setText(typed);
        QCOMPARE(text(s.get(), "edNbDays"), days);
        QCOMPARE(text(s.get(), "edDateF"), endDate);
        QCOMPARE(text(s.get(), "edHreF"), QStringLiteral("11:00"));
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("03"));
        QCOMPARE(prompts.entries(), messages);
        QVERIFY(s->isModified());
    }

    // Typed or pasted as the clerk does: the field holds three digits, a fourth key is ignored, a
    // longer paste is refused whole, and the period only follows what the field shows.
    void dayCountHoldsThreeDigits_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("endDate");
        QTest::newRow("four digits over the selection") << "typed"
                                                        << "9999"
                                                        << "999"
                                                        << "25/11/2026";
        QTest::newRow("four digits after erasing") << "erased"
                                                   << "9999"
                                                   << "999"
                                                   << "25/11/2026";
        QTest::newRow("three digits after erasing") << "erased"
                                                    << "120"
                                                    << "120"
                                                    << "29/06/2024";
        QTest::newRow("eleven digits pasted") << "pasted"
                                              << "99999999999"
                                              << "2"
                                              << "03/03/2024";
        // A five-digit paste is refused whole, the same as the eleven-digit one: the field keeps
        // 2.
        QTest::newRow("32768 pasted") << "pasted"
                                      << "32768"
                                      << "2"
                                      << "03/03/2024";
        QTest::newRow("three digits pasted") << "pasted"
                                             << "365"
                                             << "365"
                                             << "01/03/2025";
    }
    void dayCountHoldsThreeDigits()
    {
        QFETCH(QString, entry);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, endDate);
        PromptRecorder prompts;
        // The filled screen is used so that the same period can be saved and read back from
        // DATEF_CTR.
        auto s = filledScreen();
        child<QLineEdit>(s.get(), "edNbDays")->setText(QStringLiteral("2"));
        auto *days = child<QLineEdit>(s.get(), "edNbDays");
        days->setFocus();
        days->selectAll();
        // The "erased" rows clear the selection with Backspace, so the keys go into an empty field
        // instead of replacing the selection.
        if (entry == QLatin1String("erased"))
            QTest::keyClick(days, Qt::Key_Backspace);
        if (entry == QLatin1String("pasted"))
            days->insert(keys);
        else
            QTest::keyClicks(days, keys);
        QCOMPARE(days->text(), shown);
        QCOMPARE(text(s.get(), "edDateF"), endDate);
        // No prompt appears while typing or pasting: any text that is too long is limited or
        // refused quietly.
        QCOMPARE(prompts.entries(), QStringList());
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer la réservation ?"});
        // The stored end date must be the one shown, converted to ISO form, so the saved period
        // follows the field and not the keys typed.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT DATEF_CTR FROM FCTR WHERE NUMCTR = ?"), {s->RecordKey})
                     .toString(),
                 QDate::fromString(endDate, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate));
    }

    void countFieldsTakeDigitsOnly()
    {
        auto s = newScreen();
        auto *days = child<QLineEdit>(s.get(), "edNbDays");
        days->setFocus();
        days->selectAll();
        // Letters and signs are dropped as they are typed: "1a2-" leaves 12, and 01/03 plus 12
        // days is 13/03.
        QTest::keyClicks(days, QStringLiteral("1a2-"));
        QCOMPARE(days->text(), QStringLiteral("12"));
        QCOMPARE(text(s.get(), "edDateF"), QStringLiteral("13/03/2024"));
    }

    // 01/03 08:00 to 04/03 20:30 is 3 days and 12 hours 30. Only whole hours are shown, as 12. Any
    // change to the period enables OK.
    void periodChangeRecomputesDuration()
    {
        auto s = newScreen();
        child<DateEdit>(s.get(), "edDateF")->setDate(QDate(2024, 3, 4));
        child<TimeEdit>(s.get(), "edHreF")->setTime(QTime(20, 30));
        QCOMPARE(text(s.get(), "edNbDays"), QStringLiteral("3"));
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("12"));
        QVERIFY(child<QPushButton>(s.get(), "btnOk")->isEnabled());
    }

    // Each row breaks one thing on a filled screen and gives the single prompt expected and the
    // field that should take focus. "both" stores a reservation and a contract that both clash,
    // and expects the reservation to be reported first.
    void validationSteps_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("client name") << "name"
                                     << "error: Le nom du Client est manquant !"
                                     << "edClient";
        QTest::newRow("car") << "car"
                             << "error: Le véhicule à réserver est manquant !"
                             << "edCarId";
        QTest::newRow("end before start")
            << "period"
            << "error: La Date de retour doit être supérieure ou égale à la date de départ !"
            << "edDateD";
        QTest::newRow("date unreadable") << "badDate"
                                         << "error: La date 31/02/2024 n'existe pas !"
                                         << "edDateF";
        QTest::newRow("reserved") << "reserved"
                                  << "error: Le véhicule est réservé pour cette période !"
                                  << "edDateD";
        QTest::newRow("rented") << "rented"
                                << "error: Le véhicule est loué pour cette période !"
                                << "edDateD";
        QTest::newRow("both: reservation met first") << "both"
                                                     << "error: Le véhicule est réservé pour cette période !"
                                                     << "edDateD";
        QTest::newRow("advance empty") << "advanceEmpty"
                                       << "error: Le montant de l'avance est incorrect !"
                                       << "edAvance";
        QTest::newRow("advance negative") << "advanceNegative"
                                          << "error: Le montant de l'avance est incorrect !"
                                          << "edAvance";
        QTest::newRow("advance with an exponent") << "advanceExponent"
                                                  << "error: Le montant de l'avance est incorrect !"
                                                  << "edAvance";
        QTest::newRow("rate unreadable") << "rate"
                                         << "error: Le tarif journalier est incorrect !"
                                         << "edTarif";
        QTest::newRow("rate beyond the largest amount") << "rateTooLarge"
                                                        << "error: Le tarif journalier est incorrect !"
                                                        << "edTarif";
        // These two rows reach a question, while every other row is stopped by an error before any
        // question.
        QTest::newRow("no advance, answered No")
            << "noAdvance"
            << "confirm: Le Client n'a pas versé l'avance !\nValider la réservation ?"
            << "edAvance";
        QTest::newRow("save answered No") << "saveNo"
                                          << "confirm: Enregistrer la réservation ?"
                                          << "";
    }
    void validationSteps()
    {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Stored rentals of car 001 touching the requested 01/03 08:00 - 03/03 08:00 at one bound.
        if (broken == "reserved" || broken == "both")
            addRental(QStringLiteral("0005"), QStringLiteral("R"), QStringLiteral("001"), "2024-02-25 08:00",
                      "2024-03-01 08:00");
        if (broken == "rented" || broken == "both")
            addRental(QStringLiteral("0006"), QStringLiteral("C"), QStringLiteral("001"), "2024-03-02 09:00",
                      "2024-03-02 18:00");
        // Counted before the screen opens, so the last check proves the failed Valider wrote no
        // row.
        const int rentals = count(QStringLiteral("SELECT COUNT(*) FROM FCTR"));
        auto s = filledScreen();
        PromptRecorder prompts;
        if (broken == "name")
            child<QLabel>(s.get(), "lNomClient")->setText(QStringLiteral("   "));
        else if (broken == "car")
            child<QLineEdit>(s.get(), "edCarId")->clear();
        else if (broken == "period") {
            // An end at 07:59 on the start day is one minute before the 08:00 start, and focus
            // goes to the start date.
            child<DateEdit>(s.get(), "edDateF")->setDate(Today);
            child<TimeEdit>(s.get(), "edHreF")->setTime(QTime(7, 59));
        } else if (broken == "badDate")
            child<QLineEdit>(s.get(), "edDateF")->setText(QStringLiteral("31/02/2024"));
        else if (broken == "advanceEmpty")
            child<QLineEdit>(s.get(), "edAvance")->clear();
        else if (broken == "advanceNegative")
            child<QLineEdit>(s.get(), "edAvance")->setText(QStringLiteral("-100.00"));
        else if (broken == "advanceExponent")
            child<QLineEdit>(s.get(), "edAvance")->setText(QStringLiteral("1e12"));
        else if (broken == "rate")
            child<QLineEdit>(s.get(), "edTarif")->setText(QStringLiteral("45.00.1"));
        else if (broken == "rateTooLarge")
            child<QLineEdit>(s.get(), "edTarif")->setText(QStringLiteral("99999999999"));
        else if (broken == "noAdvance")
            child<QLineEdit>(s.get(), "edAvance")->setText(QStringLiteral("0.00"));
        // With Yes queued, any question reaching the recorder would let the save go ahead and the
        // row count check would fail. The noAdvance and saveNo rows queue nothing, and their names
        // and the unchanged count show the question is taken as No.
        if (broken != "noAdvance" && broken != "saveNo")
            prompts.answer(Prompt::Answer::Yes); // never reached: no question may be asked
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries().value(0), message);
        QCOMPARE(prompts.entries().size(), 1);
        // saveNo names no field, so focus is only checked for the other rows.
        if (!focus.isEmpty())
            QCOMPARE(s->focusWidget() ? s->focusWidget()->objectName() : QString(), focus);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), rentals);
        // No number is given and the screen stays modified, so the clerk can correct the field and
        // press Valider again.
        QVERIFY(s->RecordKey.isEmpty());
        QVERIFY(s->isModified());
    }

    void clashBoundsAndOwnRecord()
    {
        // A stored contract from the 5th 08:00 to the 10th 08:00 holds the request inside it.
        addRental(QStringLiteral("0001"), QStringLiteral("C"), QStringLiteral("001"), "2024-03-05 08:00",
                  "2024-03-10 08:00");
        auto s = filledScreen();
        PromptRecorder prompts;
        // 06/03 to 07/03 lies wholly inside the stored 05/03 to 10/03 contract, so the clash is
        // found even though neither bound touches it. A stored "C" row is reported as rented.
        child<DateEdit>(s.get(), "edDateD")->setDate(QDate(2024, 3, 6));
        child<DateEdit>(s.get(), "edDateF")->setDate(QDate(2024, 3, 7));
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"error: Le véhicule est loué pour cette période !"});

        // That same record opened here is not its own clash.
        TfrmReservation own;
        own.RecordKey = QStringLiteral("0001");
        own.show();
        child<QLineEdit>(&own, "edAvance")->setText(QStringLiteral("500"));
        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        prompts.answer(Prompt::Answer::Yes);
        click(&own, "btnOk");
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(prompts.entries().at(1), QStringLiteral("confirm: Enregistrer la réservation ?"));
    }

    void newReservationRow()
    {
        // The row is compared as raw text, so the test runs only where times come back in that
        // form.
        LOCAL_FILES_ONLY("reads the stored row raw: the server gives native times");
        // A 2023 contract numbered 0007 is stored. The new reservation gets 0008, so numbering
        // follows the existing rows and does not restart with the work year.
        addRental(QStringLiteral("0007"), QStringLiteral("C"), QStringLiteral("002"), "2023-01-01 08:00",
                  "2023-01-02 08:00", QStringLiteral("2023"));
        auto s = filledScreen();
        QCOMPARE(text(s.get(), "edTarif"), QStringLiteral("4 500.00"));
        QCOMPARE(text(s.get(), "edNumRes"), QString());
        PromptRecorder prompts;
        auto *advance = child<QLineEdit>(s.get(), "edAvance");
        advance->setFocus();
        advance->selectAll();
        // "2 500,5" is typed with a space and a comma, and is read as 2500.50, stored as 25005000.
        QTest::keyClicks(advance, QStringLiteral("2 500,5"));
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer la réservation ?"});
        QCOMPARE(s->RecordKey, QStringLiteral("0008"));
        // The clerk sees the number without printing the voucher.
        QCOMPARE(text(s.get(), "edNumRes"), QStringLiteral("0008"));
        QSqlQuery q(m_db->db());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, HREF_CTR, "
            "TARIF, AVANCE, TVA, TARIFKMSUP, MP, REFMP, KMDP, KMAR, KMSUP, REMISE, CAUTION, "
            "DOMAGE, NB FROM FCTR WHERE NUMCTR = '0008'")));
        QVERIFY(q.next());
        // Expected row: work year 2024, contract date taken from the fixed clock, state R, rate
        // 4500.00 from car 001, VAT and extra-kilometre price from the company parameters, MP "0",
        // and every contract-only amount and kilometre set to zero.
        const QVariantList expected{"2024",     "2024-03-01",
                                    "R",        "0001",
                                    "001",      "2024-03-01",
                                    "08:00:00", "2024-03-03",
                                    "08:00:00", 45000000,
                                    25005000,   190000,
                                    200000,     "0",
                                    "",         0,
                                    0,          0,
                                    0,          0,
                                    0,          ""};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i).toString(), expected.at(i).toString());
        // The empty reference and notes are empty texts, not NULL.
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0008' AND REFMP = '' AND NB = ''")),
                 1);
        // The screen shows the stored values and offers the voucher.
        QCOMPARE(text(s.get(), "edAvance"), QStringLiteral("2 500.50"));
        // After the save the screen shows the values read back from storage: the advance
        // reformatted, a count of 2 days, and no pending change, so Print is enabled and OK is
        // disabled.
        QCOMPARE(text(s.get(), "edNbDays"), QStringLiteral("2"));
        QVERIFY(!s->isModified());
        QVERIFY(child<QPushButton>(s.get(), "btnPrint")->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnOk")->isEnabled());
    }

    void quickClientWithQuotedName()
    {
        // The forced failure below needs an SQLite trigger, so the test runs only on the local
        // database.
        LOCAL_FILES_ONLY("the failure is an SQLite trigger");
        auto s = filledScreen();
        // A name typed in the client entry and not saved there.
        child<QLabel>(s.get(), "lNomClient")->clear();
        child<QLineEdit>(s.get(), "edClient")->clear();
        // The new-client dialog gets a name with an apostrophe and is then rejected. The screen
        // still keeps the typed name with no client code, and the client is created only when the
        // reservation is saved.
        setModalRunner([](QDialog *d) {
            d->show();
            child<QLineEdit>(d, "edNom")->setText(QStringLiteral("O'HARA"));
            d->reject();
            return int(QDialog::Rejected);
        });
        click(s.get(), "btnNewClient");
        QCOMPARE(child<QLabel>(s.get(), "lNomClient")->text(), QStringLiteral("O'HARA"));
        QVERIFY(text(s.get(), "edClient").isEmpty());

        // A failed save leaves no client behind and no code on the screen.
        m_db->exec(QStringLiteral(
            "CREATE TRIGGER FCTR.refuse BEFORE INSERT ON FCTR BEGIN SELECT RAISE(ABORT, 'refus'); END"));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries().size(), 2);
        QVERIFY(prompts.entries().at(1).startsWith(QStringLiteral("error: refus")));
        // FCLD still holds only the seeded client, so the quick client was not kept when the
        // reservation insert failed, and no code or number appears on the screen.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCLD")), 1);
        QVERIFY(text(s.get(), "edClient").isEmpty());
        QVERIFY(s->RecordKey.isEmpty());

        // With the trigger dropped the same Valider succeeds with a single confirmation. The quick
        // client becomes 0002 with its apostrophe intact, and reservation 0001 refers to it.
        m_db->exec(QStringLiteral("DROP TRIGGER FCTR.refuse"));
        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer la réservation ?"});
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOM FROM FCLD WHERE CODE = '0002'")).toString(),
                 QStringLiteral("O'HARA"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT CLIENT FROM FCTR WHERE NUMCTR = '0001'")).toString(),
                 QStringLiteral("0002"));
        QCOMPARE(text(s.get(), "edClient"), QStringLiteral("0002"));
        QCOMPARE(child<QLabel>(s.get(), "lNomClient")->text(), QStringLiteral("O'HARA"));
    }

    void earlierYearContractSavedInPlace()
    {
        // A 2023 contract from 30/12/2023 09:00 to 02/01/2024 18:00 is shown as 3 days and 09
        // hours, with the stored rate and advance.
        addRental(QStringLiteral("0003"), QStringLiteral("C"), QStringLiteral("002"), "2023-12-30 09:00",
                  "2024-01-02 18:00", QStringLiteral("2023"));
        TfrmReservation s;
        s.RecordKey = QStringLiteral("0003");
        s.show();
        QCOMPARE(text(&s, "edClient"), QStringLiteral("0001"));
        QCOMPARE(child<QLabel>(&s, "lNomClient")->text(), QStringLiteral("BENALI AHMED"));
        QCOMPARE(child<QLabel>(&s, "lCar")->text(), QStringLiteral("SYMBOL"));
        QCOMPARE(text(&s, "edTarif"), QStringLiteral("2 500.00"));
        QCOMPARE(text(&s, "edAvance"), QStringLiteral("1 000.00"));
        QCOMPARE(text(&s, "edDateD"), QStringLiteral("30/12/2023"));
        QCOMPARE(text(&s, "edNbDays"), QStringLiteral("3"));
        QCOMPARE(text(&s, "edNbHre"), QStringLiteral("09"));
        QVERIFY(!s.isModified());
        QVERIFY(child<QPushButton>(&s, "btnPrint")->isEnabled());

        PromptRecorder prompts;
        // Editing the advance makes the screen modified, which disables Print until the change is
        // saved.
        child<QLineEdit>(&s, "edAvance")->setText(QStringLiteral("1500"));
        QVERIFY(!child<QPushButton>(&s, "btnPrint")->isEnabled());
        prompts.answer(Prompt::Answer::Yes);
        prompts.answer(Prompt::Answer::Yes);
        click(&s, "btnOk");
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(prompts.entries().at(1), QStringLiteral("confirm: Enregistrer la réservation ?"));
        // The row is updated in place: there is still one row, ANNEE stays 2023 and the number
        // stays 0003. State becomes R, contract fields are cleared, and VAT and DATECTR take
        // today's parameters and date.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 1);
        QSqlQuery q(m_db->db());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT ANNEE, ETAT, AVANCE, KMDP, KMAR, KMSUP, REMISE, CAUTION, DOMAGE, MP, REFMP, "
            "NB, TVA, DATECTR FROM FCTR WHERE NUMCTR = '0003'")));
        QVERIFY(q.next());
        const QVariantList expected{"2023", "R", 15000000, 0,  0,  0,      0,
                                    0,      0,   "0",      "", "", 190000, "2024-03-01"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i).toString(), expected.at(i).toString());
        QCOMPARE(s.RecordKey, QStringLiteral("0003"));
    }

    // A contract opened here is asked about before it is saved as a reservation: No writes
    // nothing and leaves the screen as it was.
    void contractSavedHereAsksFirst()
    {
        const QString question = QStringLiteral(
            "confirm: Ce dossier est un contrat : l'enregistrer comme réservation efface ses kilométrages, "
            "son règlement et ses montants. Continuer ?");
        addRental(QStringLiteral("0003"), QStringLiteral("C"), QStringLiteral("002"), "2024-03-10 08:00",
                  "2024-03-12 08:00");
        // The state, advance, kilometres, reference and notes are joined into one string so that a
        // single comparison shows whether anything was written.
        const QString stored =
            QStringLiteral("SELECT ETAT || '|' || AVANCE || '|' || KMDP || '|' || REFMP || '|' || NB "
                           "FROM FCTR WHERE NUMCTR = '0003'");
        TfrmReservation s;
        s.RecordKey = QStringLiteral("0003");
        s.show();
        child<QLineEdit>(&s, "edAvance")->setText(QStringLiteral("1500"));
        PromptRecorder prompts;
        // No writes nothing: the stored row stays the contract, and the field keeps the raw "1500"
        // the clerk typed instead of a reloaded value.
        prompts.answer(Prompt::Answer::No);
        click(&s, "btnOk");
        QCOMPARE(prompts.entries(), QStringList{question});
        QCOMPARE(m_db->scalar(stored).toString(), QStringLiteral("C|10000000|1200|CPA 123|RAYURE"));
        QCOMPARE(text(&s, "edAvance"), QStringLiteral("1500"));
        QCOMPARE(s.RecordKey, QStringLiteral("0003"));
        QVERIFY(s.isModified());

        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        prompts.answer(Prompt::Answer::Yes);
        click(&s, "btnOk");
        QCOMPARE(prompts.entries(), (QStringList{question, "confirm: Enregistrer la réservation ?"}));
        // After two Yes answers the row is a reservation with advance 1500 and its contract data
        // cleared: kilometres 0, empty reference and notes.
        QCOMPARE(m_db->scalar(stored).toString(), QStringLiteral("R|15000000|0||"));

        // Now a reservation: saved without the question.
        prompts.clear();
        child<QLineEdit>(&s, "edAvance")->setText(QStringLiteral("2000"));
        prompts.answer(Prompt::Answer::Yes);
        click(&s, "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer la réservation ?"});
    }

    void cancelReloadsStoredValues()
    {
        // Reservation 0004 runs from 10/03 to 12/03. Typing 9 days moves the end to 19/03, and
        // Cancel reloads the stored 12/03 and 2 days and clears the modified state.
        addRental(QStringLiteral("0004"), QStringLiteral("R"), QStringLiteral("001"), "2024-03-10 08:00",
                  "2024-03-12 08:00");
        TfrmReservation s;
        s.RecordKey = QStringLiteral("0004");
        s.show();
        child<QLineEdit>(&s, "edNbDays")->setText(QStringLiteral("9"));
        QCOMPARE(text(&s, "edDateF"), QStringLiteral("19/03/2024"));
        QVERIFY(child<QPushButton>(&s, "btnCancel")->isEnabled());
        click(&s, "btnCancel");
        QCOMPARE(text(&s, "edDateF"), QStringLiteral("12/03/2024"));
        QCOMPARE(text(&s, "edNbDays"), QStringLiteral("2"));
        QVERIFY(!s.isModified());
    }

    // The keyboard alone: the screen opens on the client picker; with a car chosen, Enter in the
    // advance moves on to the rate, not to the car's button; Ctrl+S saves with Valider's questions.
    void keyboardWalk()
    {
        {
            auto fresh = newScreen();
            QVERIFY(QTest::qWaitForWindowActive(fresh.get()));
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(fresh.get(), "btnFindClient"));
        }
        auto s = filledScreen();
        // The pickers shown by the runner took activation, so the screen is activated again before
        // focus is checked.
        s->activateWindow(); // back from the pickers shown by the test
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        // Back from the car's picker on the rate; the clerk goes back to the advance.
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(s.get(), "edTarif"));
        auto *advance = child<QLineEdit>(s.get(), "edAvance");
        advance->setFocus();
        advance->selectAll();
        QTest::keyClicks(advance, QStringLiteral("1000"));
        // With a car chosen, Enter in the advance moves to the rate and skips the car button.
        QTest::keyClick(advance, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(s.get(), "edTarif"));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::No);
        // Ctrl+S runs Valider with the same confirmation. No leaves FCTR empty; Yes then saves
        // advance 1000 as 10000000, shows the new number and keeps the screen open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer la réservation ?"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 0);
        prompts.answer(Prompt::Answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE AVANCE = 10000000")), 1);
        QVERIFY(!s->RecordKey.isEmpty());
        QCOMPARE(text(s.get(), "edNumRes"), s->RecordKey);
        QVERIFY(s->isVisible());
    }

    // Without a car, Enter in the advance goes to the car's button and Enter there opens the
    // picker; after the pick the rate is next, its text selected.
    void keyboardReachesTheCarPicker()
    {
        auto s = newScreen();
        pickClientAndCar();
        // Picking a client moves focus to the advance.
        click(s.get(), "btnFindClient");
        auto *advance = child<QLineEdit>(s.get(), "edAvance");
        QCOMPARE(s->focusWidget(), static_cast<QWidget *>(advance));
        // No car is chosen yet, so Enter in the advance goes to the car button, and Enter on the
        // button opens the picker answered by the runner.
        QTest::keyClick(advance, Qt::Key_Return);
        QCOMPARE(s->focusWidget(), child<QWidget>(s.get(), "btnFindCar"));
        QTest::keyClick(s->focusWidget(), Qt::Key_Return);
        setModalRunner(nullptr);
        QCOMPARE(text(s.get(), "edCarId"), QStringLiteral("001"));
        auto *rate = child<QLineEdit>(s.get(), "edTarif");
        // After the pick, focus is on the rate with all its text selected, so the next keys
        // replace the car's rate.
        QCOMPARE(s->focusWidget(), static_cast<QWidget *>(rate));
        QVERIFY(!rate->text().isEmpty());
        QCOMPARE(rate->selectedText(), rate->text());
    }

    // A stored reservation opened again warns for a black-listed client, and only then.
    void openedRecordWarnsForBlackList_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("black-listed") << true;
        QTest::newRow("not listed") << false;
    }
    // The flag is set before the record is opened. Loading a stored reservation gives one warning
    // when the client is listed and no prompt otherwise.
    void openedRecordWarnsForBlackList()
    {
        QFETCH(bool, listed);
        m_db->exec(QStringLiteral("UPDATE FCLD SET BLACKLIST = ? WHERE CODE = '0001'"), {listed ? 1 : 0});
        addRental(QStringLiteral("0004"), QStringLiteral("R"), QStringLiteral("001"), "2024-03-10 08:00",
                  "2024-03-12 08:00");
        PromptRecorder prompts;
        TfrmReservation s;
        s.RecordKey = QStringLiteral("0004");
        s.show();
        QCOMPARE(text(&s, "edClient"), QStringLiteral("0001"));
        QCOMPARE(text(&s, "edNumRes"), QStringLiteral("0004"));
        QCOMPARE(prompts.entries(),
                 listed ? QStringList{"warning: Ce client est sur la liste noire !"} : QStringList());
    }

    void blackListedClientWarns()
    {
        addClient(QStringLiteral("0002"), QStringLiteral("MAUVAIS PAYEUR"), true);
        auto s = newScreen();
        PromptRecorder prompts;
        // Only the client picker is opened here, and it is made to return black-listed client
        // 0002.
        setModalRunner([](QDialog *d) {
            d->show();
            qobject_cast<TfrmListClient *>(d)->grid()->locateKey(QStringLiteral("0002"));
            QMetaObject::invokeMethod(child<QWidget>(d, "btnOk"), "click");
            return d->result();
        });
        click(s.get(), "btnFindClient");
        // The warning is shown, but the pick still goes through: the code and name are filled in.
        QCOMPARE(prompts.entries(), QStringList{"warning: Ce client est sur la liste noire !"});
        QCOMPARE(text(s.get(), "edClient"), QStringLiteral("0002"));
        QCOMPARE(child<QLabel>(s.get(), "lNomClient")->text(), QStringLiteral("MAUVAIS PAYEUR"));
    }
};

// TestReservation has Q_OBJECT in this .cpp, so the moc output included below provides its
// meta-object. QTEST_MAIN runs each private slot, with init before and cleanup after every
// function and every row of its _data table.
QTEST_MAIN(TestReservation)
#include "tst_reservation.moc"
