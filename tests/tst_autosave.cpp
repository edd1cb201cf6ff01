/*
 * Tests the backup made when the program closes. They cover the weekday directory name, the choice
 * among ten numbered slot archives by their file ages, full runs through
 * MaintenanceCommands::automaticBackup and the TfrmAutoSave window, and the failure paths that let
 * the close go on or stop it. Clock::setFixed pins the day a backup sees, and cleanup resets it
 * after each test. XDG_DATA_HOME is pointed at a temporary directory, so any archive that gets
 * replaced lands in a trash the test can read. PromptRecorder collects every message shown as a
 * "kind: text" entry.
 */
#include "core/clock.h"
#include "maintenance/autobackup.h"
#include "maintenance/tfrmautosave.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "promptrecorder.h"
#include "store/rentdb.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Fixtures;

namespace
{

// A Sunday used as the base day. The other weekdays come from adding days to it.
const QDate Sunday(2026, 12, 13);

void touch(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("zip");
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestAutoSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Set once for the whole run, so every backup that sends a file to the trash sends it
        // under m_home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("share"))));
    }
    // A fixed clock left in place would change the day seen by the next test.
    void cleanup() { Clock::reset(); }

    void weekdayDirectory_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("sunday") << Sunday << "Dimanche";
        QTest::newRow("monday") << Sunday.addDays(1) << "Lundi";
        QTest::newRow("tuesday") << Sunday.addDays(2) << "Mardi";
        QTest::newRow("saturday") << Sunday.addDays(6) << "Samedi";
    }
    void weekdayDirectory()
    {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        // The weekday name is appended to the data directory given, with a closing slash.
        QCOMPARE(AutoBackup::directoryFor(QStringLiteral("/p/D1000/"), day),
                 QStringLiteral("/p/D1000/") + name + '/');
    }

    // Slots present (by number) with their age in minutes before now; the slot chosen.
    void slotChoice_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("ages");
        QTest::addColumn<int>("chosen");
        // The rows show the rule. While a slot is missing, the first missing one by number is
        // taken. When all ten exist, the oldest file is taken. For the twelfth backup, slot 0 is
        // one minute old and slot 1 is ninety minutes old, so slot 1 is chosen.
        QTest::newRow("first backup") << QList<int>{} << QList<int>{} << 0;
        QTest::newRow("second backup") << QList<int>{0} << QList<int>{5} << 1;
        const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("eleventh backup") << all << QList<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10} << 0;
        QTest::newRow("twelfth backup") << all << QList<int>{1, 90, 80, 70, 60, 50, 40, 30, 20, 10} << 1;
        QTest::newRow("thirteenth backup") << all << QList<int>{2, 1, 80, 70, 60, 50, 40, 30, 20, 10} << 2;
        QTest::newRow("twentieth backup") << all << QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 10} << 9;
        QTest::newRow("twenty-first backup") << all << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << 0;
        // Slot 4 is missing, and it wins over slot 1 even though slot 1 is the oldest file
        // present.
        QTest::newRow("missing slot 4")
            << QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9} << QList<int>{1, 90, 80, 70, 50, 40, 30, 20, 10} << 4;
        // When all ten times are equal, the lowest number is chosen.
        QTest::newRow("same date as slot 0") << all << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5} << 0;
    }
    void slotChoice()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, ages);
        QFETCH(int, chosen);
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        // Each file present gets a modification time that is its age in minutes before now.
        for (int i = 0; i < present.size(); ++i)
            touch(QDir(dir.path()).filePath(AutoBackup::slotFileName(present[i])),
                  now.addSecs(-60 * ages[i]));
        QCOMPARE(AutoBackup::chooseSlot(dir.path()), chosen);
    }

    // At exit (connection closed): the weekday directory is made, ten slots fill in order,
    // then the oldest is replaced (the replaced archive goes to the trash).
    void backupsAtExit()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 4);
        const QMap<QString, QStringList> tables = dumpRows(db.db());
        // The backup at exit runs with the database connection already closed, as it is at the end
        // of the program.
        RentDb::close();
        Clock::setFixed(QDateTime(Sunday, QTime(18, 30)));
        // automaticBackup gives a callable. A true result means the close may go on, and a false
        // result means the close is abandoned.
        const auto backup = MaintenanceCommands::automaticBackup();
        QVERIFY(backup);

        const QString dir = db.context().dataDir() + QStringLiteral("Dimanche/");
        QVERIFY(backup(nullptr));
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(QFile::exists(dir + QStringLiteral("Kalvis_0.zip")));
        QTemporaryDir out;
        // The archive is unpacked with the external unzip tool. Its rows must equal the rows read
        // before the connection was closed.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"),
                                   {QStringLiteral("-q"), dir + QStringLiteral("Kalvis_0.zip"),
                                    QStringLiteral("-d"), out.path()}),
                 0);
        QCOMPARE(dumpRowsOfFiles(out.path()), tables);

        // Nine more runs from n = 2 to 10 make ten archives in all, filling slots 0 to 9 in order.
        for (int n = 2; n <= 10; ++n)
            QVERIFY(backup(nullptr));
        QStringList expected;
        for (int slot = 0; slot < 10; ++slot)
            expected << AutoBackup::slotFileName(slot);
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), expected);

        const QByteArray firstSlot0 = readFile(dir + QStringLiteral("Kalvis_0.zip"));
        const QByteArray firstSlot1 = readFile(dir + QStringLiteral("Kalvis_1.zip"));
        // The 20 ms wait gives the eleventh archive a modification time strictly later than slot
        // 9's, which the comparison just below relies on.
        QTest::qWait(20);
        QVERIFY(backup(nullptr)); // eleventh: slot 0 replaced
        QVERIFY(QFileInfo(dir + QStringLiteral("Kalvis_0.zip")).lastModified() >
                QFileInfo(dir + QStringLiteral("Kalvis_9.zip")).lastModified());
        // The replaced archive arrives in the redirected trash with its bytes unchanged, and slot
        // 1 is not touched.
        QCOMPARE(readFile(m_home.filePath(QStringLiteral("share/Trash/files/Kalvis_0.zip"))), firstSlot0);
        QCOMPARE(readFile(dir + QStringLiteral("Kalvis_1.zip")), firstSlot1);
        QTest::qWait(20);
        QVERIFY(backup(nullptr)); // twelfth: slot 1
        QCOMPARE(readFile(m_home.filePath(QStringLiteral("share/Trash/files/Kalvis_1.zip"))), firstSlot1);
        // After a replacement there are still exactly ten slot files.
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(prompts.entries().isEmpty());
    }

    // A damaged table at exit: the backup keeps the sound tables, warns, and lets the program close.
    void damagedTableLetsTheProgramClose()
    {
        LOCAL_FILES_ONLY("a damaged table file");
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 4);
        RentDb::close();
        // damageTableFile returns the name of the file it damaged. The "empty" kind hits
        // DRIVER.db, as the expected warning shows.
        QVERIFY(!damageTableFile(db.context().dataDir(), QStringLiteral("empty")).isEmpty());
        Clock::setFixed(QDateTime(Sunday, QTime(18, 30)));
        // A damaged table does not stop the close: the backup still returns true, after one
        // warning.
        QVERIFY(MaintenanceCommands::automaticBackup()(nullptr));
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY2(prompts.entries().first().startsWith(
                     QStringLiteral("warning: La table DRIVER.db est endommagée")),
                 qPrintable(prompts.entries().first()));
        const QStringList entries =
            zipEntries(db.context().dataDir() + QStringLiteral("Dimanche/Kalvis_0.zip"));
        // The archive holds every table except the damaged one.
        QCOMPARE(entries.size(), Schema::tables().size() - 1);
        QVERIFY(!entries.contains(QStringLiteral("DRIVER.db")));
    }

    // A weekday directory that cannot be made: the message, and the close is abandoned.
    void directoryCannotBeMade()
    {
        TestDatabase db;
        PromptRecorder prompts;
        RentDb::close();
        Clock::setFixed(QDateTime(Sunday.addDays(2), QTime(9, 0)));
        // A plain file named after the weekday sits where the directory should go, so the
        // directory cannot be created.
        touch(db.context().dataDir() + QStringLiteral("Mardi"), QDateTime::currentDateTime());
        QVERIFY(!MaintenanceCommands::automaticBackup()(nullptr));
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral("error: Impossible de créer le répertoire : ") +
                             db.context().dataDir() + QStringLiteral("Mardi/\n")});
    }

    // An archive error also abandons the close, and the earlier archive of the slot stays.
    void archiveErrorKeepsSlot()
    {
        TestDatabase db;
        PromptRecorder prompts;
        RentDb::close();
        Clock::setFixed(QDateTime(Sunday, QTime(9, 0)));
        // The first run finds the weekday directory empty, so it writes slot 0.
        TfrmAutoSave window;
        window.show();
        QVERIFY(window.run());
        const QString slot0 = db.context().dataDir() + QStringLiteral("Dimanche/Kalvis_0.zip");
        QCOMPARE(window.lastArchive(), slot0);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lPbar"))->text(),
                 QStringLiteral("Sauvegarde en cours ..."));
        // 10001 is the end of the progress rule: 1 plus 10000 at the point where all the work is
        // done.
        QCOMPARE(window.pBar()->maximum(), 10001);
        // Fill the other slots so that slot 0 is next, then make the directory unwritable.
        const QString dir = db.context().dataDir() + QStringLiteral("Dimanche");
        // Slots 1 to 9 get modification times a day in the future, so slot 0 is the oldest and
        // becomes the target of the next run.
        for (int slot = 1; slot < 10; ++slot)
            touch(dir + QLatin1Char('/') + AutoBackup::slotFileName(slot),
                  QDateTime::currentDateTime().addDays(1));
        const QByteArray before = readFile(slot0);
        // Making a directory immutable needs privileges the test may not have. Without them the
        // case is skipped.
        if (!setImmutable(dir, true))
            QSKIP("cannot make a directory immutable here");
        const bool ok = window.run();
        // The flag is cleared before any check. A failing QVERIFY returns at once and would
        // otherwise leave a directory the temporary directory cannot remove.
        setImmutable(dir, false);
        QVERIFY(!ok);
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY2(prompts.entries().first().startsWith(QStringLiteral("error: La sauvegarde a échoué : ")),
                 qPrintable(prompts.entries().first()));
        // The failed run leaves slot 0 with its earlier bytes.
        QCOMPARE(readFile(slot0), before);
    }

    // While the backup at exit runs, the main window takes no command (a click does not reach it)
    // and the backup window cannot be closed; once it is over the main window answers again.
    void mainWindowBlockedDuringBackup()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 4);
        RentDb::close();
        Clock::setFixed(QDateTime(Sunday, QTime(18, 30)));
        QWidget main;
        main.resize(300, 200);
        int commands = 0;
        auto *command = new QPushButton(QStringLiteral("Clients"), &main);
        command->setGeometry(10, 10, 120, 30);
        connect(command, &QPushButton::clicked, &main, [&] { ++commands; });
        const auto clickCommand = [&] {
            // The click is sent to the window handle, so it goes through the same delivery path as
            // a real click, where a modal window can block it.
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, command->geometry().center());
        };
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        TfrmAutoSave window(&main);
        bool probed = false;
        bool closed = false;
        QWidget *modal = nullptr;
        // The probe runs once, at the first progress change after the bar's maximum is set to the
        // rule's end. At that point the backup is under way.
        connect(window.pBar(), &QProgressBar::valueChanged, &window, [&] {
            if (probed || window.pBar()->maximum() != ProgressRule::Maximum)
                return;
            probed = true;
            clickCommand();
            // close() returns false when the window refuses to close.
            closed = window.close();
            modal = QApplication::activeModalWidget();
        });
        window.show();
        QVERIFY(window.run());
        QVERIFY(probed);
        QCOMPARE(commands, 0);
        QVERIFY(!closed);
        QCOMPARE(modal, &window);
        QVERIFY(window.isVisible());
        QVERIFY(prompts.entries().isEmpty());

        // Once run() has returned, the window closes, and the main window takes clicks again.
        QVERIFY(window.close());
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        clickCommand();
        QCOMPARE(commands, 1);
    }
};

QTEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
