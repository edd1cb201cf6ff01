/*
 * Drives the vehicle entry screen and the vehicle list through their widgets against a new test
 * database for each test, then checks the FCARS and FCTR rows and what the screens show. Entry
 * screens are opened with openEntryScreen, filled through setFieldText(s) and saved with
 * clickValider. PromptRecorder captures message and confirmation prompts and supplies the answer.
 * List tests build TfrmListCars directly and reach its grid, status bar and buttons by object
 * name. When the list opens a car screen, setModalRunner swaps the modal run for a lambda that
 * fills and saves it; cleanup clears that runner before the database is dropped.
 */
#include "entryscreen.h"
#include "masters/tfrmcar.h"
#include "masters/tfrmlistcars.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Each private slot is a QtTest case; a slot ending in _data supplies the rows that its same-named
// partner runs once each.
class TestCars : public QObject
{
    Q_OBJECT
private:
    // Created in init and reset in cleanup, so every test starts with no cars and no rentals.
    std::unique_ptr<TestDatabase> m_db;

    // Binds code, designation and plate in that order; the rate is always 0 and the allowance 300
    // km.
    void addCar(const QString &code, const QString &desig, const QString &immat)
    {
        m_db->exec(
            QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, TARIF, KM) VALUES (?, ?, ?, 0, 300)"),
            {code, desig, immat});
    }
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // An empty key opens a new car. Only designation and plate are filled, the two fields whose
    // blank values are refused first, so rate, km and dates keep the screen's defaults.
    std::unique_ptr<TfrmCar> filledCarScreen(const QString &key = QString())
    {
        auto s = openEntryScreen<TfrmCar>(key);
        setFieldTexts(s.get(),
                      {{"edDesig", QStringLiteral("CLIO 4")}, {"edImmat", QStringLiteral("12345-116-16")}});
        return s;
    }

private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        // Cleared before the database goes so a runner set by addMakesNewCarCurrent cannot reach
        // the next test.
        setModalRunner(nullptr);
        m_db.reset();
    }

    // Each row breaks one field of an otherwise valid screen and names the refusal message for
    // that field.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("designation") << "edDesig"
                                     << " "
                                     << "La désignation du véhicule est manquante !";
        QTest::newRow("plate") << "edImmat"
                               << ""
                               << "L'immatriculation du véhicule est manquante !";
        // Letters, two decimal points, a trailing unit and an eleven-digit amount are all refused
        // with the same rate message.
        QTest::newRow("rate letters") << "edTarif"
                                      << "abc"
                                      << "Le Tarif du véhicule est incorrect !";
        QTest::newRow("rate two points") << "edTarif"
                                         << "1.2.3"
                                         << "Le Tarif du véhicule est incorrect !";
        QTest::newRow("rate with a unit") << "edTarif"
                                          << "4 500.00 DA"
                                          << "Le Tarif du véhicule est incorrect !";
        QTest::newRow("rate beyond the largest amount") << "edTarif"
                                                        << "99999999999"
                                                        << "Le Tarif du véhicule est incorrect !";
        QTest::newRow("km with leading zeros past six digits") << "edKmDay"
                                                               << "0000001234567"
                                                               << "Le kilométrage est incorrect !";
        // A fraction is refused; the allowance takes whole numbers.
        QTest::newRow("km not whole") << "edKmDay"
                                      << "12.5"
                                      << "Le kilométrage est incorrect !";
        // 40000 is refused, while rateAndAllowanceAsStored shows "32 767" stored, so the allowance
        // limit lies between the two.
        QTest::newRow("km beyond field") << "edKmDay"
                                         << "40000"
                                         << "Le kilométrage est incorrect !";
        // 30/02/2024 has the dd/MM/yyyy shape but no such day, so it is still refused.
        QTest::newRow("start date") << "edDateD"
                                    << "30/02/2024"
                                    << "La date de début de la police d'assurance est invalide !";
        // A year alone is not a full date.
        QTest::newRow("end date") << "edDateF"
                                  << "2024"
                                  << "La date de fin de la police d'assurance est invalide !";
    }
    void validationOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        PromptRecorder prompts;
        auto s = filledCarScreen();
        // The six pairs cover every field the rows touch, in the rows' order, each with a value
        // that fails its check; the row's own field, value and message follow them.
        checkFirstRefusal(s.get(), prompts,
                          {{"edDesig", ""},
                           {"edImmat", ""},
                           {"edTarif", "x"},
                           {"edKmDay", "x"},
                           {"edDateD", "x"},
                           {"edDateF", "x"}},
                          field, value, message);
        // A refused save must leave FCARS empty.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCARS")), 0);
    }

    // The rate is stored as an integer scaled by 10000: "3 000.50" loses its grouping blank, reads
    // as 3000.50 and is stored as 30005000; "2,50" takes the comma as the decimal mark and gives
    // 25000.
    void rateAndAllowanceAsStored_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("km");
        QTest::addColumn<qint64>("rawRate");
        QTest::addColumn<int>("storedKm");
        QTest::newRow("grouped") << "3 000.50"
                                 << "250" << qint64(30005000) << 250;
        QTest::newRow("comma as the decimal mark") << "2,50"
                                                   << "300" << qint64(25000) << 300;
        // Blanks around the rate are trimmed, and an empty km field is stored as 0.
        QTest::newRow("blanks around") << " 4 500.00 "
                                       << "" << qint64(45000000) << 0;
        // Grouping blanks are accepted in the allowance as well; "32 767" is stored as 32767.
        QTest::newRow("grouped allowance") << "1 000"
                                           << "32 767" << qint64(10000000) << 32767;
        // An empty rate is not refused; it is stored as 0.
        QTest::newRow("empty rate") << ""
                                    << "100" << qint64(0) << 100;
    }
    void rateAndAllowanceAsStored()
    {
        QFETCH(QString, rate);
        QFETCH(QString, km);
        QFETCH(qint64, rawRate);
        QFETCH(int, storedKm);
        PromptRecorder prompts;
        auto s = filledCarScreen();
        setFieldText(s.get(), "edTarif", rate);
        setFieldText(s.get(), "edKmDay", km);
        clickValider(s.get());
        // Any recorded prompt means the save was refused; the prompts joined by '|' become the
        // failure text.
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join(QLatin1Char('|'))));
        QCOMPARE(s->result(), int(QDialog::Accepted));
        // With FCARS empty, the first code given is 001: three digits padded with zeros.
        QCOMPARE(s->RecordKey, QStringLiteral("001"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TARIF FROM FCARS WHERE CODE='001'")).toLongLong(),
                 rawRate);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT KM FROM FCARS WHERE CODE='001'")).toInt(), storedKm);
    }

    void newFormDefaultsAndModifyKeepsCodeAndPolicyDates()
    {
        // With 001 taken, the new car must get 002.
        addCar(QStringLiteral("001"), QStringLiteral("A"), QStringLiteral("1"));
        auto s = filledCarScreen();
        // A new screen shows the rate as 0.00 and the allowance as 300.
        QCOMPARE(child<QLineEdit>(s.get(), "edTarif")->text(), QStringLiteral("0.00"));
        QCOMPARE(child<QLineEdit>(s.get(), "edKmDay")->text(), QStringLiteral("300"));
        // The blanks around the policy number are trimmed on save, as the NO_POLICE check shows.
        setFieldTexts(s.get(), {{"edTarif", QStringLiteral("3500")},
                                {"edNoPolice", QStringLiteral("  POL-9  ")},
                                {"edDateD", QStringLiteral("01/01/2024")},
                                {"edDateF", QStringLiteral("31/12/2024")}});
        clickValider(s.get());
        QCOMPARE(s->RecordKey, QStringLiteral("002"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NO_POLICE FROM FCARS WHERE CODE='002'")).toString(),
                 QStringLiteral("POL-9"));

        // Reopening 002 shows the rate grouped with two decimals (3500 as "3 500.00") and the
        // stored dates back in dd/MM/yyyy.
        auto m = openEntryScreen<TfrmCar>(QStringLiteral("002"));
        QCOMPARE(child<QLineEdit>(m.get(), "edTarif")->text(), QStringLiteral("3 500.00"));
        QCOMPARE(child<QLineEdit>(m.get(), "edDateD")->text(), QStringLiteral("01/01/2024"));
        // On a loaded record OK stays disabled until something is edited.
        QVERIFY(!child<QPushButton>(m.get(), "btnOk")->isEnabled());
        // Both dates are cleared before saving, yet the DATE_D and DATE_F checks below expect the
        // earlier dates to remain stored.
        setFieldText(m.get(), "edDateD", QString());
        setFieldText(m.get(), "edDateF", QString());
        setFieldText(m.get(), "edDesig", QStringLiteral("MEGANE"));
        clickValider(m.get());
        // The code stays 002 and the row count stays 2, so the save updated the row instead of
        // inserting a new one.
        QCOMPARE(m->RecordKey, QStringLiteral("002"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCARS")), 2);
        const QSqlRecord q = storedRow(
            *m_db, QStringLiteral("SELECT DESIG, TARIF, DATE_D, DATE_F FROM FCARS WHERE CODE='002'"));
        QCOMPARE(q.value(0).toString(), QStringLiteral("MEGANE"));
        // 3500 times the 10000 scale.
        QCOMPARE(q.value(1).toLongLong(), qint64(35000000));
        // Dates are stored as yyyy-MM-dd.
        QCOMPARE(q.value(2).toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("2024-12-31"));
    }

    void cancelWritesNothing()
    {
        auto s = filledCarScreen();
        // Cancel rejects the dialog without saving, so RecordKey stays empty and nothing is
        // written.
        child<QPushButton>(s.get(), "btnCancel")->click();
        QCOMPARE(s->result(), int(QDialog::Rejected));
        QVERIFY(s->RecordKey.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCARS")), 0);
    }

    void listPickMode_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("closed") << false;
    }
    void listPickMode()
    {
        QFETCH(bool, ok);
        addCar(QStringLiteral("001"), QStringLiteral("PICANTO"), QStringLiteral("111-16"));
        addCar(QStringLiteral("002"), QStringLiteral("CLIO"), QStringLiteral("222-16"));
        TfrmListCars list;
        // In pick mode the chosen car's code, designation and plate are handed back only when OK
        // is pressed.
        list.PickMode = true;
        list.show();
        // The status bar shows the row count.
        QCOMPARE(child<QStatusBar>(&list, "stBar")->currentMessage(), QStringLiteral("2 Véhicule(s)"));
        auto *grid = child<MasterGrid>(&list, "grdCars");
        // The list is sorted by designation, so 002, added second, comes first and is current on
        // open; row 1 is then 001.
        QCOMPARE(grid->currentText("DESIG"), QStringLiteral("CLIO"));
        grid->goToRow(1);
        // Closing the window rejects the dialog and leaves all three picked fields empty.
        if (ok)
            child<QToolButton>(&list, "btnOk")->click();
        else
            list.close();
        QCOMPARE(list.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(list.PickedCode, ok ? QStringLiteral("001") : QString());
        QCOMPARE(list.PickedName, ok ? QStringLiteral("PICANTO") : QString());
        QCOMPARE(list.PickedImmat, ok ? QStringLiteral("111-16") : QString());
    }

    void listOkOnEmptyList()
    {
        TfrmListCars list;
        list.PickMode = true;
        list.show();
        QCOMPARE(child<QStatusBar>(&list, "stBar")->currentMessage(), QStringLiteral("0 Véhicule(s)"));
        // OK on an empty list still accepts the dialog but picks nothing.
        child<QToolButton>(&list, "btnOk")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QVERIFY(list.PickedCode.isEmpty() && list.PickedName.isEmpty() && list.PickedImmat.isEmpty());
    }

    void searchMatchesFromFirstCharacter()
    {
        addCar(QStringLiteral("001"), QStringLiteral("RENAULT CLIO"), QStringLiteral("1"));
        addCar(QStringLiteral("002"), QStringLiteral("CLIO"), QStringLiteral("2"));
        addCar(QStringLiteral("003"), QStringLiteral("ACCENT"), QStringLiteral("3"));
        TfrmListCars list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdCars");
        auto *rNom = child<QLineEdit>(&list, "rNom");
        // Search matches from the first character: "REN" finds 001, and the next text finds 002,
        // whose designation starts with it, rather than 001, where it appears only inside.
        rNom->setText(QStringLiteral("REN"));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("001"));
        rNom->setText(QStringLiteral("CLIO"));
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("002"));
        // After a title click on the plate column, 001 is current; its plate, "1", sorts first.
        grid->titleClick(2); // IMMAT
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("001"));
    }

    void deleteGuard()
    {
        addCar(QStringLiteral("001"), QStringLiteral("A RENTED"), QStringLiteral("1"));
        addCar(QStringLiteral("002"), QStringLiteral("B NEVER"), QStringLiteral("2"));
        // A rental on car 001 blocks its deletion: only a message is shown and no confirmation is
        // asked.
        m_db->exec(QStringLiteral(
            "INSERT INTO FCTR (NUMCTR, ETAT, CLIENT, CAR) VALUES ('0001', 'R', '0001', '001')"));
        PromptRecorder prompts;
        TfrmListCars list;
        list.show();
        auto *grid = child<MasterGrid>(&list, "grdCars");
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(
            prompts.entries(),
            QStringList{"message: Ce véhicule a déjà fait l'objet d'un contrat !\nSuppression impossible."});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCARS")), 2);
        prompts.clear();
        // Row 1 is 002, which has no rental; the recorder answers Yes to the confirmation.
        grid->goToRow(1);
        prompts.answer(Prompt::Answer::Yes);
        child<QToolButton>(&list, "btnDelete")->click();
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCARS WHERE CODE='002'")), 0);
        // The status bar count drops to 1 after the delete.
        QCOMPARE(child<QStatusBar>(&list, "stBar")->currentMessage(), QStringLiteral("1 Véhicule(s)"));
    }

    void addMakesNewCarCurrent()
    {
        addCar(QStringLiteral("001"), QStringLiteral("AAA"), QStringLiteral("1"));
        TfrmListCars list;
        list.show();
        // Stands in for the dialog's modal run: it shows the car screen, fills and saves it, and
        // returns the dialog's result in place of exec's.
        setModalRunner([](QDialog *d) {
            d->show();
            setFieldText(d, "edDesig", QStringLiteral("ZZZ"));
            setFieldText(d, "edImmat", QStringLiteral("9"));
            clickValider(d);
            return d->result();
        });
        child<QToolButton>(&list, "btnAdd")->click();
        auto *grid = child<MasterGrid>(&list, "grdCars");
        // The new car gets code 002 and, sorting after the existing car by designation, is current
        // at row 1.
        QCOMPARE(grid->currentText("CODE"), QStringLiteral("002"));
        QCOMPARE(grid->currentRow(), 1);
    }
};

QTEST_MAIN(TestCars)
#include "tst_masters_cars.moc"
