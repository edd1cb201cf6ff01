/*
 * Runs counters against databases on the test server to check that company parameters live in the
 * database's fparam table and not in each counter's own file. Three of the four tests build a
 * fresh server database and program folders. They drive the main window and the parameters or
 * source screens through child widgets found by object name, and PromptRecorder captures and
 * answers the prompts. init fixes the clock before each test. cleanup closes the database, resets
 * the data source and clears the in-process parameters, so the next test starts with nothing read.
 * Helpers read fparam directly, run raw statements as another counter, and delete one entry from a
 * backup zip.
 */
#include "app/tfrmmain.h"
#include "app/tfrmoption.h"
#include "app/tfrmsource.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "maintenance/backuparchive.h"
#include "maintenance/restorearchive.h"
#include "promptrecorder.h"
#include "rentals/pricing.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "store/structurecheck.h"
#include "testdirs.h"
#include "widgets/widgetmoneyedit.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <zip.h>

// Always on the test server: several counters share one database's company parameters.
namespace
{

// The exact prompt text expected when a counter starts with no parameters on the server or in its
// own file.
const QString NoParams = QStringLiteral("error: Vous devez saisir vos paramétres !");

// Searches the screen's descendants by type and object name. A missing widget ends the run at once
// with its name, so a renamed widget cannot fail later as a null pointer.
template <typename T> T *child(QWidget *screen, const char *name)
{
    T *w = screen->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// A counter's program folder pointed at database, with an agency name of its own when given.
void pointAtServer(const AppContext &context, const QString &database, const QString &agencyName = {})
{
    // Writes the test server's connection for database into the counter's settings file. Failure
    // is fatal because nothing after it could run.
    if (!DataSource::write(context.settingsFile(), TestServer::settings(database)))
        qFatal("cannot write %s", qPrintable(context.settingsFile()));
    if (!agencyName.isEmpty()) {
        // Agence/Nom is added to the same ini after the connection is written.
        // secondCounterPricesAlike expects a counter that has no name of its own to get this one
        // through the server.
        QSettings ini(context.settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Agence/Nom"), agencyName);
    }
}

// A process that has read nothing yet.
void forgetParameters()
{
    // Resets the process-wide parameters to the loader defaults and the name to KALVIS. After
    // this, any matching value has to come from what the next start reads.
    CompanyParameters() = CompanyParametersRecord::loaderDefaults();
    setCompanyName(QStringLiteral("KALVIS"));
}

// Contract 0001 as the counter prices it: three days in cash, TVA and stamp from the parameters.
PriceStatement priceOfContract()
{
    // Dates, tariff, advance and payment mode are fixed. Only Tva and PxKmSup come from the loaded
    // parameters, so two counters with equal parameters must give equal Timbre and APayer.
    PriceInputs in;
    in.departureDate = QDate(2026, 12, 1);
    in.departureTime = QTime(9, 0);
    in.returnDate = QDate(2026, 12, 4);
    in.returnTime = QTime(9, 0);
    in.Tarif = Money::fromUnits(6000);
    in.Tva = CompanyParameters().Tva;
    in.TarifKmSup = CompanyParameters().PxKmSup;
    in.Avance = Money::fromUnits(22000);
    in.paymentMode = 0;
    return ComputePrice(in);
}

QString storedValue(const QSqlDatabase &db, const QString &key)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT valeur FROM fparam WHERE cle = :CLE"));
    q.bindValue(QStringLiteral(":CLE"), key);
    // When exec fails or no row comes back, this returns a marker that carries the driver's error
    // instead of a value, so a failed comparison shows why the key was missing.
    if (!q.exec() || !q.next())
        return QStringLiteral("<absent: %1>").arg(q.lastError().text());
    return q.value(0).toString();
}

bool execAll(const QSqlDatabase &db, const QStringList &statements)
{
    // Stops at the first statement that fails and logs it with the driver error. Statements
    // already run stay applied.
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    return true;
}

bool removeArchiveEntry(const QString &archive, const QString &name)
{
    int code = 0;
    // Opens an existing archive in place. On any later failure, zip_discard drops the pending
    // deletion and the file is left as it was. The deletion is written only when zip_close
    // succeeds.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), 0, &code);
    if (!zip)
        return false;
    const zip_int64_t index = zip_name_locate(zip, name.toUtf8().constData(), 0);
    if (index < 0 || zip_delete(zip, zip_uint64_t(index)) < 0) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

} // namespace

class TestServerParams : public QObject
{
    Q_OBJECT
private slots:
    // Each test runs at the same fixed moment, so anything stamped by Clock stays the same from
    // run to run.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30))); }
    void cleanup()
    {
        Clock::reset();
        RentDb::close();
        DataSource::use(ServerSettings());
        forgetParameters();
    }
    void secondCounterPricesAlike();
    void refusedSaveKeepsWhatWasTyped();
    void transferCarriesTheLocalParameters();
    void archiveCarriesTheParameters_data();
    void archiveCarriesTheParameters();
};

// The first counter starts on an empty table with its own file, then saves through the
// parameters screen; a counter set up with [Serveur] alone prices as it does.
void TestServerParams::secondCounterPricesAlike()
{
    const QString database = TestServer::createDatabase();
    // The guard runs even when a QCOMPARE returns early. It closes the connection before the
    // database is dropped.
    const auto dropIt = qScopeGuard([&] {
        RentDb::close();
        TestServer::dropDatabase(database);
    });
    TestProgramDir first;
    pointAtServer(first.context(), database, QStringLiteral("LOCATION SAHEL"));
    // The first counter's own file holds Tva 17 units and Formule HT/100. The server table is
    // still empty, so startup must take these values from the file without raising any prompt.
    CompanyParametersRecord own = CompanyParametersRecord::fileDefaults();
    own.Tva = Money::fromUnits(17);
    own.Formule = QStringLiteral("HT/100");
    QString error;
    QVERIFY2(CompanyParametersFile::write(first.context().paramsFilePath(), own, &error), qPrintable(error));

    PriceStatement firstPrice;
    {
        PromptRecorder prompts;
        TfrmMain main(first.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        // Nothing on the server yet: the counter's own file serves.
        QCOMPARE(prompts.entries(), QStringList());
        QCOMPARE(CompanyParameters().Tva, Money::fromUnits(17));

        TfrmOption screen(first.context().paramsFilePath());
        screen.show();
        // The typed values 19, TTC/100 and TIPAZA are the ones the second counter must later read
        // back from the server.
        child<MoneyEdit>(&screen, "edTva")->setValue(Money::fromUnits(19));
        child<QLineEdit>(&screen, "edFormule")->setText(QStringLiteral("TTC/100"));
        child<QLineEdit>(&screen, "edVille")->setText(QStringLiteral("TIPAZA"));
        child<QPushButton>(&screen, "btnOk")->click();
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QCOMPARE(prompts.entries(), QStringList());
        firstPrice = priceOfContract();
        // Queues No as the reply to the next prompt, the one FormClose may raise.
        prompts.answer(Prompt::Answer::No);
        main.FormClose();
    }
    QVERIFY(firstPrice.Timbre > Money());

    // With the in-process parameters cleared, equal values at the second counter can only come
    // from the server and not from memory left by the first.
    forgetParameters();
    TestProgramDir second;
    pointAtServer(second.context(), database);
    PromptRecorder prompts;
    TfrmMain main(second.context());
    QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
    QCOMPARE(prompts.entries(), QStringList());
    QCOMPARE(CompanyName(), QStringLiteral("LOCATION SAHEL"));
    QCOMPARE(CompanyParameters().Tva, Money::fromUnits(19));
    QCOMPARE(CompanyParameters().Formule, QStringLiteral("TTC/100"));
    QCOMPARE(CompanyParameters().Ville, QStringLiteral("TIPAZA"));
    const PriceStatement secondPrice = priceOfContract();
    QCOMPARE(secondPrice.Timbre, firstPrice.Timbre);
    QCOMPARE(secondPrice.APayer, firstPrice.APayer);
    // The second counter prices without writing a parameters file of its own.
    QVERIFY(!QFile::exists(second.context().paramsFilePath()));

    // A change saved at another counter meanwhile shows when the screen opens.
    {
        // A separate connection plays another counter. The stored 70000 is expected to read back
        // as 7 units. The block closes this connection before the screen opens.
        ServerConnection other(TestServer::settings(database), QString());
        QVERIFY(execAll(other.database(),
                        {QStringLiteral("UPDATE fparam SET valeur = '70000' WHERE cle = 'Tva'")}));
    }
    TfrmOption screen(second.context().paramsFilePath());
    screen.show();
    // Opening the screen rereads the server, and this updates both the field and the process-wide
    // parameters.
    QCOMPARE(child<MoneyEdit>(&screen, "edTva")->value(), Money::fromUnits(7));
    QCOMPARE(CompanyParameters().Tva, Money::fromUnits(7));
    screen.reject();
    prompts.answer(Prompt::Answer::No);
    main.FormClose();
}

void TestServerParams::refusedSaveKeepsWhatWasTyped()
{
    const QString database = TestServer::createDatabase();
    const auto dropIt = qScopeGuard([&] {
        RentDb::close();
        TestServer::dropDatabase(database);
    });
    TestProgramDir counter;
    pointAtServer(counter.context(), database);
    PromptRecorder prompts;
    TfrmMain main(counter.context());
    QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
    // A new database has no parameters, so startup raises NoParams exactly once. Clearing the
    // prompts lets the save's error be counted on its own.
    QCOMPARE(prompts.entries(), QStringList{NoParams});
    prompts.clear();

    TfrmOption screen(counter.context().paramsFilePath());
    screen.show();
    {
        // The server refuses every write of the parameters.
        ServerConnection admin(TestServer::settings(database), QString());
        // The CHECK accepts only rows with an empty key, so every insert or update of a real key
        // fails while the screen is already open.
        QVERIFY(execAll(admin.database(),
                        {QStringLiteral("ALTER TABLE fparam ADD CONSTRAINT fparam_refus CHECK (cle = '')")}));
    }
    const Money before = CompanyParameters().Tva;
    child<MoneyEdit>(&screen, "edTva")->setValue(Money::fromUnits(9));
    child<QPushButton>(&screen, "btnOk")->click();
    // After the refused save there is exactly one error prompt, the screen stays open with 9 still
    // typed, and the process-wide Tva keeps its earlier value.
    QCOMPARE(prompts.entries().size(), 1);
    QVERIFY2(prompts.entries().first().startsWith(
                 QStringLiteral("error: Les paramètres n'ont pas pu être enregistrés sur le serveur")),
             qPrintable(prompts.entries().first()));
    QVERIFY(screen.isVisible());
    QCOMPARE(child<MoneyEdit>(&screen, "edTva")->value(), Money::fromUnits(9));
    QCOMPARE(CompanyParameters().Tva, before);
    // Nor kept by the counter alone: its own file, if any, is not the place for them.
    CompanyParametersRecord own;
    QString error;
    // If the counter has its own file, it must not have picked up the 9 either.
    if (QFile::exists(counter.context().paramsFilePath()))
        QVERIFY(CompanyParametersFile::read(counter.context().paramsFilePath(), &own, &error) &&
                own.Tva != Money::fromUnits(9));
    screen.reject();
    prompts.answer(Prompt::Answer::No);
    main.FormClose();
}

void TestServerParams::transferCarriesTheLocalParameters()
{
    TestProgramDir local;
    // dataDir is created and Agence/Nom is set before the screen opens. The checks below expect
    // that name to reach fparam under the key Nom.
    QVERIFY(QDir().mkpath(local.context().dataDir()));
    {
        QSettings ini(local.context().settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Agence/Nom"), QStringLiteral("LOCATION SAHEL"));
    }
    CompanyParametersRecord own = CompanyParametersRecord::fileDefaults();
    // Tva is given raw as 185000 and PxKmSup as 22 units. fparam is expected to hold the raw
    // figures as text, 185000 and 220000.
    own.Tva = Money::fromRaw(185000);
    own.PxKmSup = Money::fromUnits(22);
    own.Formule = QStringLiteral("TTC/100");
    own.Adr = QStringLiteral("12, rue de l'Été");
    QString error;
    QVERIFY2(CompanyParametersFile::write(local.context().paramsFilePath(), own, &error), qPrintable(error));

    const QString database = TestServer::createDatabase();
    const auto dropIt = qScopeGuard([&] { TestServer::dropDatabase(database); });
    PromptRecorder prompts;
    TfrmSource screen(local.context().settingsFile(), local.context().dataDir());
    screen.show();
    const ServerSettings s = TestServer::settings(database);
    child<QRadioButton>(&screen, "rbServeur")->click();
    child<QLineEdit>(&screen, "edHote")->setText(s.host);
    child<QLineEdit>(&screen, "edPort")->setText(QString::number(s.port));
    child<QLineEdit>(&screen, "edBase")->setText(s.database);
    child<QLineEdit>(&screen, "edUtilisateur")->setText(s.user);
    // Yes is queued before the click so that it answers the transfer's question. QTRY_COMPARE then
    // processes events until two prompts are recorded, and the last of them must be the completion
    // message.
    prompts.answer(Prompt::Answer::Yes);
    child<QPushButton>(&screen, "btnTransferer")->click();
    QTRY_COMPARE(prompts.entries().size(), 2);
    QVERIFY2(prompts.entries().last().contains(QStringLiteral("Transfert terminé")),
             qPrintable(prompts.entries().last()));

    ServerConnection c(s, QString());
    QCOMPARE(storedValue(c.database(), QStringLiteral("Tva")), QStringLiteral("185000"));
    QCOMPARE(storedValue(c.database(), QStringLiteral("PxKmSup")), QStringLiteral("220000"));
    QCOMPARE(storedValue(c.database(), QStringLiteral("Formule")), own.Formule);
    QCOMPARE(storedValue(c.database(), QStringLiteral("Adr")), own.Adr);
    QCOMPARE(storedValue(c.database(), QStringLiteral("Nom")), QStringLiteral("LOCATION SAHEL"));
}

void TestServerParams::archiveCarriesTheParameters_data()
{
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<QString>("tvaAfter");
    // With PARAMETRES.INI in the archive, the restore brings back Tva 190000 and Nom. Without it,
    // fparam keeps what it held before the restore: Tva 70000 and no Nom. Formule is TTC/100
    // either way.
    QTest::newRow("archive of the server") << true << QStringLiteral("190000");
    // An archive of the local files, or one made before the parameters moved to the server.
    QTest::newRow("archive without the parameters") << false << QStringLiteral("70000");
}

// A database made before the parameters table gets it from the structure check; the backup
// takes the parameters with the tables, the restore puts back what the archive holds.
void TestServerParams::archiveCarriesTheParameters()
{
    QFETCH(bool, withEntry);
    QFETCH(QString, tvaAfter);
    TestDatabase db;
    db.exec(QStringLiteral("DROP TABLE fparam"));
    // checkStructure has to recreate fparam here, or the INSERT below fails.
    QVERIFY(checkStructure(db.context().dataDir()).ok());
    db.exec(
        QStringLiteral("INSERT INTO fparam (cle, valeur) VALUES ('Tva', '190000'), ('Formule', 'TTC/100'), "
                       "('Nom', 'LOCATION SAHEL')"));
    db.exec(QStringLiteral("INSERT INTO FDEP (CODE, LIBELLE) VALUES ('0001', 'Vidange')"));
    const QString archive = db.context().exeDir + QStringLiteral("Kalvis.zip");
    QString error;
    QVERIFY2(BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {}, &error),
             qPrintable(error));
    // Deleting PARAMETRES.INI from the zip leaves an archive that still holds the tables but no
    // parameters.
    if (!withEntry)
        QVERIFY(removeArchiveEntry(archive, QStringLiteral("PARAMETRES.INI")));

    // These changes come after the backup so that restored values can be told apart from kept
    // ones. FDEP's single row must come back in both data rows.
    db.exec(QStringLiteral("UPDATE fparam SET valeur = '70000' WHERE cle = 'Tva'"));
    db.exec(QStringLiteral("DELETE FROM fparam WHERE cle = 'Nom'"));
    db.exec(QStringLiteral("DELETE FROM FDEP"));
    RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"),
                                    db.context().dataDir(), db.context().tempDir()};
    QVERIFY2(RestoreArchive::restore(options, {}, nullptr, &error), qPrintable(error));

    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FDEP")).toInt(), 1);
    QCOMPARE(storedValue(db.db(), QStringLiteral("Tva")), tvaAfter);
    QCOMPARE(storedValue(db.db(), QStringLiteral("Formule")), QStringLiteral("TTC/100"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM fparam WHERE cle = 'Nom'")).toInt(),
             withEntry ? 1 : 0);
}

QTEST_MAIN(TestServerParams)
#include "tst_serverparams.moc"
