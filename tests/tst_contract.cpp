/*
 * Tests the rental contract screen from opening through calculation, validation, saving, invoicing
 * and printing, against a fresh test database for each test. init seeds clients, drivers and cars,
 * fixes the clock and the company rates, and addRental inserts existing contracts where a test
 * needs them. Each test opens the screen through openScreen or filledScreen and drives it by the
 * object names of its child widgets. Pickers, detail windows and previews are replaced by the
 * runner given to setModalRunner, which cleanup clears. PromptRecorder logs every prompt and hands
 * out its queued answers in order; the assertions read those prompts, labels, focus and the rows
 * stored in FCTR and FFACT.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/sharedvalues.h"
#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "masters/tfrmlistdriver.h"
#include "promptrecorder.h"
#include "rentals/contractentry.h"
#include "rentals/tfrmcontrat.h"
#include "rentals/tfrmdetctr.h"
#include "rentals/tfrmlistreserv.h"
#include "reports/tfrmpreview.h"
#include "store/recordmapper.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"
#include "widgets/widgettimeedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{

// Each of these helpers finds a child widget by object name through child<> and reads, sets or
// clicks it; a test passes a screen or a dialog as the parent.
QString text(QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name)->text();
}

QString label(QWidget *w, const char *name)
{
    return child<QLabel>(w, name)->text();
}

void setText(QWidget *w, const char *name, const QString &value)
{
    child<QLineEdit>(w, name)->setText(value);
}

void click(QWidget *w, const char *name)
{
    child<QAbstractButton>(w, name)->click();
}

// Same day as the fixed clock that init sets, so a new contract's default dates are this day and
// the next.
const QDate Today(2024, 3, 1);

// Picks the row of that code in a master list shown by the modal runner.
int pickIn(QDialog *d, const QString &code)
{
    d->show();
    auto *list = qobject_cast<TfrmMasterList *>(d);
    list->grid()->locateKey(code);
    QMetaObject::invokeMethod(child<QWidget>(d, "btnOk"), "click");
    return d->result();
}

} // namespace

// Tests the contract screen TfrmContrat. Every test gets a new database and fixed clock from init,
// and cleanup removes the modal runner, the fixed clock and the database in that order.
class TestContract : public QObject
{
    Q_OBJECT
private:
    // Recreated by init before each test, so rows inserted by one test never reach another.
    std::unique_ptr<TestDatabase> m_db;

    // Inserts a stored contract for client 0001 with first driver 01, a rate of 3 000.00, an
    // advance of 1 000.00 and return reading 1500. Start and end are written as date and minutes
    // and split into separate columns: "2024-03-02 08:00" gives the date from its first ten
    // characters and the time "08:00:00" from character 11 on.
    void addRental(const QString &number, const QString &state, const QString &car, const QString &start,
                   const QString &end, const QString &year = QStringLiteral("2024"))
    {
        m_db->exec(QStringLiteral(
                       "INSERT INTO FCTR (NUMCTR, ANNEE, DATECTR, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, "
                       "DATEF_CTR, HREF_CTR, TARIF, AVANCE, TVA, TARIFKMSUP, KMDP, KMAR, KMSUP, REMISE, "
                       "CAUTION, DOMAGE, MP, REFMP, NB, DRIVER_1, DRIVER_2) VALUES (?, ?, '2024-02-20', ?, "
                       "'0001', ?, ?, ?, ?, ?, 30000000, 10000000, 190000, 150000, 1000, 1500, 0, 0, 0, 0, "
                       "'1', 'CPA 7', 'NOTE', '01', '')"),
                   {number, year, state, car, start.left(10), start.mid(11) + QStringLiteral(":00"),
                    end.left(10), end.mid(11) + QStringLiteral(":00")});
    }
    // Returns the first column of the query as an int.
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // Setting RecordKey before show opens that stored contract; an empty key opens a new one.
    std::unique_ptr<TfrmContrat> openScreen(const QString &key = QString())
    {
        auto s = std::make_unique<TfrmContrat>();
        s->RecordKey = key;
        s->show();
        return s;
    }
    // A new contract for client 0001 (drivers 01 and 02), car 001, today 08:00 to the 3rd 10:00.
    std::unique_ptr<TfrmContrat> filledScreen()
    {
        // The runner answers the client picker with code 0001 and any other picker, here the car
        // list, with 001. It is cleared before returning, so later dialogs in a test are not
        // answered by it.
        auto s = openScreen();
        setModalRunner([](QDialog *d) {
            if (qobject_cast<TfrmListClient *>(d))
                return pickIn(d, QStringLiteral("0001"));
            return pickIn(d, QStringLiteral("001"));
        });
        click(s.get(), "btnFindClient");
        click(s.get(), "btnFindCar");
        setModalRunner(nullptr);
        // From the default start at 08:00 on the fixed day, this end gives two days and two hours,
        // billed as three days in calculationShowsTheStatement.
        child<DateEdit>(s.get(), "edDateF")->setDate(QDate(2024, 3, 3));
        child<TimeEdit>(s.get(), "edHreF")->setTime(QTime(10, 0));
        // 750 km driven, exactly the 3 × 250 km allowed for car 001 over three billed days, so no
        // extra kilometres.
        setText(s.get(), "edKmDep", QStringLiteral("12000"));
        setText(s.get(), "edKmAr", QStringLiteral("12750"));
        // Index 1 is stored as MP "1" and shown as "Chèque" on the invoice; index 0 is the cash
        // mode "Espèces".
        child<QComboBox>(s.get(), "cmbMP")->setCurrentIndex(1);
        return s;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        MainCommands::installScreenCommands();
        // Frozen at 09:15, so contract dates and times do not depend on when the test runs.
        Clock::setFixed(QDateTime(Today, QTime(9, 15)));
        Shared::setWorkYear(2024);
        // CompanyParameters are shared settings that persist after the test ends; only these two
        // rates are set again by each init.
        CompanyParameters().Tva = Money::fromUnits(19);
        CompanyParameters().PxKmSup = Money::fromUnits(20);
        // Client 0001 has two drivers, 0002 none and 0003 exactly one; the pickers and driver
        // tests rely on these counts.
        m_db->exec(
            QStringLiteral("INSERT INTO FCLD (CODE, NOM, ID_PIECE) VALUES ('0001', 'BENALI AHMED', '0'), "
                           "('0002', 'SANS PERMIS', '1'), ('0003', 'KACI SAID', '2')"));
        m_db->exec(
            QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM) VALUES ('0001', '01', 'BENALI AHMED'), "
                           "('0001', '02', 'BENALI KARIM'), ('0003', '01', 'KACI SAID')"));
        // Rates are stored as amount × 10000: 45000000 is shown as 4 500.00 per day. KM is the
        // allowance per billed day.
        m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF, KM) VALUES "
                                  "('001', 'CLIO 4', '12345-116-16', 45000000, 250), "
                                  "('002', 'SYMBOL', '777-113-31', 35000000, 200)"));
    }
    void cleanup()
    {
        // The runner goes first, so nothing opened while the screens are destroyed is answered by
        // a lambda capturing a finished test's locals.
        setModalRunner(nullptr);
        Clock::reset();
        m_db.reset();
    }

    // A new contract runs from 08:00 on the fixed day to 08:00 the next, one day and no hours,
    // with the company TVA and extra-km price copied in and every total at zero.
    void newContractDefaults()
    {
        auto s = openScreen();
        QCOMPARE(text(s.get(), "edDateCTR"), QStringLiteral("01/03/2024"));
        QCOMPARE(text(s.get(), "edDateD"), QStringLiteral("01/03/2024"));
        QCOMPARE(text(s.get(), "edHreD"), QStringLiteral("08:00"));
        QCOMPARE(text(s.get(), "edDateF"), QStringLiteral("02/03/2024"));
        QCOMPARE(text(s.get(), "edHreF"), QStringLiteral("08:00"));
        QCOMPARE(text(s.get(), "edNbDays"), QStringLiteral("1"));
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("0"));
        QCOMPARE(child<QComboBox>(s.get(), "cmbMP")->currentText(), QStringLiteral("Espèces"));
        QCOMPARE(text(s.get(), "edTva"), QStringLiteral("19.00"));
        QCOMPARE(text(s.get(), "edPxKmSup"), QStringLiteral("20.00"));
        for (const char *name : {"lTarif", "lHT", "lTotKmSup", "lDommage", "lHtBrut", "lRem", "lHTNet",
                                 "lTVA", "lTmb", "lTTC", "lAvance", "lCaution", "lAPayer"})
            QCOMPARE(label(s.get(), name), QStringLiteral("0.00"));
        QCOMPARE(label(s.get(), "lNbDays"), QStringLiteral("0"));
        QCOMPARE(label(s.get(), "lKmSup"), QStringLiteral("0"));
        // Ok and Cancel stay disabled until a field changes; moving the end date below enables Ok.
        QVERIFY(!child<QPushButton>(s.get(), "btnOk")->isEnabled());
        QVERIFY(!child<QPushButton>(s.get(), "btnCancel")->isEnabled());
        child<DateEdit>(s.get(), "edDateF")->setDate(QDate(2024, 3, 4));
        QCOMPARE(text(s.get(), "edNbDays"), QStringLiteral("3"));
        // The hours field reads "0" on opening and "00" once the period is recalculated after an
        // edit.
        QCOMPARE(text(s.get(), "edNbHre"), QStringLiteral("00"));
        QVERIFY(child<QPushButton>(s.get(), "btnOk")->isEnabled());
    }

    // Each row puts one bad or boundary value into a filled contract; an empty message means the
    // calculation must go through. TVA is accepted from 0 through 50, and the discount may be 0.
    void amountChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("departure reading") << "edKmDep"
                                           << "-5"
                                           << "Le kilométrage de départ est incorrect !";
        QTest::newRow("return reading empty") << "edKmAr"
                                              << ""
                                              << "Le kilométrage d'arrivée est incorrect !";
        QTest::newRow("rate zero") << "edTarif"
                                   << "0.00"
                                   << "Le tarif journalier est incorrect !";
        QTest::newRow("TVA above 50") << "edTva"
                                      << "50.01"
                                      << "La TVA est incorrect !";
        QTest::newRow("TVA negative") << "edTva"
                                      << "-1"
                                      << "La TVA est incorrect !";
        QTest::newRow("discount") << "edRemise"
                                  << "-10"
                                  << "Le montant de la remise est incorrect !";
        QTest::newRow("advance") << "edAvance"
                                 << "1.2.3"
                                 << "Le montant de l'avance est incorrect !";
        QTest::newRow("deposit") << "edCaution"
                                 << "-1"
                                 << "Le montant de la caution est incorrect !";
        QTest::newRow("damages") << "edDomage"
                                 << "-0.01"
                                 << "Le montant des dommages est incorrect !";
        QTest::newRow("TVA 50 passes") << "edTva"
                                       << "50"
                                       << "";
        QTest::newRow("discount 0 passes") << "edRemise"
                                           << "0"
                                           << "";
    }
    void amountChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto s = filledScreen();
        PromptRecorder prompts;
        child<QLineEdit>(s.get(), qPrintable(field))->setText(value);
        click(s.get(), "btnCalcul");
        // Accepted value: no prompt, and the totals are filled in.
        if (message.isEmpty()) {
            QVERIFY(prompts.entries().isEmpty());
            QVERIFY(label(s.get(), "lHT") != QStringLiteral("0.00"));
        } else {
            // Refused value: exactly one error, focus back on the offending field, and the totals
            // not computed.
            QCOMPARE(prompts.entries(), QStringList{"error: " + message});
            QCOMPARE(s->focusWidget()->objectName(), field);
            QCOMPARE(label(s.get(), "lHT"), QStringLiteral("0.00"));
        }
    }

    // A text that is not one number, or too large for its column, is refused by the field's own
    // message, also once the field has been left; nothing is written.
    void malformedNumbersAreRefused_data()
    {
        // Above the largest accepted amount, 9 999 999 999.99, and above 2147483647, the largest
        // 32-bit signed integer, a value is refused, while largestNumbersAreKept saves both of
        // those limits.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("deposit with an exponent") << "edCaution"
                                                  << "1e12"
                                                  << "Le montant de la caution est incorrect !";
        QTest::newRow("discount in letters") << "edRemise"
                                             << "abc"
                                             << "Le montant de la remise est incorrect !";
        QTest::newRow("discount with two commas") << "edRemise"
                                                  << "1,2,3"
                                                  << "Le montant de la remise est incorrect !";
        QTest::newRow("advance with a letter O") << "edAvance"
                                                 << "1O0"
                                                 << "Le montant de l'avance est incorrect !";
        QTest::newRow("rate beyond the largest amount") << "edTarif"
                                                        << "10 000 000 000"
                                                        << "Le tarif journalier est incorrect !";
        QTest::newRow("reading beyond its column") << "edKmDep"
                                                   << "99999999999"
                                                   << "Le kilométrage de départ est incorrect !";
        QTest::newRow("return reading beyond its column") << "edKmAr"
                                                          << "2147483648"
                                                          << "Le kilométrage d'arrivée est incorrect !";
        QTest::newRow("reading in letters") << "edKmAr"
                                            << "12 75O"
                                            << "Le kilométrage d'arrivée est incorrect !";
    }
    void malformedNumbersAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto s = filledScreen();
        // Real window activation is needed so that moving focus to edRefMp truly leaves the edited
        // field and runs whatever the screen does on leaving it.
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        auto *edit = child<QLineEdit>(s.get(), qPrintable(field));
        edit->setFocus();
        edit->setText(value);
        child<QLineEdit>(s.get(), "edRefMp")->setFocus();
        // Leaving the field keeps the malformed text as typed; the refusal only comes at
        // validation.
        QCOMPARE(edit->text(), value);
        PromptRecorder prompts;
        // The Yes would answer the save confirmation; the expected prompts show validation stops
        // before asking.
        prompts.answer(Prompt::Answer::Yes); // never reached
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"error: " + message});
        QCOMPARE(s->focusWidget(), edit);
        // Nothing written: the table was empty after init and stays empty.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 0);
    }

    // The largest amounts and readings are taken as typed; a return reading below the departure's too.
    void largestNumbersAreKept()
    {
        auto s = filledScreen();
        // Spaces as thousands separators and surrounding blanks are accepted, and a return reading
        // of 100 below the departure one is not refused.
        setText(s.get(), "edKmDep", QStringLiteral("2 147 483 647"));
        setText(s.get(), "edKmAr", QStringLiteral("100"));
        setText(s.get(), "edCaution", QStringLiteral("9 999 999 999.99"));
        setText(s.get(), "edAvance", QStringLiteral("  12 "));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        QSqlQuery q(m_db->db());
        QVERIFY(q.exec(QStringLiteral("SELECT KMDP, KMAR, CAUTION, AVANCE FROM FCTR")));
        QVERIFY(q.next());
        // Stored as amount × 10000: 9 999 999 999.99 becomes 99999999999900 and 12 becomes 120000;
        // readings are stored unscaled.
        QCOMPARE(q.value(0).toLongLong(), 2147483647LL);
        QCOMPARE(q.value(1).toLongLong(), 100LL);
        QCOMPARE(q.value(2).toLongLong(), 99999999999900LL);
        QCOMPARE(q.value(3).toLongLong(), 120000LL);
    }

    void calculationShowsTheStatement()
    {
        auto s = filledScreen();
        // A comma is accepted as the decimal mark: "1 000,50" is the discount 1 000.50.
        setText(s.get(), "edRemise", QStringLiteral("1 000,50"));
        setText(s.get(), "edAvance", QStringLiteral("5000"));
        setText(s.get(), "edPxKmSup", QStringLiteral("15.75"));
        click(s.get(), "btnCalcul");
        // 2 days 2 hours: 3 billed days; 750 km driven, 750 allowed; the extra-km price in whole Dinars.
        QCOMPARE(label(s.get(), "lNbDays"), QStringLiteral("3"));
        // 3 billed days × 4 500.00 = 13 500.00; less the 1 000.50 discount gives 12 499.50 net,
        // TVA at 19% is 2 374.905 shown as 2 374.90, and the total of 14 874.40 less the 5 000.00
        // advance leaves 9 874.40.
        QCOMPARE(label(s.get(), "lHT"), QStringLiteral("13 500.00"));
        QCOMPARE(label(s.get(), "lKmSup"), QStringLiteral("0"));
        // The extra-km price 15.75 is cut to 15 in the working values.
        QCOMPARE(s->workingValues().TarifKmSup, Money::fromUnits(15));
        QCOMPARE(label(s.get(), "lRem"), QStringLiteral("-1 000.50"));
        QCOMPARE(label(s.get(), "lHTNet"), QStringLiteral("12 499.50"));
        QCOMPARE(label(s.get(), "lTVA"), QStringLiteral("2 374.90"));
        QCOMPARE(label(s.get(), "lTmb"), QStringLiteral("0.00"));
        QCOMPARE(label(s.get(), "lTTC"), QStringLiteral("14 874.40"));
        QCOMPARE(label(s.get(), "lAvance"), QStringLiteral("-5 000.00"));
        QCOMPARE(label(s.get(), "lAPayer"), QStringLiteral("9 874.40"));
        QCOMPARE(label(s.get(), "lClient1"), QStringLiteral("BENALI AHMED"));

        // 900 km now against 750 allowed gives 150 extra km at 15, so 2 250.00.
        setText(s.get(), "edKmAr", QStringLiteral("12900"));
        click(s.get(), "btnCalcul");
        QCOMPARE(text(s.get(), "edKmSup"), QStringLiteral("150"));
        QCOMPARE(label(s.get(), "lTotKmSup"), QStringLiteral("2 250.00"));

        // The detail window shows the last calculation, not the fields changed since.
        setText(s.get(), "edTarif", QStringLiteral("9999"));
        // The runner copies the detail window's labels while it is open, then accepts it without
        // user input.
        QMap<QString, QString> shown;
        setModalRunner([&](QDialog *d) {
            for (const char *name : {"lAPayer", "lTarif", "lTva", "lTotKmSup", "lNumCtr"})
                shown.insert(QLatin1String(name), child<QLabel>(d, name)->text());
            return int(QDialog::Accepted);
        });
        click(s.get(), "btnDetails");
        // 4 500.00 is the rate used by the last calculation; the 9999 typed afterwards is ignored
        // by the detail window.
        QCOMPARE(shown.value("lTarif"), QStringLiteral("4 500.00"));
        QCOMPARE(shown.value("lTva"), label(s.get(), "lTVA"));
        QCOMPARE(shown.value("lTotKmSup"), QStringLiteral("2 250.00"));
        // The contract number label is empty because the contract has not been saved.
        QVERIFY(shown.value("lNumCtr").isEmpty());
        QCOMPARE(shown.value("lAPayer"), label(s.get(), "lAPayer"));
    }

    // The screen, not the price calculation, tells of a stamp formula it cannot work: once per
    // calculation of a cash contract, with the duty left at 0.
    // Every amount of the totals panel shows whole up to the largest amount, at the screen's
    // default size and at 1024x700.
    void totalsShowWhole()
    {
        // The screen opens at 850×560; every amount is then checked at that size and at 1024×700.
        auto s = openScreen();
        QCOMPARE(s->size(), QSize(850, 560));
        for (const QSize size : {QSize(850, 560), QSize(1024, 700)}) {
            s->resize(size);
            for (const QString &amount : {QStringLiteral("6 562 399.73"), QStringLiteral("9 999 999 999.99"),
                                          QStringLiteral("-9 999 999 999.99")}) {
                const QStringList names{"lTarif",  "lHT",      "lTotKmSup", "lDommage", "lHtBrut",
                                        "lRem",    "lHTNet",   "lTVA",      "lTmb",     "lTTC",
                                        "lAvance", "lCaution", "lAPayer"};
                for (const QString &name : names)
                    child<QLabel>(s.get(), qPrintable(name))->setText(amount);
                // Handles pending layout requests so the labels' geometry reflects the new texts
                // before it is measured; the window must also keep its size rather than grow.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCOMPARE(s->size(), size);
                for (const QString &name : names) {
                    const auto *l = child<QLabel>(s.get(), qPrintable(name));
                    const QString where = name + QLatin1Char(' ') + amount;
                    // The text fits the label's contents width, and the label's bottom-right
                    // corner lies inside the window, so no amount is clipped or pushed out.
                    QVERIFY2(l->fontMetrics().horizontalAdvance(amount) <= l->contentsRect().width(),
                             qPrintable(where));
                    const QPoint corner = l->mapTo(s.get(), l->rect().bottomRight());
                    QVERIFY2(corner.x() < s->width() && corner.y() < s->height(), qPrintable(where));
                    QVERIFY2(l->isVisibleTo(s.get()), qPrintable(where));
                }
            }
        }
    }

    void calculationTellsOfAnInvalidStampFormula()
    {
        auto s = filledScreen();
        // A formula that divides by zero cannot be worked; index 0 selects the cash mode, the only
        // one the stamp duty applies to here.
        CompanyParameters().Formule = QStringLiteral("TTC/0");
        child<QComboBox>(s.get(), "cmbMP")->setCurrentIndex(0);
        PromptRecorder prompts;
        click(s.get(), "btnCalcul");
        QCOMPARE(
            prompts.entries(),
            QStringList{"message: La formule de calcul du timbre est incorrecte ! \nVeuillez la revoir SVP"});
        // The single message is shown by the screen and the stamp duty stays 0.00.
        QCOMPARE(label(s.get(), "lTmb"), QStringLiteral("0.00"));
        prompts.clear();
        // With the cheque mode no stamp is computed, so no message is shown.
        child<QComboBox>(s.get(), "cmbMP")->setCurrentIndex(1);
        click(s.get(), "btnCalcul");
        QVERIFY(prompts.entries().isEmpty());
        // Cleared so that no later test in this run sees the broken formula.
        CompanyParameters().Formule.clear();
    }

    // Each row breaks one check of validation. The expected error and focus show where the steps
    // stop, and no check after the broken one is reported.
    void saveSteps_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("client") << "client"
                                << "error: Le nom du Client est manquant !"
                                << "edClient";
        // Only the first driver is cleared; the second driver field still holds 02.
        QTest::newRow("first driver, second set") << "driver"
                                                  << "error: Veuillez choisir un chauffeur SVP !"
                                                  << "edChauf1";
        QTest::newRow("car") << "car"
                             << "error: Le véhicule à louer est manquant !"
                             << "edCarId";
        QTest::newRow("period")
            << "period"
            << "error: La Date de retour doit être supérieure ou égale à la date de départ !"
            << "edDateD";
        // The reservation covers part of the second day of the new contract's period on car 001.
        QTest::newRow("reserved") << "reserved"
                                  << "error: Le véhicule n'est pas disponible pour cette période !"
                                  << "edDateD";
        // This contract ends exactly when the new one starts, and that is still reported as rented
        // for the period.
        QTest::newRow("rented") << "rented"
                                << "error: Le véhicule est loué pour cette période !"
                                << "edDateD";
        QTest::newRow("amounts") << "rate"
                                 << "error: Le tarif journalier est incorrect !"
                                 << "edTarif";
        QTest::newRow("payment mode") << "mode"
                                      << "error: Le mode de paiement est manquant !"
                                      << "cmbMP";
    }
    void saveSteps()
    {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        if (broken == "reserved")
            addRental(QStringLiteral("0005"), QStringLiteral("R"), QStringLiteral("001"), "2024-03-02 08:00",
                      "2024-03-02 12:00");
        if (broken == "rented")
            addRental(QStringLiteral("0006"), QStringLiteral("C"), QStringLiteral("001"), "2024-02-25 08:00",
                      "2024-03-01 08:00");
        // Taken after the inserted rows, so the later check proves validation adds nothing.
        const int rentals = count(QStringLiteral("SELECT COUNT(*) FROM FCTR"));
        auto s = filledScreen();
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes); // never reached
        if (broken == "client")
            child<QLineEdit>(s.get(), "edClient")->clear();
        else if (broken == "driver")
            child<QLineEdit>(s.get(), "edChauf1")->clear();
        else if (broken == "car")
            child<QLineEdit>(s.get(), "edCarId")->clear();
        else if (broken == "period")
            child<DateEdit>(s.get(), "edDateF")->setDate(QDate(2024, 2, 29));
        else if (broken == "rate")
            setText(s.get(), "edTarif", QStringLiteral("0"));
        else if (broken == "mode")
            child<QComboBox>(s.get(), "cmbMP")->setCurrentIndex(-1);
        click(s.get(), "btnOk");
        // Only the error is logged; the queued Yes is never used, because the save confirmation is
        // not reached.
        QCOMPARE(prompts.entries(), QStringList{message});
        QCOMPARE(s->focusWidget()->objectName(), focus);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), rentals);
        // No key is given, so the screen still holds an unsaved contract.
        QVERIFY(s->RecordKey.isEmpty());
    }

    void saveNewContract()
    {
        LOCAL_FILES_ONLY("reads the stored row raw: the server gives native times");
        // The only stored contract is 0009 of an earlier year, and the new contract gets 0010.
        addRental(QStringLiteral("0009"), QStringLiteral("C"), QStringLiteral("002"), "2023-01-01 08:00",
                  "2023-01-02 08:00", QStringLiteral("2023"));
        auto s = filledScreen();
        QCOMPARE(text(s.get(), "edChauf1"), QStringLiteral("01"));
        QCOMPARE(text(s.get(), "edChauf2"), QStringLiteral("02"));
        // Picking car 001 fills its description, plate and daily allowance of 250 km.
        QCOMPARE(label(s.get(), "lCar"), QStringLiteral("CLIO 4 - 12345-116-16"));
        QCOMPARE(text(s.get(), "edKmMax"), QStringLiteral("250"));
        setText(s.get(), "edNote", QStringLiteral("  RAYURE PORTIERE  "));
        setText(s.get(), "edRefMp", QStringLiteral(" CPA 445 "));
        click(s.get(), "btnCalcul");
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        QCOMPARE(s->RecordKey, QStringLiteral("0010"));
        QSqlQuery q(m_db->db());
        // The notes and payment reference are stored trimmed; TARIFKMSUP 200000 is the company
        // price 20.00, and the advance, discount and damages are 0.
        QVERIFY(q.exec(QStringLiteral(
            "SELECT ANNEE, DATECTR, ETAT, CLIENT, DRIVER_1, DRIVER_2, CAR, DATED_CTR, HRED_CTR, "
            "DATEF_CTR, HREF_CTR, KMDP, KMAR, KMSUP, TARIFKMSUP, MP, REFMP, TARIF, AVANCE, TVA, "
            "REMISE, CAUTION, DOMAGE, NB FROM FCTR WHERE NUMCTR = '0010'")));
        QVERIFY(q.next());
        const QVariantList expected{
            "2024",     "2024-03-01", "C",        "0001", "01",  "02", "001",  "2024-03-01",
            "08:00:00", "2024-03-03", "10:00:00", 12000,  12750, 0,    200000, "1",
            "CPA 445",  45000000,     0,          190000, 0,     0,    0,      "RAYURE PORTIERE"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i).toString(), expected.at(i).toString());
        // Reloaded: the stored record, priced, nothing to save.
        QCOMPARE(text(s.get(), "edNumCtr"), QStringLiteral("0010"));
        QCOMPARE(label(s.get(), "lNumCtr"), QStringLiteral("0010"));
        QCOMPARE(label(s.get(), "lHT"), QStringLiteral("13 500.00"));
        QVERIFY(!child<QPushButton>(s.get(), "btnOk")->isEnabled());
    }

    void invoiceFromTheScreen()
    {
        LOCAL_FILES_ONLY("reads the stored lines raw: the server gives typed NULLs");
        auto s = filledScreen();
        PromptRecorder prompts;
        click(s.get(), "btnCalcul");
        // Invoicing an unsaved contract is refused with an error, and no invoice line is written.
        QMetaObject::invokeMethod(s.get(), "btnFactClick");
        QCOMPARE(prompts.entries(), QStringList{"error: Veuillez d'abord enregistrer le contrat !"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT")), 0);

        prompts.clear();
        setText(s.get(), "edDomage", QStringLiteral("4000"));
        setText(s.get(), "edRefMp", QStringLiteral("CPA 99"));
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        // The first contract saved in an empty table gets 0001.
        QCOMPARE(s->RecordKey, QStringLiteral("0001"));
        QStringList header;
        // The runner reads the invoice dialog's header fields and accepts it.
        setModalRunner([&](QDialog *d) {
            d->show();
            for (const char *name : {"edNumFCT", "edDateFct", "edClient", "edMP", "edRefFCT"})
                header << child<QLineEdit>(d, name)->text();
            return int(QDialog::Accepted);
        });
        QMetaObject::invokeMethod(s.get(), "btnFactClick");
        // Only the save confirmation from btnOk is logged, so invoicing a saved contract asks
        // nothing more.
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        QCOMPARE(header, (QStringList{"0001", "01/03/2024", "BENALI AHMED", "Chèque", "CPA 99"}));
        // 3 billed days at 4 500, no excess kilometres, the damages last.
        QSqlQuery q(m_db->db());
        QVERIFY(
            q.exec(QStringLiteral("SELECT CODE, QTE, TOT FROM FFACT WHERE NUMCTR = '0001' ORDER BY CODE")));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') +
                         q.value(2).toString();
        QCOMPARE(lines, (QStringList{"01 30000 135000000", "03  40000000"}));
    }

    // Each print entry shows its document from the screen as it stands; the front asks for the back.
    void printEntries()
    {
        CompanyParameters().Ville = QStringLiteral("ALGER");
        auto s = filledScreen();
        click(s.get(), "btnCalcul");
        QStringList shown;
        QMap<QString, QString> voucher, detail;
        // Each dialog is named by its preview title up to " - " or, when it is not a preview, by
        // its class name. The voucher is recognised by "B O N" in its title, the detail by a
        // non-empty amount due. Returning Rejected closes each one unprinted.
        setModalRunner([&](QDialog *d) {
            auto *preview = qobject_cast<TfrmPreview *>(d);
            shown << (preview ? d->windowTitle().section(QStringLiteral(" - "), 0, 0)
                              : d->metaObject()->className());
            if (preview &&
                preview->document().value(QStringLiteral("lTitre")).contains(QStringLiteral("B O N")))
                for (const char *name : {"lNumero", "lDuree", "lMontant", "lVilleDate"})
                    voucher.insert(QLatin1String(name), preview->document().value(QLatin1String(name)));
            if (preview && !preview->document().value(QStringLiteral("lAPayer")).isEmpty())
                for (const char *name : {"lDuree", "lTVA", "lAPayer", "lNom"})
                    detail.insert(QLatin1String(name), preview->document().value(QLatin1String(name)));
            return int(QDialog::Rejected);
        });
        PromptRecorder prompts;
        // Answers the only prompt here, the back of the contract after its front.
        prompts.answer(Prompt::Answer::Yes); // the back after the front
        auto *menu = child<QMenu>(s.get(), "PopMnPrint");
        for (const char *name :
             {"mnPrintReservation", "mnPrintContrat", "mnPrintFiche", "mnPrintBon", "mnPrintDetail"})
            child<QAction>(menu, name)->trigger();
        QCOMPARE(prompts.entries(), QStringList{"confirm: Voulez-vous imprimer le verso ?"});
        // Five entries give six dialogs because the contract opens twice: front, then back.
        QCOMPARE(shown.size(), 6);
        QCOMPARE(shown.at(1), shown.at(2)); // front, then back
        QCOMPARE(shown.at(3), QStringLiteral("TfrmFicheTech"));
        // The voucher number stays empty because the contract is unsaved. Its duration spells out
        // two days and two hours, its amount is the amount due, and the place line joins the
        // company town with the day.
        QCOMPARE(voucher.value("lNumero"), QStringLiteral("N° : "));
        QCOMPARE(voucher.value("lDuree"), QStringLiteral("2 jours  et 02 heures"));
        QCOMPARE(voucher.value("lMontant"), label(s.get(), "lAPayer"));
        QCOMPARE(voucher.value("lVilleDate"), QStringLiteral("ALGER, le 01/03/2024"));
        // The detail document's duration is the billed day count, 3, not the elapsed time.
        QCOMPARE(detail.value("lDuree"), QStringLiteral("3"));
        QCOMPARE(detail.value("lTVA"), label(s.get(), "lTVA"));
        QCOMPARE(detail.value("lAPayer"), label(s.get(), "lAPayer"));
        QCOMPARE(detail.value("lNom"), QStringLiteral("BENALI AHMED"));
    }

    // The screen's contract changed at another counter, then printed and invoiced from the
    // screen (each reads the record again): Valider is refused and the other change kept.
    void printedContractChangedElsewhereIsNotOverwritten()
    {
        addRental(QStringLiteral("0042"), QStringLiteral("C"), QStringLiteral("002"), "2024-03-05 09:00",
                  "2024-03-08 09:00");
        auto s = openScreen(QStringLiteral("0042"));
        // Written after the screen has loaded the row, as another counter would.
        m_db->exec(QStringLiteral("UPDATE FCTR SET NB = 'AUTRE POSTE' WHERE NUMCTR = '0042'"));
        setModalRunner([](QDialog *) { return int(QDialog::Rejected); });
        PromptRecorder prompts;
        // The first answer declines the contract's back and the second confirms the save on Ok.
        prompts.answer(Prompt::Answer::No);  // no back
        prompts.answer(Prompt::Answer::Yes); // save
        auto *menu = child<QMenu>(s.get(), "PopMnPrint");
        child<QAction>(menu, "mnPrintContrat")->trigger();
        child<QAction>(menu, "mnPrintFacture")->trigger();
        setModalRunner(nullptr);
        child<QLineEdit>(s.get(), "edKmAr")->setText(QStringLiteral("1800"));
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), (QStringList{QStringLiteral("confirm: Voulez-vous imprimer le verso ?"),
                                                 QStringLiteral("confirm: Enregistrer le contrat ?"),
                                                 QStringLiteral("error: ") + Records::staleRecordMessage()}));
        // The other counter's note stays and the return reading keeps its stored 1500, rather than
        // the 1800 typed on this screen.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NB || '/' || KMAR FROM FCTR WHERE NUMCTR = '0042'"))
                     .toString(),
                 QStringLiteral("AUTRE POSTE/1500"));
    }

    void answeringNoEmptiesANewContract()
    {
        auto s = filledScreen();
        // No answer is queued, and the test expects the save confirmation to be declined: nothing
        // is stored and the new contract's fields are emptied, disabling Ok.
        PromptRecorder prompts;
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 0);
        QVERIFY(text(s.get(), "edClient").isEmpty());
        QVERIFY(text(s.get(), "edCarId").isEmpty());
        QVERIFY(!child<QPushButton>(s.get(), "btnOk")->isEnabled());
    }

    void reservationBecomesTheContract()
    {
        // A reservation of an earlier year with no first driver.
        addRental(QStringLiteral("0042"), QStringLiteral("R"), QStringLiteral("002"), "2024-03-05 09:00",
                  "2024-03-08 09:00", QStringLiteral("2023"));
        m_db->exec(QStringLiteral("UPDATE FCTR SET DRIVER_1 = '' WHERE NUMCTR = '0042'"));
        auto s = openScreen();
        // The runner sets PickedCode and returns Rejected, and the screen still loads reservation
        // 0042, so the pick is taken from PickedCode rather than from the dialog result.
        setModalRunner([](QDialog *d) {
            d->show();
            auto *list = qobject_cast<TfrmListReserv *>(d);
            list->PickedCode = QStringLiteral("0042");
            return int(QDialog::Rejected);
        });
        click(s.get(), "btnFindRsrv");
        setModalRunner(nullptr);
        QCOMPARE(text(s.get(), "edNumCtr"), QStringLiteral("0042"));
        QCOMPARE(text(s.get(), "edCarId"), QStringLiteral("002"));
        // The empty first driver is filled with the client's driver 01, and the second shows the
        // client's other driver.
        QCOMPARE(text(s.get(), "edChauf1"), QStringLiteral("01"));
        QCOMPARE(label(s.get(), "lChauf2"), QStringLiteral("BENALI KARIM"));
        PromptRecorder prompts;
        prompts.answer(Prompt::Answer::Yes);
        click(s.get(), "btnOk");
        QCOMPARE(prompts.entries(), QStringList{"confirm: Enregistrer le contrat ?"});
        // Saving updates the reservation in place: one row, same number, state changed from R to
        // C, and the earlier year and the filled driver kept.
        QCOMPARE(s->RecordKey, QStringLiteral("0042"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT ETAT || ANNEE || DRIVER_1 FROM FCTR")).toString(),
                 QStringLiteral("C202301"));
    }

    void driverPickers()
    {
        auto s = filledScreen();
        PromptRecorder prompts;
        // Choosing 01 as the second driver while 01 is the first is refused; focus goes to
        // btnChauf2 and the second driver stays empty.
        setModalRunner([](QDialog *d) { return pickIn(d, QStringLiteral("01")); });
        click(s.get(), "btnChauf2");
        QCOMPARE(prompts.entries(), QStringList{"error: Vous avez choisi le même chauffeur !"});
        QCOMPARE(s->focusWidget()->objectName(), QStringLiteral("btnChauf2"));
        QVERIFY(text(s.get(), "edChauf2").isEmpty());
        QVERIFY(label(s.get(), "lChauf2").isEmpty());

        prompts.clear();
        child<QLineEdit>(s.get(), "edChauf1")->clear();
        // With no first driver, the second picker is refused and focus moves to the first driver's
        // button.
        click(s.get(), "btnChauf2");
        QCOMPARE(prompts.entries(), QStringList{"error: Il faut d'abord choisir le 1er chauffeur !"});
        QCOMPARE(s->focusWidget()->objectName(), QStringLiteral("btnChauf1"));

        setModalRunner([](QDialog *d) { return pickIn(d, QStringLiteral("02")); });
        click(s.get(), "btnChauf1");
        QCOMPARE(text(s.get(), "edChauf1"), QStringLiteral("02"));
        QCOMPARE(label(s.get(), "lChauf1"), QStringLiteral("BENALI KARIM"));
    }

    void clientWithoutPermitOrDriver()
    {
        auto s = filledScreen();
        PromptRecorder prompts;
        setModalRunner([](QDialog *d) { return pickIn(d, QStringLiteral("0002")); });
        // Client 0002 has no driver: the error is shown, but the client is still taken.
        click(s.get(), "btnFindClient");
        QCOMPARE(prompts.entries(),
                 QStringList{"error: Ce client n'a pas de permis de conduire ni de chauffeur !"});
        QCOMPARE(text(s.get(), "edClient"), QStringLiteral("0002"));
        QCOMPARE(label(s.get(), "lClient"), QStringLiteral("SANS PERMIS"));
        // The drivers of the client chosen before do not stay.
        QVERIFY(text(s.get(), "edChauf1").isEmpty());
        QVERIFY(text(s.get(), "edChauf2").isEmpty());

        // A client with one driver: the second driver field is emptied too.
        prompts.clear();
        // Client 0003's only driver fills the first slot, and the second is left empty even though
        // 0002 was chosen before.
        setModalRunner([](QDialog *d) { return pickIn(d, QStringLiteral("0003")); });
        click(s.get(), "btnFindClient");
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(text(s.get(), "edChauf1"), QStringLiteral("01"));
        QCOMPARE(label(s.get(), "lChauf1"), QStringLiteral("KACI SAID"));
        QVERIFY(text(s.get(), "edChauf2").isEmpty());
    }

    // A stored contract opened again warns for a black-listed client, as the client picker
    // does; a new contract opens on the reservation picker and warns of nothing.
    void openedContractWarnsForBlackList_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("black-listed") << true;
        QTest::newRow("not listed") << false;
    }
    void openedContractWarnsForBlackList()
    {
        QFETCH(bool, listed);
        // The same stored contract is opened in both rows; only the BLACKLIST flag of client 0001
        // differs.
        m_db->exec(QStringLiteral("UPDATE FCLD SET BLACKLIST = ? WHERE CODE = '0001'"), {listed ? 1 : 0});
        addRental(QStringLiteral("0004"), QStringLiteral("C"), QStringLiteral("001"), "2024-03-10 08:00",
                  "2024-03-12 08:00");
        PromptRecorder prompts;
        {
            auto fresh = openScreen();
            QVERIFY(QTest::qWaitForWindowActive(fresh.get()));
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(fresh.get(), "btnFindRsrv"));
            QCOMPARE(prompts.entries(), QStringList());
        }
        auto s = openScreen(QStringLiteral("0004"));
        QCOMPARE(text(s.get(), "edClient"), QStringLiteral("0001"));
        QCOMPARE(prompts.entries(),
                 listed ? QStringList{"warning: Ce client est sur la liste noire !"} : QStringList());
    }

    void navigatorMovesTheOpenersRow()
    {
        addRental(QStringLiteral("0001"), QStringLiteral("C"), QStringLiteral("001"), "2024-01-01 08:00",
                  "2024-01-02 08:00");
        addRental(QStringLiteral("0002"), QStringLiteral("R"), QStringLiteral("002"), "2024-01-05 08:00",
                  "2024-01-07 08:00");
        TfrmContrat s;
        s.RecordKey = QStringLiteral("0001");
        QStringList rows{QStringLiteral("0001"), QStringLiteral("0002")};
        int current = 0;
        // Stands for the list that opened the screen: it returns the next row's key, or an empty
        // string past either end, and the screen loads whatever key it gets.
        s.Navigate = [&](int step) {
            const int next = current + step;
            if (next < 0 || next >= rows.size())
                return QString();
            current = next;
            return rows.at(current);
        };
        s.show();
        QCOMPARE(label(&s, "lCar"), QStringLiteral("CLIO 4 - 12345-116-16"));
        setText(&s, "edNote", QStringLiteral("ABANDONNE"));
        // The unsaved note is dropped: the screen moves to 0002 and shows its stored note. Its
        // two-day period gives 2 in lNbDays.
        click(&s, "btnNext");
        QCOMPARE(s.RecordKey, QStringLiteral("0002"));
        QCOMPARE(text(&s, "edNumCtr"), QStringLiteral("0002"));
        QCOMPARE(text(&s, "edNote"), QStringLiteral("NOTE"));
        QCOMPARE(label(&s, "lNbDays"), QStringLiteral("2"));
        // Past the last row Navigate returns an empty key, and the screen stays on 0002.
        click(&s, "btnNext");
        QCOMPARE(s.RecordKey, QStringLiteral("0002"));
        click(&s, "btnPrior");
        QCOMPARE(text(&s, "edNumCtr"), QStringLiteral("0001"));
    }

    void voucherDurationText_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("expected");
        // The day count takes the singular "jour" for "1" and the hours take "heure" for "00"; any
        // other text, including "x" and an empty string, is inserted as given. There are two
        // spaces before "et".
        QTest::newRow("1 day 5 hours") << "1"
                                       << "05"
                                       << "1 jour  et 05 heures";
        QTest::newRow("3 days 0 hours") << "3"
                                        << "00"
                                        << "3 jours  et 00 heure";
        QTest::newRow("not a number") << "x"
                                      << ""
                                      << "x jour  et  heure";
    }
    void voucherDurationText()
    {
        QFETCH(QString, days);
        QFETCH(QString, hours);
        QFETCH(QString, expected);
        QCOMPARE(Rentals::voucherDurationText(days, hours), expected);
    }
};

// The moc output is included because the Q_OBJECT test class is defined in this source file.
QTEST_MAIN(TestContract)
#include "tst_contract.moc"
