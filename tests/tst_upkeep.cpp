/*
 * Tests the upkeep alerts and the upkeep entry screen. dueAlerts takes car states and a date and
 * returns the alerts ordered by urgency; TfrmAlerts builds those states from the FCARS, FENTRETIEN
 * and FCTR tables. init makes a fresh TestDatabase and fixes Clock at Today 09:00, and cleanup
 * undoes both, so each test starts with empty tables on a known date. The insurance question asked
 * when a contract is saved and the upkeep button of the car screens are also covered, the latter
 * through a modal runner that records dialogs instead of showing them.
 */
#include "app/tfrmmaincommands.h"
#include "core/clock.h"
#include "entryscreen.h"
#include "masters/tfrmcar.h"
#include "masters/tfrmlistcars.h"
#include "owner/tfrmalerts.h"
#include "owner/tfrmentretien.h"
#include "owner/upkeep.h"
#include "promptrecorder.h"
#include "rentals/insurancecover.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetmodal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace Owner;

class TestUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void alertBoundaries_data();
    void alertBoundaries();
    void alertsMostUrgentFirst();
    void alertsReadTheFleet();
    void entretienRefusalWritesNothing_data();
    void entretienRefusalWritesNothing();
    void entretienSavesAndReloads();
    void insuranceQuestionAtValider_data();
    void insuranceQuestionAtValider();
    void carScreensOpenTheUpkeep();

private:
    // Created anew in init and released in cleanup, so no rows carry over from one test to the
    // next.
    std::unique_ptr<TestDatabase> m_db;
};

namespace
{

// Every date in the data rows is counted from this day.
const QDate Today(2024, 6, 1);

QStringList subjects(const QVector<Alert> &alerts)
{
    QStringList out;
    for (const Alert &a : alerts)
        out << a.subject;
    return out;
}

} // namespace

void TestUpkeep::init()
{
    m_db = std::make_unique<TestDatabase>();
    Clock::setFixed(QDateTime(Today, QTime(9, 0)));
}

void TestUpkeep::cleanup()
{
    m_db.reset();
    Clock::reset();
}

// The notice covers 30 days, with both ends included: from June 1, July 1 is 30 days away and
// alerts, while July 2 is 31 days away and does not. The later of the policy end and the upkeep
// insurance end is the one that counts. Oil changes give 500 km of notice, also inclusive: 10500 -
// 10000 = 500 alerts and 501 does not. A reading of 0 means no contract, so an oil change kept at
// 100 gives no alert.
void TestUpkeep::alertBoundaries_data()
{
    QTest::addColumn<QDate>("policyEnd");
    QTest::addColumn<QDate>("upkeepEnd");
    QTest::addColumn<qint64>("reading");
    QTest::addColumn<qint64>("engineOil"); // -1: none kept
    QTest::addColumn<QStringList>("expected");
    const QStringList insurance{QStringLiteral("Assurance")}, oil{QStringLiteral("Vidange moteur")};
    QTest::newRow("ends in 30 days") << QDate(2024, 7, 1) << QDate() << qint64(0) << qint64(-1) << insurance;
    QTest::newRow("ends in 31 days") << QDate(2024, 7, 2) << QDate() << qint64(0) << qint64(-1)
                                     << QStringList();
    QTest::newRow("ends today") << Today << QDate() << qint64(0) << qint64(-1) << insurance;
    QTest::newRow("ended yesterday") << QDate(2024, 5, 31) << QDate() << qint64(0) << qint64(-1) << insurance;
    QTest::newRow("upkeep expiry alone")
        << QDate() << QDate(2024, 6, 10) << qint64(0) << qint64(-1) << insurance;
    QTest::newRow("a later upkeep expiry covers the policy end")
        << QDate(2024, 6, 5) << QDate(2024, 12, 31) << qint64(0) << qint64(-1) << QStringList();
    QTest::newRow("a later policy end covers the upkeep expiry")
        << QDate(2025, 1, 1) << QDate(2024, 5, 1) << qint64(0) << qint64(-1) << QStringList();
    QTest::newRow("change due in 500 km") << QDate() << QDate() << qint64(10000) << qint64(10500) << oil;
    QTest::newRow("change due in 501 km")
        << QDate() << QDate() << qint64(10000) << qint64(10501) << QStringList();
    QTest::newRow("change passed") << QDate() << QDate() << qint64(10000) << qint64(9000) << oil;
    QTest::newRow("no contract yet: no reading to compare")
        << QDate(2024, 6, 20) << QDate() << qint64(0) << qint64(100) << insurance;
    QTest::newRow("nothing known") << QDate() << QDate() << qint64(0) << qint64(-1) << QStringList();
}

void TestUpkeep::alertBoundaries()
{
    QFETCH(QDate, policyEnd);
    QFETCH(QDate, upkeepEnd);
    QFETCH(qint64, reading);
    QFETCH(qint64, engineOil);
    QFETCH(QStringList, expected);
    Records::CarUpkeepState car;
    car.code = QStringLiteral("001");
    car.policyEnd = policyEnd;
    car.upkeep.insuranceEnd = upkeepEnd;
    // A kilometre value is set only when the row gives one, so rows with -1 leave it unset rather
    // than at a value.
    if (engineOil >= 0)
        car.upkeep.engineOil = engineOil;
    car.reading = reading;
    const QVector<Alert> alerts = dueAlerts({car}, Today);
    QCOMPARE(subjects(alerts), expected);
    // Each alert must come with a detail text, not just a subject.
    for (const Alert &a : alerts)
        QVERIFY(!a.detail.isEmpty());
}

// Past first, the longest past first, then the soonest; kilometres and days weighed against
// their notice (500 km, 30 days). Cars given in code order, which is not the expected one.
void TestUpkeep::alertsMostUrgentFirst()
{
    QVector<Records::CarUpkeepState> cars(5);
    for (int i = 0; i < cars.size(); ++i) {
        cars[i].code = QStringLiteral("00%1").arg(i + 1);
        cars[i].reading = 10000;
    }
    cars[0].upkeep.engineOil = 10400;      // in 400 km: 0.8 of its notice
    cars[1].policyEnd = Today.addDays(-3); // 3 days past: 0.1 past
    cars[2].policyEnd = Today.addDays(5);  // in 5 days: 0.17
    cars[3].upkeep.gearboxOil = 9900;      // 100 km past: 0.2 past
    cars[4].upkeep.fuelFilter = 10000;     // now
    cars[4].policyEnd = Today.addDays(30); // in 30 days: the whole notice
    // Past alerts come first, the larger share of their notice first: 004 is 100 km past, 100/500
    // = 0.2, and 002 is 3 days past, 3/30 = 0.1. The rest follow by the share of notice left:
    // 005's filter is due now, so 0; 003 is 5/30 ≈ 0.17; 001 is 400/500 = 0.8; 005's insurance is
    // 30/30 = 1. The same car can appear twice.
    QStringList order;
    for (const Alert &a : dueAlerts(cars, Today))
        order << a.car + QLatin1Char(' ') + a.subject;
    QCOMPARE(order, (QStringList{QStringLiteral("004 Vidange boîte"), QStringLiteral("002 Assurance"),
                                 QStringLiteral("005 Filtre à carburant"), QStringLiteral("003 Assurance"),
                                 QStringLiteral("001 Vidange moteur"), QStringLiteral("005 Assurance")}));
}

// With today at June 1, car 002's policy ends on June 11, ten days ahead. Car 001's oil change is
// kept at 15400 against a reading of 15000. Its fuel filter, at 20000, is 5000 km ahead and well
// outside the notice. Car 003 has no policy end and no upkeep row. Car 002's oil change gives no
// alert because that car has no contract, so it has no reading.
void TestUpkeep::alertsReadTheFleet()
{
    m_db->exec(QStringLiteral(
        "INSERT INTO FCARS (CODE, DESIG, IMMAT, DATE_F) VALUES ('001', 'CLIO', '111-16', "
        "'2025-01-01'), ('002', 'POLO', '222-16', '2024-06-11'), ('003', 'SYMBOL', '333-16', NULL)"));
    m_db->exec(QStringLiteral(
        "INSERT INTO FENTRETIEN (CARID, KM_VDG_MOTEUR, KM_FLT_CARB) VALUES ('001', 15400, 20000), "
        "('002', 300, NULL)"));
    // The current reading is the highest return reading, whatever the order of the records.
    m_db->exec(QStringLiteral(
        "INSERT INTO FCTR (NUMCTR, ETAT, CAR, KMDP, KMAR) VALUES ('000001', 'C', '001', 11000, "
        "15000), ('000002', 'C', '001', 9000, 12000), ('000003', 'R', '001', 0, 0)"));
    TfrmAlerts screen;
    // ReloadList reads the tables; its result is checked before the alerts and the grid are looked
    // at.
    QVERIFY(screen.ReloadList());
    const QVector<Alert> alerts = screen.alerts();
    QCOMPARE(alerts.size(), 2);
    // Most urgent first: POLO's insurance in 10 days of 30, then CLIO's oil change 400 km ahead of
    // 500; POLO has no contract.
    QCOMPARE(alerts.at(0).car, QStringLiteral("002"));
    QCOMPARE(alerts.at(0).kind, Alert::Insurance);
    QVERIFY2(alerts.at(0).detail.contains(QStringLiteral("10 jour(s)")), qPrintable(alerts.at(0).detail));
    QCOMPARE(alerts.at(1).car, QStringLiteral("001"));
    QCOMPARE(alerts.at(1).kind, Alert::EngineOil);
    QCOMPARE(alerts.at(1).reading, qint64(15000));
    QVERIFY2(alerts.at(1).detail.contains(QStringLiteral("400 km")), qPrintable(alerts.at(1).detail));
    QCOMPARE(child<QTableWidget>(&screen, "grdAlertes")->rowCount(), 2);
    // Optional picture for a person to look at, taken only when the snapshot directory variable is
    // set; the short wait lets the window paint before it is grabbed.
    if (qEnvironmentVariableIsSet("KALVIS_SNAPSHOT_DIR")) {
        screen.show();
        QTest::qWait(50);
        screen.grab().save(qEnvironmentVariable("KALVIS_SNAPSHOT_DIR") + QStringLiteral("/alerts.png"));
    }
}

// Each row gives a field and a text that must be refused. "5OO" uses the letter O. 10000000 has
// eight digits. A minus sign and a decimal point are not accepted, and February 31 is not a real
// date. Spaces used as grouping are accepted elsewhere, since "15 000" is saved as 15000.
void TestUpkeep::entretienRefusalWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << QStringLiteral("edKmVdgMoteur") << QStringLiteral("12 5OO");
    QTest::newRow("beyond seven digits") << QStringLiteral("edKmVdgBoite") << QStringLiteral("10000000");
    QTest::newRow("negative") << QStringLiteral("edKmFltHuile") << QStringLiteral("-5");
    QTest::newRow("decimals") << QStringLiteral("edKmFltCarb") << QStringLiteral("1500.5");
    QTest::newRow("impossible date") << QStringLiteral("edDateExpAss") << QStringLiteral("31/02/2024");
}

void TestUpkeep::entretienRefusalWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'CLIO', '111-16')"));
    PromptRecorder prompts;
    auto screen = openEntryScreen<TfrmEntretien>(QStringLiteral("001"));
    // A valid engine-oil value is typed first, so the row's field is the only bad one; the row for
    // the engine-oil field overwrites it.
    setFieldText(screen.get(), "edKmVdgMoteur", QStringLiteral("15 000"));
    setFieldText(screen.get(), field.toLatin1().constData(), text);
    clickValider(screen.get());
    QCOMPARE(prompts.entries().size(), 1);
    QVERIFY(prompts.entries().first().startsWith(QStringLiteral("error: ")));
    // A refusal gives exactly one error, moves the focus to the refused field, keeps the screen
    // open and writes no row.
    QCOMPARE(screen->focusWidget(), child<QWidget>(screen.get(), field.toLatin1().constData()));
    QVERIFY(screen->isVisible());
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FENTRETIEN")).toInt(), 0);
}

// The label shows the highest return reading, here from the single contract: 14250. 9999999 is the
// largest seven-digit value and is accepted. The gearbox field is left empty and stored as null.
// Reopening shows 15000 without the space.
void TestUpkeep::entretienSavesAndReloads()
{
    m_db->exec(QStringLiteral(
        "INSERT INTO FCARS (CODE, DESIG, IMMAT, DATE_F) VALUES ('001', 'CLIO', '111-16', '2024-12-31')"));
    m_db->exec(
        QStringLiteral("INSERT INTO FCTR (NUMCTR, ETAT, CAR, KMAR) VALUES ('000001', 'C', '001', 14250)"));
    PromptRecorder prompts;
    {
        auto screen = openEntryScreen<TfrmEntretien>(QStringLiteral("001"));
        QCOMPARE(child<QLabel>(screen.get(), "lKmActuel")->text(), QStringLiteral("14250 km"));
        setFieldText(screen.get(), "edDateExpAss", QStringLiteral("30/06/2025"));
        setFieldText(screen.get(), "edKmVdgMoteur", QStringLiteral("15 000"));
        setFieldText(screen.get(), "edKmFltCarb", QStringLiteral("9999999"));
        clickValider(screen.get());
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        QCOMPARE(screen->result(), int(QDialog::Accepted));
    }
    const QSqlRecord row = storedRow(*m_db, QStringLiteral("SELECT * FROM FENTRETIEN WHERE CARID = '001'"));
    QCOMPARE(row.value(QStringLiteral("DateExpAss")).toString(), QStringLiteral("2025-06-30"));
    QCOMPARE(row.value(QStringLiteral("Km_Vdg_Moteur")).toLongLong(), qint64(15000));
    QVERIFY(row.value(QStringLiteral("Km_Vdg_Boite")).isNull());
    QCOMPARE(row.value(QStringLiteral("Km_Flt_Carb")).toLongLong(), qint64(9999999));

    // Emptied readings are kept as none; nothing else is added.
    auto screen = openEntryScreen<TfrmEntretien>(QStringLiteral("001"));
    QCOMPARE(child<QLineEdit>(screen.get(), "edKmVdgMoteur")->text(), QStringLiteral("15000"));
    QCOMPARE(child<DateEdit>(screen.get(), "edDateExpAss")->date(), QDate(2025, 6, 30));
    if (qEnvironmentVariableIsSet("KALVIS_SNAPSHOT_DIR"))
        screen->grab().save(qEnvironmentVariable("KALVIS_SNAPSHOT_DIR") + QStringLiteral("/entretien.png"));
    setFieldText(screen.get(), "edKmVdgMoteur", QString());
    clickValider(screen.get());
    // Still one row after the second save: the existing row is updated, not a second one added.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FENTRETIEN")).toInt(), 1);
    QVERIFY(m_db->scalar(QStringLiteral("SELECT KM_VDG_MOTEUR FROM FENTRETIEN")).isNull());
}

// The return date is compared with the later of the policy end and the upkeep insurance end. A
// return on the last insured day asks nothing, and the day after asks. A later upkeep end covers
// the return. An upkeep end alone counts. With no end known, nothing is asked, even for a return
// in 2030.
void TestUpkeep::insuranceQuestionAtValider_data()
{
    QTest::addColumn<QString>("policyEnd");
    QTest::addColumn<QString>("upkeepEnd");
    QTest::addColumn<QDate>("returnDate");
    QTest::addColumn<bool>("asked");
    QTest::newRow("return on the last insured day")
        << "2024-06-30" << QString() << QDate(2024, 6, 30) << false;
    QTest::newRow("return the day after") << "2024-06-30" << QString() << QDate(2024, 7, 1) << true;
    QTest::newRow("upkeep expiry further") << "2024-06-30"
                                           << "2024-12-31" << QDate(2024, 7, 1) << false;
    QTest::newRow("upkeep expiry alone") << QString() << "2024-06-30" << QDate(2024, 7, 1) << true;
    QTest::newRow("no end known") << QString() << QString() << QDate(2030, 1, 1) << false;
}

void TestUpkeep::insuranceQuestionAtValider()
{
    QFETCH(QString, policyEnd);
    QFETCH(QString, upkeepEnd);
    QFETCH(QDate, returnDate);
    QFETCH(bool, asked);
    // An empty policy end is bound as a null value rather than as an empty string.
    m_db->exec(
        QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, DATE_F) VALUES ('001', 'CLIO', '111-16', ?)"),
        {policyEnd.isEmpty() ? QVariant() : QVariant(policyEnd)});
    if (!upkeepEnd.isEmpty())
        m_db->exec(QStringLiteral("INSERT INTO FENTRETIEN (CARID, DATEEXPASS) VALUES ('001', ?)"),
                   {upkeepEnd});
    PromptRecorder prompts;
    // No to the question stops the save; without a question the save goes on.
    QCOMPARE(Rentals::confirmInsuranceCover(m_db->db(), QStringLiteral("001"), returnDate), !asked);
    QCOMPARE(prompts.entries().size(), asked ? 1 : 0);
    if (asked) {
        // The recorder now answers Yes, so the second call returns true, and its question names
        // the return date in dd/MM/yyyy form.
        prompts.answer(Prompt::Answer::Yes);
        QVERIFY(Rentals::confirmInsuranceCover(m_db->db(), QStringLiteral("001"), returnDate));
        QVERIFY(prompts.entries().last().contains(returnDate.toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

// The modal runner is replaced so that each dialog is recorded, by its RecordKey for the upkeep
// screen and by object name otherwise, and then rejected without being shown. The car screen opens
// the upkeep once for code 001 and, with its key cleared, gives one prompt and opens nothing. The
// list screen opens the upkeep for its only car. The runner and the screen commands are cleared
// afterwards so that later tests do not inherit them.
void TestUpkeep::carScreensOpenTheUpkeep()
{
    m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'CLIO', '111-16')"));
    MainCommands::installScreenCommands();
    QStringList opened;
    setModalRunner([&](QDialog *d) {
        auto *upkeep = qobject_cast<TfrmEntretien *>(d);
        opened << (upkeep ? upkeep->RecordKey : d->objectName());
        return int(QDialog::Rejected);
    });
    PromptRecorder prompts;
    {
        TfrmCar car;
        car.RecordKey = QStringLiteral("001");
        car.show();
        child<QPushButton>(&car, "btnEntretien")->click();
        // A car not saved yet has no upkeep to open.
        car.RecordKey.clear();
        child<QPushButton>(&car, "btnEntretien")->click();
    }
    {
        TfrmListCars list;
        list.show();
        child<QToolButton>(&list, "btnEntretien")->click();
    }
    setModalRunner(nullptr);
    installScreenCommands({});
    QCOMPARE(opened, (QStringList{QStringLiteral("001"), QStringLiteral("001")}));
    QCOMPARE(prompts.entries().size(), 1);
}

QTEST_MAIN(TestUpkeep)
#include "tst_upkeep.moc"
