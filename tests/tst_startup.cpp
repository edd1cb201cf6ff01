/*
 * Drives the main window through start and exit, each test on a program folder of its own:
 * FormCreate returns Ready or Quit, and FormClose returns whether the program may close after its
 * backup question. PromptRecorder records every message as "kind: text" and queues the answers and
 * typed inputs the prompts take, so a test queues No before FormClose to skip the backup. The
 * tests cover a first start creating folders and table files and a second start leaving them
 * untouched, the clearing of work files a killed backup or restore left, failures such as an
 * unmakeable data folder, a full disk or broken table files, the welcome picture, the agency
 * server with its password prompt, and the names of menus and buttons. init fixes the clock so the
 * dates shown and the day's backup folder come out the same on every run.
 */
#include "app/installationsettings.h"
#include "app/password.h"
#include "app/startup.h"
#include "app/tfrmmain.h"
#include "core/clock.h"
#include "core/companyparams.h"
#include "core/sharedvalues.h"
#include "maintenance/autobackup.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "maintenance/tfrmsaverestore.h"
#include "promptrecorder.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "store/serverconnection.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <filesystem>

namespace
{

// Recorded entries of a first start: the database created, then the missing parameters error.
const QString Created = QStringLiteral("information: Création de la base de données terminée !");
const QString NoParams = QStringLiteral("error: Vous devez saisir vos paramétres !");

// Maps each schema table's file name to its last modification time; two maps taken around a start
// are equal only if that start rewrote none of the files.
QHash<QString, QDateTime> tableTimes(const QString &dataDir)
{
    QHash<QString, QDateTime> times;
    for (const auto &t : Schema::tables())
        times.insert(t.fileName, QFileInfo(dataDir + t.fileName).lastModified());
    return times;
}

// A fresh database of the test server owned by role, which the server lets in only with its
// password "juste" (the test cluster trusts everyone else).
ServerSettings passwordOnlyServer(const QString &role)
{
    // The server's access rules file sits in the data folder below the host directory the
    // environment gives; the rule asks this role for a password on the local socket.
    const QString hbaFile = qEnvironmentVariable("KALVIS_TEST_PGHOST") + QStringLiteral("/data/pg_hba.conf");
    const QByteArray rule = QStringLiteral("local all %1 scram-sha-256\n").arg(role).toUtf8();
    QFile hba(hbaFile);
    if (!hba.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(hbaFile));
    const QByteArray rules = hba.readAll();
    hba.close();
    const QString database = TestServer::createDatabase();
    ServerConnection admin(TestServer::settings(database), QString());
    QSqlQuery q(admin.database());
    // The server reads its access rules top down and uses the first that matches, so the rule goes
    // first, ahead of the rules that let everyone in. It is written, the role created and the
    // configuration reloaded only when the file does not already start with it.
    if (!rules.startsWith(rule)) {
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(rule + rules) < 0)
            qFatal("cannot write %s", qPrintable(hbaFile));
        hba.close();
        q.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'juste'").arg(role));
        if (!q.exec(QStringLiteral("SELECT pg_reload_conf()")))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    // Each call makes a new database and gives it to role, so the program logs in as its owner.
    if (!q.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, role)))
        qFatal("%s", qPrintable(q.lastError().text()));
    ServerSettings settings = TestServer::settings(database);
    settings.user = role;
    // The reload is the postmaster's: wait until the rule holds.
    for (int wait = 0; wait < 50; ++wait) {
        ServerConnection trial(settings, QString());
        if (!trial.isOpen())
            break;
        QTest::qWait(100);
    }
    return settings;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // A fixed clock makes the status line's date and year and the day's backup folder the same on
    // every run; cleanup gives the real clock back.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    void firstAndSecondStart()
    {
        // First start on an empty program folder and exit, then a second start on the files it
        // left.
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        {
            PromptRecorder prompts;
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            // Creation first, then the missing parameters, and nothing else.
            QCOMPARE(prompts.entries(), (QStringList{Created, NoParams}));
            QVERIFY(QFileInfo(ctx.pictureDir()).isDir());
            QVERIFY(QFileInfo(ctx.tempDir()).isDir());
            for (const auto &t : Schema::tables())
                QVERIFY2(QFile::exists(ctx.dataDir() + t.fileName), qPrintable(t.fileName));
            QCOMPARE(main.windowTitle(),
                     QStringLiteral("Location de voiture - Kalvis ") + Shared::versionText());
            QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("12/12/2026"));
            QCOMPARE(main.statusPanel(1)->text(), QStringLiteral("2026"));
            QCOMPARE(main.statusPanel(2)->text(), QStringLiteral("Kalvis ") + Shared::versionText());
            QVERIFY(RentDb::isOpen());
            QSqlQuery q(RentDb::database());
            // A join of rentals and clients checks both tables are reachable through the one
            // connection.
            QVERIFY(
                q.exec(QStringLiteral("SELECT count(*) FROM FCTR A LEFT JOIN FCLD B ON A.CLIENT = B.CODE")));

            // No to the backup question at exit, so closing makes no backup; after it the database
            // is closed and the temp folder holds no file, hidden ones included.
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
            QVERIFY(!RentDb::isOpen());
            QCOMPARE(QDir(ctx.tempDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        const auto before = tableTimes(ctx.dataDir());
        QTest::qWait(1100); // modification times have one-second steps on some file systems
        {
            PromptRecorder prompts;
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            // The second start finds the database: no creation message, only the missing
            // parameters.
            QCOMPARE(prompts.entries(), QStringList{NoParams});
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
        }
        // Equal times: the second start opened the table files without rewriting any.
        QCOMPARE(tableTimes(ctx.dataDir()), before);
    }

    // The message alone left the clerk without a clue where to enter the parameters: the
    // screen follows it, once, and only when they are missing.
    void missingParametersOpenTheirScreen()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        QStringList opened;
        // Queues a zero-delay timer that fires once the modal screen runs its own event loop,
        // records that screen's class name and closes it; if nothing modal is open then, it
        // records nothing.
        const auto closeWhatOpens = [&opened] {
            QTimer::singleShot(0, [&opened] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    opened << modal->metaObject()->className();
                    modal->close();
                }
            });
        };
        // Two starts on the same folder; opened is shared by both, so it must still hold one name
        // after the second.
        for (int start = 0; start < 2; ++start) {
            PromptRecorder prompts;
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            // The missing parameters message appears at the first start only.
            QCOMPARE(prompts.entries().contains(NoParams), start == 0);
            main.show();
            closeWhatOpens();
            // Asked twice in the same start, the screen opens the first time only.
            main.openMissingParameters();
            closeWhatOpens();
            main.openMissingParameters();
            QCOMPARE(opened, QStringList{"TfrmOption"});
            // Opening the screen wrote the default record: the second start is quiet.
            QVERIFY(QFile::exists(ctx.paramsFilePath()));
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
            // Lets a timer still queued for a screen that never opened fire here, not during the
            // next start.
            QCoreApplication::processEvents();
        }
    }

    // Work files of a killed backup or restore are cleared at start-up; the engine's files
    // and a complete ".part" archive are not.
    void leftoverWorkFilesCleared()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        // Makes the folder of path and writes one byte into the file.
        const auto put = [](const QString &path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        };
        // Work files: the snapshot and restore folders under temp, archive parts with a random
        // suffix in the data folder and in a day folder below it, and a ".tmp" file.
        const QStringList ours{ctx.tempDir() + QStringLiteral("snapshot/FCTR.DB"),
                               ctx.tempDir() + QStringLiteral("restore/FCLD.DB"),
                               ctx.dataDir() + QStringLiteral("Kalvis.zip.part.Xy12Ab"),
                               ctx.dataDir() + QStringLiteral("Mardi/Kalvis_3.zip.part.Zz99Qq"),
                               ctx.tempDir() + QStringLiteral("stale.tmp")};
        // Kept: a ".part" archive without suffix, and a database with its journal.
        const QStringList kept{ctx.dataDir() + QStringLiteral("Kalvis.zip.part"),
                               ctx.tempDir() + QStringLiteral("other.db-journal"),
                               ctx.tempDir() + QStringLiteral("other.db")};
        for (const QString &path : ours + kept)
            put(path);
        Startup::removeWorkFiles(ctx);
        for (const QString &path : ours)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        // The snapshot and restore folders themselves go too, not only their files.
        QVERIFY(!QFileInfo::exists(ctx.tempDir() + QStringLiteral("snapshot")));
        QVERIFY(!QFileInfo::exists(ctx.tempDir() + QStringLiteral("restore")));
        for (const QString &path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));

        // Start-up itself clears them.
        for (const QString &path : ours)
            put(path);
        {
            PromptRecorder prompts;
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
        }
        for (const QString &path : ours)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
    }

    // A backup killed in a folder the user chose leaves the archive library's temporary file or
    // the trash's staging folder there; the next start and the exit clear them, and nothing
    // else of that folder.
    void killedBackupLeftoversInAChosenFolder()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        // A folder the user picks for backups, with a space and an accented letter in its path.
        const QString chosen = dir.path() + QStringLiteral("/clé USB/");
        QVERIFY(QDir().mkpath(chosen));
        PromptRecorder prompts;
        {
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            TfrmSaveRestore screen;
            // A real backup into the chosen folder comes first; the leftovers below lie in this
            // folder the program has backed up to.
            MaintenanceCommands::setSaveMode(&screen);
            screen.setDirectory(chosen);
            screen.btnSaveClick();
            QVERIFY(QFile::exists(chosen + QStringLiteral("Kalvis.zip")));
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
        }
        // Written an hour ago, as a kill's leftovers are by the next start; the folder of the
        // trash's staging too.
        const auto put = [](const QString &path) {
            // Writing the file also changes its folder's time, so both times are set back after
            // the write, the folder's last.
            QDir().mkpath(QFileInfo(path).absolutePath());
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(2048, 'z'));
            }
            // An hour back, the file and its folder look older than any backup still running.
            const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(path.toStdString(), anHourAgo);
            std::filesystem::last_write_time(QFileInfo(path).absolutePath().toStdString(), anHourAgo);
        };
        // Leftovers: the archive's part with a random suffix, and the trash's staging folder named
        // after the archive.
        const QStringList leftovers{chosen + QStringLiteral("Kalvis.zip.part.a1B2c3"),
                                    chosen + QStringLiteral(".Kalvis.zip.corbeille/Kalvis.zip")};
        // The user's own files: the archive, a ".part" without suffix, the part of another archive
        // and a part one folder down; none may be touched.
        const QStringList users{chosen + QStringLiteral("Kalvis.zip"),
                                chosen + QStringLiteral("Kalvis.zip.part"),
                                chosen + QStringLiteral("photos.zip.part.a1B2c3"),
                                chosen + QStringLiteral("notes/Kalvis.zip.part.x")};
        for (const QString &path : leftovers + users)
            put(path);
        // Another counter's backup still writing to the same shared folder.
        const QString beingWritten = chosen + QStringLiteral("Kalvis.zip.part.Live01");
        {
            // Written just now, so its time is recent; it must survive both the start and the
            // exit.
            QFile file(beingWritten);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2048, 'w'));
        }
        {
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            for (const QString &path : leftovers)
                QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
            // The staging folder goes, not only the file in it.
            QVERIFY(!QFileInfo::exists(chosen + QStringLiteral(".Kalvis.zip.corbeille")));
            // Leftovers written again while the program runs, to check that the exit clears them
            // too.
            for (const QString &path : leftovers)
                put(path);
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
            for (const QString &path : leftovers)
                QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        }
        for (const QString &path : users)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(QFile::exists(beingWritten));
    }

    // A kill during a commit over several tables leaves the scratch database's super-journal;
    // only one that names a journal still there can settle anything.
    void superJournalsKeptOnlyWhileNeeded_data()
    {
        QTest::addColumn<QStringList>("named"); // "there" or "gone", in the order written
        QTest::addColumn<bool>("kept");
        QTest::newRow("empty, cut short") << QStringList{} << false;
        QTest::newRow("its journal still there") << QStringList{"there"} << true;
        QTest::newRow("its journals gone") << QStringList{"gone", "gone"} << false;
        QTest::newRow("one of its journals left") << QStringList{"gone", "there"} << true;
    }
    void superJournalsKeptOnlyWhileNeeded()
    {
        QFETCH(QStringList, named);
        QFETCH(bool, kept);
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        QVERIFY(QDir().mkpath(ctx.tempDir()) && QDir().mkpath(ctx.dataDir()));
        const QString hotJournal = ctx.dataDir() + QStringLiteral("FCTR.DB-journal");
        const QString settled = ctx.dataDir() + QStringLiteral("FCLD.DB-journal");
        QFile journal(hotJournal);
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, 'j'));
        journal.close();
        QByteArray content;
        for (const QString &which : named)
            content += QFile::encodeName(which == QLatin1String("there") ? hotJournal : settled) + '\0';
        // The scratch database in temp and its super-journal beside it: both stay or both go.
        const QString main = ctx.tempDir() + RentDb::mainFileName();
        const QString superJournal = main + QStringLiteral("-mj1A2B3C4D");
        for (const auto &[path, bytes] :
             {std::pair{main, QByteArray(1024, 'm')}, std::pair{superJournal, content}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        Startup::removeWorkFiles(ctx);
        QCOMPARE(QFile::exists(superJournal), kept);
        QCOMPARE(QFile::exists(main), kept);
        // The hot journal in the data folder is left whatever happens to the super-journal.
        QVERIFY(QFile::exists(hotJournal));
    }

    void cancelAtExitKeepsTheProgramUsable()
    {
        TestProgramDir dir;
        PromptRecorder prompts;
        TfrmMain main(dir.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        // Cancel at the backup question: FormClose refuses, and the database stays open and
        // writable.
        prompts.answer(Prompt::Answer::Cancel);
        QVERIFY(!main.FormClose());
        QVERIFY(RentDb::isOpen());
        QSqlQuery q(RentDb::database());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')")));
        // finish releases the query before the next FormClose closes the database.
        q.finish();
        // Yes makes the day's automatic backup, then lets the program close.
        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        QVERIFY(main.FormClose());
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral("confirmWithCancel: Voulez-vous faire une sauvegarde ?")});
        // The day folder comes from the data folder and the fixed day; slot 0 holds the backup
        // made at exit.
        const QString dayDir = AutoBackup::directoryFor(dir.context().dataDir(), Clock::today());
        QVERIFY2(QFile::exists(dayDir + AutoBackup::slotFileName(0)), qPrintable(dayDir));
    }

    void aDataDirectoryThatCannotBeMade()
    {
        TestProgramDir dir;
        // A file named D1000 in the program folder, in the place where the data folder would be
        // created.
        QFile blocker(dir.context().exeDir + QStringLiteral("D1000"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the directory should be
        blocker.close();
        PromptRecorder prompts;
        TfrmMain main(dir.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Quit); // never a window without its password
        // The one error names the data folder and ends with a newline.
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral("error: Impossible de créer le répertoire : ") +
                             dir.context().dataDir() + QLatin1Char('\n')});
    }

    // A first start on a full disk stops with its message and leaves no empty table file
    // behind; once there is room, the next start creates the database and opens on it.
    void fullDiskAtTheFirstStart()
    {
        LOCAL_FILES_ONLY("the table files' creation");
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        // A 48 KiB tmpfs mounted over the test folder runs out of room during the first start; the
        // test is skipped where mounting is not allowed.
        Fixtures::TinyMount disk(dir.path(), "size=48k");
        if (!disk.mounted())
            QSKIP("cannot mount a tmpfs here");
        PromptRecorder prompts;
        {
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Quit);
            // One entry only: the creation error, with the system's "disk is full" text in it.
            QCOMPARE(prompts.entries().size(), 1);
            const QString shown = prompts.entries().constFirst();
            QVERIFY2(
                shown.startsWith(QStringLiteral("error: La base de données n'a pas pu être créée dans ") +
                                 ctx.dataDir()),
                qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("disk is full")), qPrintable(shown));
            QVERIFY(!RentDb::isOpen());
        }
        // The data folder is gone altogether, so no empty table file is left for the next start to
        // take as a database.
        QVERIFY(!QFileInfo::exists(ctx.dataDir()));
        // Grown to 8 MiB, the same folder now holds the database, and the next start runs like a
        // first one.
        QVERIFY(disk.remount(0, "size=8m"));
        prompts.clear();
        TfrmMain main(ctx);
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        QCOMPARE(prompts.entries(), (QStringList{Created, NoParams}));
        QSqlQuery q(RentDb::database());
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM FCTR")), qPrintable(q.lastError().text()));
        // The query is finished before FormClose closes the database.
        q.finish();
        prompts.answer(Prompt::Answer::No);
        QVERIFY(main.FormClose());
    }

    // Table files that hold no table (left by an earlier start cut short) are created as on a
    // first start, never opened as they are; a file holding rows is left as it is.
    void tableFilesLeftEmptyAreCreated_data()
    {
        // Which leftovers to prepare: zero-byte files, databases holding no table, or one table
        // file emptied beside others that hold rows.
        QTest::addColumn<QString>("left");
        QTest::newRow("every file empty") << "zero bytes";
        QTest::newRow("databases without a table") << "no table";
        QTest::newRow("one empty beside tables with rows") << "one empty";
    }
    void tableFilesLeftEmptyAreCreated()
    {
        LOCAL_FILES_ONLY("the table files themselves");
        QFETCH(QString, left);
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        PromptRecorder prompts;
        // A full start writes a client row, then FCTR.DB is cut to zero bytes while FCLD.DB keeps
        // its row.
        if (left == QLatin1String("one empty")) {
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            QSqlQuery q(RentDb::database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'GARDE')")));
            q.finish();
            prompts.answer(Prompt::Answer::No);
            QVERIFY(main.FormClose());
            QFile fctr(ctx.dataDir() + QStringLiteral("FCTR.DB"));
            QVERIFY(fctr.resize(0));
        } else {
            QVERIFY(QDir().mkpath(ctx.dataDir()));
            for (const Schema::Table &table : Schema::tables()) {
                const QString path = ctx.dataDir() + table.fileName;
                if (left == QLatin1String("zero bytes")) {
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                } else {
                    ScopedConnection file(path);
                    QSqlQuery q(file.database());
                    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=3")));
                }
            }
        }
        prompts.clear();
        TfrmMain main(ctx);
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        // The creation message shows in every case; all entries, joined, are printed when it is
        // missing.
        QVERIFY2(prompts.entries().contains(Created), qPrintable(prompts.entries().join(QLatin1Char('|'))));
        // Every schema table can be queried after the start.
        for (const Schema::Table &table : Schema::tables()) {
            QSqlQuery q(RentDb::database());
            QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table.name)),
                     qPrintable(table.name + QStringLiteral(" : ") + q.lastError().text()));
        }
        // The row written before FCTR.DB was emptied is still there: FCLD.DB was not created
        // again.
        if (left == QLatin1String("one empty")) {
            QSqlQuery kept(RentDb::database());
            QVERIFY(kept.exec(QStringLiteral("SELECT NOM FROM FCLD")) && kept.next());
            QCOMPARE(kept.value(0).toString(), QStringLiteral("GARDE"));
        }
        prompts.answer(Prompt::Answer::No);
        QVERIFY(main.FormClose());
    }

    void aBrokenTableFileIsReportedAndTheRestWorks()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        {
            // A first start and exit only to create the table files; their results are not
            // checked.
            PromptRecorder prompts;
            TfrmMain main(ctx);
            main.FormCreate();
            prompts.answer(Prompt::Answer::No);
            main.FormClose();
        }
        // FCARS.DB becomes 4096 bytes of 'x', not a database; FREF.DB loses its write permission.
        QFile broken(ctx.dataDir() + QStringLiteral("FCARS.DB"));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        QFile readOnly(ctx.dataDir() + QStringLiteral("FREF.DB"));
        QVERIFY(readOnly.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));

        PromptRecorder prompts;
        TfrmMain main(ctx);
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        // Two entries, the first an error naming FCARS.DB; the second is not checked here.
        QCOMPARE(prompts.entries().size(), 2);
        QVERIFY(prompts.entries().at(0).startsWith(
            QStringLiteral("error: Certaines tables ne peuvent pas être ouvertes")));
        QVERIFY(prompts.entries().at(0).contains(QStringLiteral("FCARS.DB")));
        // FREF.DB has its owner write permission back after the start.
        QVERIFY(QFileInfo(ctx.dataDir() + QStringLiteral("FREF.DB")).permissions() & QFileDevice::WriteOwner);
        QSqlQuery q(RentDb::database());
        // The other tables still work while FCARS cannot be read.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'A')")));
        QVERIFY(!q.exec(QStringLiteral("SELECT * FROM FCARS")));
    }

    void welcomePicture()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        QDir().mkpath(ctx.pictureDir());
        // The pictures are made in a folder outside the program: a 20 by 10 blue bitmap and a text
        // file with a picture's extension.
        QTemporaryDir elsewhere;
        const QString good = elsewhere.filePath(QStringLiteral("agence.bmp"));
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(good, "BMP"));
        const QString bad = elsewhere.filePath(QStringLiteral("faux.bmp"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("not a picture");
        badFile.close();

        PromptRecorder prompts;
        TfrmMain main(ctx);
        main.FormCreate();
        prompts.clear();
        // Reads the same settings file as the program, so each change the window makes shows here.
        InstallationSettings settings(ctx.settingsFile());

        QVERIFY(main.changeWelcomePicture(good));
        QVERIFY(QFile::exists(ctx.pictureDir() + QStringLiteral("agence.bmp"))); // copied beside the program
        // Stored as the bare file name, without a folder.
        QCOMPARE(settings.welcomePicture(), QStringLiteral("agence.bmp"));
        QVERIFY(prompts.entries().isEmpty());

        // The bad file is refused, the stored name emptied and a warning shown, while the label
        // keeps the 20 by 10 picture.
        QVERIFY(!main.changeWelcomePicture(bad));
        QCOMPARE(settings.welcomePicture(), QString());
        QCOMPARE(prompts.entries(), QStringList{QStringLiteral("warning: Format d'image incorrect !")});
        QCOMPARE(main.findChild<QLabel *>("Image1")->pixmap().size(),
                 QSize(20, 10)); // previous picture stays

        prompts.clear();
        main.mnRestaurePicClick();
        QCOMPARE(prompts.entries(),
                 QStringList{
                     QStringLiteral("information: L'image sera active au prochain démarrage du programme")});

        // A stored name whose file is not a picture: warning at start, built-in picture kept.
        QFile::copy(bad, ctx.pictureDir() + QStringLiteral("faux.bmp"));
        // A bad picture under a stored name, then a second start.
        settings.setWelcomePicture(QStringLiteral("faux.bmp"));
        prompts.answer(Prompt::Answer::No);
        main.FormClose();
        prompts.clear();
        TfrmMain second(ctx);
        second.FormCreate();
        QVERIFY(prompts.entries().contains(QStringLiteral("warning: Format d'image incorrect !")));
        QCOMPARE(settings.welcomePicture(), QStringLiteral("faux.bmp")); // start-up never empties it
    }

    // A counter on the agency server keeps no tables of its own: an empty folder gets none of
    // the table files, and nothing at the start speaks of a local database.
    void serverStartCreatesNothingLocally()
    {
        // Skipped when no test server is configured.
        if (!TestServer::enabled())
            QSKIP("agency server source only");
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        const QString database = TestServer::createDatabase();
        // The guard closes the connection and drops the database however the test ends.
        const auto dropIt = qScopeGuard([&] {
            RentDb::close();
            TestServer::dropDatabase(database);
        });
        // The settings file names the server as data source, so the start connects there instead
        // of to local files.
        QVERIFY(DataSource::write(ctx.settingsFile(), TestServer::settings(database)));
        {
            PromptRecorder prompts;
            TfrmMain main(ctx);
            QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
            QCOMPARE(prompts.entries(), QStringList{NoParams});
            // The data folder holds no file, hidden ones included.
            QCOMPARE(QDir(ctx.dataDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QVERIFY(RentDb::isOpen());
            QSqlQuery q(RentDb::database());
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM FCTR")));
            prompts.answer(Prompt::Answer::No);
            main.FormClose();
        }
    }

    // A mistyped server password is asked again, as the program's own is; the prompt names
    // the server and the user, and the status line the source.
    void serverPasswordTries_data()
    {
        // Typed answers to the password prompts, in order; the empty list is the row where the
        // first prompt is cancelled.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("started");
        QTest::newRow("right at once") << QStringList{"juste"} << true;
        QTest::newRow("right at the third") << QStringList{"faux", "autre", "juste"} << true;
        QTest::newRow("three wrong") << QStringList{"faux", "autre", "encore"} << false;
        QTest::newRow("cancelled") << QStringList{} << false;
    }
    void serverPasswordTries()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, started);
        if (!TestServer::enabled())
            QSKIP("agency server source only");
        const QString role = QStringLiteral("kalvis_test_mdp");
        // A database that lets role in only with the password "juste".
        ServerSettings settings = passwordOnlyServer(role);
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        const auto dropIt = qScopeGuard([&] {
            RentDb::close();
            // Clears the password DataSource keeps, so later tests do not log in with it.
            DataSource::setPassword(QString());
            TestServer::dropDatabase(settings.database);
        });
        QVERIFY(DataSource::write(ctx.settingsFile(), settings));

        PromptRecorder prompts;
        // Each typed password is queued for the input prompts in order.
        for (const QString &password : typed)
            prompts.answerInput(password);
        TfrmMain main(ctx);
        QCOMPARE(main.FormCreate(), started ? TfrmMain::StartResult::Ready : TfrmMain::StartResult::Quit);
        const QString asked = QStringLiteral("input: Serveur de l'agence / Mot de passe de %1 sur %2 :")
                                  .arg(role, settings.host);
        const QString refused =
            QStringLiteral("Le serveur refuse l'utilisateur %1 : mot de passe incorrect ou absent.")
                .arg(role);
        // One prompt, then for each further try a warning with the refusal and the prompt again:
        // "right at the third" gives prompt, warning, prompt, warning, prompt, then the missing
        // parameters. Three wrong ends in the refusal as an error, and a cancel leaves the first
        // prompt alone.
        QStringList expected{asked};
        for (int i = 1; i < typed.size(); ++i)
            expected << QStringLiteral("warning: ") + refused << asked;
        if (started)
            expected << NoParams;
        else if (!typed.isEmpty())
            expected << QStringLiteral("error: ") + refused;
        QCOMPARE(prompts.entries(), expected);
        // The status line names the server host and the database.
        if (started)
            QCOMPARE(main.statusPanel(3)->text(),
                     QStringLiteral("Serveur %1, base %2").arg(settings.host, settings.database));
    }

    void localFilesNamedOnTheStatusLine()
    {
        TestProgramDir dir;
        PromptRecorder prompts;
        TfrmMain main(dir.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        // With local files the fourth status panel says so.
        QCOMPARE(main.statusPanel(3)->text(), QStringLiteral("Fichiers locaux"));
    }

    void menuAndToolBar()
    {
        TestProgramDir dir;
        // The window is only constructed, never started: menus and tool buttons already exist
        // then.
        TfrmMain main(dir.context());
        const QStringList captions = {"&Clients",
                                      "Véhicules",
                                      "Dépenses",
                                      "Wilayas",
                                      "Changer l'image d'accueil",
                                      "Restaurer l'image d'accueil",
                                      "&Quitter",
                                      "Réservations",
                                      "Listing des réservations",
                                      "Contrats",
                                      "Consultation des réservations",
                                      "Planning",
                                      "&Paramètres",
                                      "S&auvegarder",
                                      "Restaurer",
                                      "Réindexation",
                                      "Contrôle de la base de données",
                                      "Changer le mot de passe",
                                      "A propos ..."};
        const QStringList names = {"mnClient",       "mnCars",        "mnDepense",     "Wilayas1",
                                   "mnChangePic",    "mnRestaurePic", "Quitter1",      "mnReserve",
                                   "mnListReserve",  "mnContrat",     "mnViewReserve", "mnPlanning",
                                   "mnParam",        "mnSave",        "mnRestore",     "mnReindex",
                                   "mnReindexation", "mnChangePW",    "Apropos1"};
        // Names and captions are paired by position: the action with each object name must carry
        // the caption at the same index.
        for (int i = 0; i < names.size(); ++i) {
            auto *action = main.findChild<QAction *>(names.at(i));
            QVERIFY2(action, qPrintable(names.at(i)));
            QCOMPARE(action->text(), captions.at(i));
        }
        // Quit answers Alt+F4.
        QCOMPARE(main.findChild<QAction *>("Quitter1")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        // Every menu of the bar opens with its own Alt letter.
        QStringList menuTitles;
        QSet<QChar> altLetters;
        for (QAction *menu : main.menuBar()->actions()) {
            menuTitles << menu->text();
            // The first '&' marks the menu's Alt letter; a '&' in last place has no letter after
            // it, and the check fails.
            const int amp = menu->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < menu->text().size(), qPrintable(menu->text()));
            altLetters.insert(menu->text().at(amp + 1).toLower());
        }
        QCOMPARE(menuTitles, (QStringList{"&Fichier", "&Location", "&Options", "&A propos"}));
        // As many distinct letters as menus, lower-cased first, so no two menus share one.
        QCOMPARE(altLetters.size(), menuTitles.size());
        const QStringList buttons = {"btnSelectDossier", "btnClient", "btnFact",    "btnEmb_CL",
                                     "btnV_Comptoir",    "btnPlan",   "btnArticle", "btnFermer"};
        const QStringList hints = {"Afficher le planning",          "Listing des clients",
                                   "Saisie des véhicules",          "Listing des réservations",
                                   "Listing des contrats",          "Planning des réservations",
                                   "Consultation des réservations", "Quitter l'application"};
        // Buttons and tool tips are paired by position, as the actions above.
        for (int i = 0; i < buttons.size(); ++i) {
            auto *button = main.findChild<QToolButton *>(buttons.at(i));
            QVERIFY2(button, qPrintable(buttons.at(i)));
            QCOMPARE(button->toolTip(), hints.at(i));
        }
        // A button shares its command's state.
        QCOMPARE(main.findChild<QToolButton *>("btnClient")->isEnabled(),
                 main.findChild<QAction *>("mnClient")->isEnabled());
        QCOMPARE(main.findChild<QToolButton *>("btnPlan")->isEnabled(),
                 main.findChild<QAction *>("mnPlanning")->isEnabled());
        // The parameters command is enabled on a window that has not started.
        QVERIFY(main.findChild<QAction *>("mnParam")->isEnabled());
    }
};

// QTEST_MAIN with a full application object, as these tests build windows.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
