/*
 * Runs restores of backup archives into the data directory three ways: through the maintenance
 * screen, through RestoreArchive directly, and in a child process that is killed while it works.
 * Most tests build a TestDatabase and fill it. They then make an archive with BackupArchive, or
 * assemble one entry by entry with writeZip, and change or damage something before restoring.
 * Results are judged by comparing rows (dumpRows, dumpTables), file bytes (fingerprint) and the
 * prompts a PromptRecorder captured. Two hooks on RestoreArchive, faultBetweenRenames and
 * afterUnpacking, are set by single tests and cleared by scope guards so later tests run without
 * them. The same executable is also the child of the kill tests: main reads TST_RESTORE_CHILD
 * before any test runs.
 */
#include "app/startup.h"
#include "maintenance/backuparchive.h"
#include "maintenance/restorearchive.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "maintenance/tfrmsaverestore.h"
#include "promptrecorder.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "store/structurecheck.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QApplication>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace Fixtures;

namespace
{

QString archiveIn(const QString &dir)
{
    // The tests keep the archive inside the data directory, which is where the screen's restore
    // looks for it, as the path in the missingArchive message shows.
    return QDir(dir).filePath(QStringLiteral("Kalvis.zip"));
}

// Small data in every table, FCTR upgraded with its two driver fields.
void fillSmallData(const TestDatabase &db)
{
    fillTables(db.db(), 6);
    // Every FCTR row gets the driver codes 01 and 02, so roundTrip can read DRIVER_2 back after
    // the restore and see that the field survived.
    db.exec(QStringLiteral("UPDATE FCTR SET DRIVER_1 = ?, DRIVER_2 = ?"),
            {QStringLiteral("01"), QStringLiteral("02")});
}

bool backup(const TestDatabase &db)
{
    QString error;
    // makeBackup reports a failure only through error, so the message is logged here; otherwise
    // the caller's QVERIFY would fail with no detail.
    const bool ok = BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(),
                                              archiveIn(db.context().dataDir()), {}, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// Columns (name, declared type, key position) and index names of every table file of dir.
QMap<QString, QStringList> fileLayout(const QString &dir)
{
    QMap<QString, QStringList> layout;
    for (const Schema::Table &table : Schema::tables()) {
        ScopedConnection file(QDir(dir).filePath(table.fileName), true);
        QStringList lines;
        QSqlQuery q(file.database());
        // table_info gives one row per column: value 1 is the name, 2 the declared type, and 5 the
        // column's position in the primary key, or 0 outside it. A column declared TEXT that comes
        // first in the key therefore gives a line such as "NAME TEXT 1".
        q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name));
        while (q.next())
            lines << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString() + QLatin1Char(' ') +
                         q.value(5).toString();
        // Index names come back sorted by name, so two files with the same indexes compare equal
        // whatever order the indexes were created in.
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
        while (q.next())
            lines << q.value(0).toString();
        // The map is keyed by table name, so a single QCOMPARE of two layouts checks every table
        // at once.
        layout.insert(table.name, lines);
    }
    return layout;
}

// Restore through the screen, as the main window opens it, answering Yes.
QStringList restoreThroughScreen(PromptRecorder *prompts)
{
    prompts->clear();
    // Only one Yes is queued, and it answers the confirmation that opens the restore.
    prompts->answer(Prompt::Answer::Yes);
    TfrmSaveRestore screen;
    MaintenanceCommands::setRestoreMode(&screen);
    screen.show();
    // The checks below read the screen and the recorder right after the click, so they see the
    // screen's state once the restore is over.
    screen.findChild<QPushButton *>(QStringLiteral("btnRestore"))->click();
    // A screen left busy shows as a disabled button or a visible progress bar. Each case comes
    // back as a single message, so the caller's isEmpty check fails with a reason.
    for (const char *name : {"btnRestore", "btnClose"})
        if (!screen.findChild<QPushButton *>(QLatin1String(name))->isEnabled())
            return {QStringLiteral("buttons left disabled")};
    if (screen.findChild<QProgressBar *>(QStringLiteral("pBar"))->isVisible())
        return {QStringLiteral("progress bar left visible")};
    // The first entry is the confirmation. What follows, errors or further questions, is what
    // callers inspect, so an empty list means the restore finished without saying anything.
    return prompts->entries().mid(1);
}

// A sound, empty table file of that table.
QByteArray validTableFile(const Schema::Table &table)
{
    QTemporaryDir scratch;
    // checkStructure creates the file of this one table in the scratch directory. Its bytes are
    // read before the scratch directory is removed on return.
    checkStructure(scratch.path(), {table});
    return readFile(QDir(scratch.path()).filePath(table.fileName));
}

// Child process of the kill tests: restores the two archives of the program directory in
// turn, or backs its data up, until it is killed.
int childMain(const QString &mode, const QString &programDir)
{
    // The context is rebuilt from the directory the parent passed, so the data, temp and exe paths
    // are those of the parent's TestDatabase.
    setAppContext(AppContext::forDirectory(programDir));
    const AppContext &context = appContext();
    for (int round = 0;; ++round) {
        QString error;
        bool ok = false;
        if (mode == QLatin1String("restore")) {
            // Even rounds restore A.zip and odd rounds B.zip (round 0 A, 1 B, 2 A), so a kill
            // falls between swaps of two different table sets.
            const QString archive =
                context.exeDir + (round % 2 ? QStringLiteral("B.zip") : QStringLiteral("A.zip"));
            RestoreArchive::Options options{archive, context.tempDir() + QStringLiteral("restore/"),
                                            context.dataDir(), context.tempDir()};
            // A null list is passed because the child has no use for the names of the restored
            // tables.
            ok = RestoreArchive::restore(options, {}, nullptr, &error);
        } else {
            ok = BackupArchive::makeBackup(context.dataDir(), context.tempDir(),
                                           context.exeDir + QStringLiteral("Kalvis.zip"), {}, &error);
        }
        // A failed round ends the child with status 1 and its message on stderr. killChildAfter
        // then sees that the child stopped by itself and logs that stderr.
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // One line per finished round, flushed at once so it is in the pipe before a kill can
        // throw away buffered output. The parent counts these lines.
        std::fprintf(stdout, "%d\n", round);
        std::fflush(stdout);
    }
}

// Starts the child, lets it work for a while and kills it; the rounds it finished, or -1
// when it had stopped by itself.
int killChildAfter(const QString &mode, const QString &programDir, int milliseconds)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same executable: the variable makes main call childMain instead of running
    // the tests, with programDir as its first argument.
    env.insert(QStringLiteral("TST_RESTORE_CHILD"), mode);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {programDir});
    if (!child.waitForStarted())
        return -1;
    // qWait keeps processing events while it waits, so the child runs undisturbed for the whole
    // delay.
    QTest::qWait(milliseconds);
    // Whether the child still runs must be read before kill. A child that is already gone means
    // its loop hit an error.
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished();
    if (!running) {
        qWarning() << child.readAllStandardError();
        return -1;
    }
    // Each newline is one finished round; output "0\n1\n2\n" counts 3.
    return int(child.readAllStandardOutput().count('\n'));
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("stem");
        // plain is what isPlainFileName should answer. stem is what stemOf should give: the name
        // up to and including its last dot, or empty without a dot. "FCTR.DB.OLD" gives "FCTR.DB."
        // and "README" gives "".
        QTest::newRow("table") << "FCTR.DB" << true << "FCTR.";
        QTest::newRow("lower case") << "fentretien.db" << true << "fentretien.";
        QTest::newRow("two dots") << "FCTR.DB.OLD" << true << "FCTR.DB.";
        QTest::newRow("no dot") << "README" << true << "";
        QTest::newRow("parent") << "../x" << false << "";
        QTest::newRow("absolute") << "/etc/x" << false << "";
        QTest::newRow("directory part") << "a/b" << false << "";
        QTest::newRow("backslash") << "a\\b" << false << "";
        QTest::newRow("dot dot") << ".." << false << "..";
        QTest::newRow("drive") << "C:x" << false << "";
        QTest::newRow("control") << QString("a\nb") << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("directory entry") << "dir/" << false << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QFETCH(QString, stem);
        QCOMPARE(RestoreArchive::isPlainFileName(name), plain);
        // Stems are compared for accepted names and for "..", the one refused row with a non-empty
        // stem. The other refused rows set no expectation for stemOf.
        if (plain || !stem.isEmpty())
            QCOMPARE(RestoreArchive::stemOf(name), stem);
    }

    // Backup, change and delete rows, restore: every table is back as it was at backup time,
    // and "RentDB" works on the restored files.
    void roundTrip()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        // These rows are the ones the archive made just below will hold.
        const QMap<QString, QStringList> atBackup = dumpRows(db.db());
        QVERIFY(backup(db));

        db.exec(QStringLiteral("DELETE FROM FCLD WHERE Code = ?"),
                {valueFor(Schema::findTable("FCLD")->fields[0], 2)});
        db.exec(QStringLiteral("DELETE FROM FFACT"));
        db.exec(QStringLiteral("UPDATE FCTR SET NB = ?, DRIVER_2 = NULL"), {QStringLiteral("changé")});
        // Rows are also added, so the restore has to undo inserts as well as deletes and updates.
        fillTables(db.db(), 2, 100);
        // This keeps the test honest: without a real change, the comparison after the restore
        // would prove nothing.
        QVERIFY(dumpRows(db.db()) != atBackup);

        // A file left by an interrupted earlier restore is never taken for the archive's.
        const QString stale = db.context().tempDir() + QStringLiteral("restore/");
        QDir().mkpath(stale);
        // The stale copy is FCLD.DB after the delete, with five rows. Had the restore picked it
        // up, the count of six checked below would fail.
        QFile::copy(db.context().dataDir() + QStringLiteral("FCLD.DB"), stale + QStringLiteral("FCLD.DB"));

        const QStringList messages = restoreThroughScreen(&prompts);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The first prompt must be the confirmation, with exactly this wording.
        QCOMPARE(prompts.entries().first(),
                 QStringLiteral("confirm: Etes-vous sûr de vouloir procéder à la restauration ?"));
        QVERIFY(RentDb::isOpen());
        QCOMPARE(dumpRows(db.db()), atBackup);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 6);
        // Row 3's DRIVER_2 was set to NULL after the backup, so reading 02 here shows the archived
        // value came back.
        QCOMPARE(db.scalar(QStringLiteral("SELECT DRIVER_2 FROM FCTR WHERE NumCTR = ?"),
                           {valueFor(Schema::findTable("FCTR")->fields[0], 3)})
                     .toString(),
                 QStringLiteral("02"));
        // Inserting a row shows that the restored files accept writes, not only reads.
        db.exec(QStringLiteral("INSERT INTO FCLD (Code) VALUES ('9999')"));
        // The staging folder is left empty, with the stale file gone too.
        QVERIFY(QDir(db.context().tempDir() + QStringLiteral("restore")).isEmpty());
        QStringList leftovers =
            QDir(db.context().dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Any staging folder or journal would carry .restauration in its name, so none may remain
        // in the data directory.
        QVERIFY2(!leftovers.join(' ').contains(QStringLiteral(".restauration")),
                 qPrintable(leftovers.join(' ')));
    }

    // An archive of a version without users restores its tables and leaves the users as they
    // are: nobody is locked out nor let in by a restore.
    void olderArchiveWithoutUsers()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        QVERIFY(backup(db));
        {
            int code = 0;
            const QByteArray path = QFile::encodeName(archiveIn(db.context().dataDir()));
            // libzip edits in place: zip_delete marks the FUSERS.DB entry, and zip_close rewrites
            // the archive without it, returning 0 on success.
            zip_t *archive = zip_open(path.constData(), 0, &code);
            QVERIFY(archive);
            const zip_int64_t users = zip_name_locate(archive, "FUSERS.DB", 0);
            QVERIFY(users >= 0 && zip_delete(archive, zip_uint64_t(users)) == 0);
            QCOMPARE(zip_close(archive), 0);
        }
        // Nothing has changed since the backup, so these rows are also the archive's rows.
        const QMap<QString, QStringList> atBackup = dumpRows(db.db());
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        // The users change only after the archive was made, so a restore that touched FUSERS would
        // show as a difference from usersNow.
        db.exec(QStringLiteral("UPDATE FUSERS SET Nom = ?"), {QStringLiteral("après")});
        const QStringList usersNow = dumpRows(db.db()).value(QStringLiteral("FUSERS"));
        // FUSERS must hold rows; if it were empty, the comparison of users would pass whatever the
        // restore did.
        QVERIFY(!usersNow.isEmpty());

        const QStringList messages = restoreThroughScreen(&prompts);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QMap<QString, QStringList> after = dumpRows(db.db());
        // take both checks FUSERS and removes it, so the rest of after can be compared with the
        // archived tables.
        QCOMPARE(after.take(QStringLiteral("FUSERS")), usersNow);
        QMap<QString, QStringList> expected = atBackup;
        expected.remove(QStringLiteral("FUSERS"));
        QCOMPARE(after, expected);
    }

    // Only tables present in the archive are replaced; names that are not a described
    // table's stem in exact case are extracted and dropped.
    void partialArchive()
    {
        LOCAL_FILES_ONLY("table files made by the local structure check");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const Schema::Table &fcld = *Schema::findTable(QStringLiteral("FCLD"));
        // This is a sound FCLD file with no rows, so replacing FCLD empties that table.
        const QByteArray emptyClients = validTableFile(fcld);
        // FCLD.DB is the only exact match. fcars.db is a table's name in the wrong case, and
        // NOTES.TXT and RIVER.DB are no described table. The same bytes under several names show
        // that the name alone decides what is taken.
        QVERIFY(writeZip(archiveIn(db.context().dataDir()), {{QStringLiteral("FCLD.DB"), emptyClients},
                                                             {QStringLiteral("fcars.db"), emptyClients},
                                                             {QStringLiteral("NOTES.TXT"), "texte"},
                                                             {QStringLiteral("RIVER.DB"), emptyClients}}));
        const QMap<QString, QStringList> before = dumpTables(db.context().dataDir());
        const QStringList messages = restoreThroughScreen(&prompts);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QMap<QString, QStringList> after = dumpTables(db.context().dataDir());
        // FCLD ends up empty because its file was replaced by the archive's empty one.
        QCOMPARE(after.value(QStringLiteral("FCLD")), QStringList());
        after.remove(QStringLiteral("FCLD"));
        QMap<QString, QStringList> expected = before;
        expected.remove(QStringLiteral("FCLD"));
        QCOMPARE(after, expected);
        // None of the three other names may reach the data directory.
        for (const char *name : {"fcars.db", "NOTES.TXT", "RIVER.DB"})
            QVERIFY(!QFile::exists(db.context().dataDir() + QLatin1String(name)));
        QVERIFY(QDir(db.context().tempDir() + QStringLiteral("restore")).isEmpty());
    }

    // A refused table file does not keep the sound tables of the archive from coming back
    // once the user agrees; the refused table keeps its current file.
    void soundTablesRestoredBesideRefusedOne()
    {
        LOCAL_FILES_ONLY("archives made from the data directory's files");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        // The clients file is read while it still holds six rows, before the delete below.
        const QByteArray clients = readFile(data + QStringLiteral("FCLD.DB"));
        const QMap<QString, QStringList> before = dumpTables(data);
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        // FCTR's bytes are taken as they are now. The refused FCTR entry must leave exactly these
        // bytes in place.
        const QByteArray contracts = readFile(data + QStringLiteral("FCTR.DB"));
        QVERIFY(writeZip(archiveIn(data), {{QStringLiteral("FCLD.DB"), clients},
                                           {QStringLiteral("FCTR.DB"), QByteArray(9000, 'x')}}));

        prompts.clear();
        prompts.answer(Prompt::Answer::Yes);
        // The first Yes answers the confirmation. The second answers the question that names the
        // refused table and offers to go on with the others.
        prompts.answer(Prompt::Answer::Yes);
        TfrmSaveRestore screen;
        MaintenanceCommands::setRestoreMode(&screen);
        // The click handler is called directly, without showing the screen, and the outcome is
        // read from the recorder.
        screen.btnRestoreClick();
        // Exactly two prompts means no error followed the second Yes.
        QCOMPARE(prompts.entries().size(), 2);
        QVERIFY2(prompts.entries().at(1).startsWith(QStringLiteral("confirm: ")),
                 qPrintable(prompts.entries().at(1)));
        QVERIFY(prompts.entries().at(1).contains(QStringLiteral("FCTR.DB")));
        QVERIFY(prompts.entries().at(1).endsWith(QStringLiteral("Restaurer les autres tables ?")));
        QCOMPARE(dumpTables(data).value(QStringLiteral("FCLD")), before.value(QStringLiteral("FCLD")));
        QCOMPARE(readFile(data + QStringLiteral("FCTR.DB")), contracts);
        // Six rows read through the open connection show that the restored FCLD is what the
        // database now sees.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 6);
    }

    // A table file in write-ahead-log mode comes back in rollback-journal mode, so that it
    // attaches beside the others; a second spelling of a table file is never copied.
    void walTableConvertedOtherSpellingDropped()
    {
        LOCAL_FILES_ONLY("archives made from the data directory's files");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("FCLD.DB"));
        QVERIFY(QFile::copy(data + QStringLiteral("FCLD.DB"), path));
        {
            ScopedConnection file(path);
            QSqlQuery q(file.database());
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        }
        // The -wal and -shm companions are removed so that only the main file goes into the
        // archive.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        const QByteArray walClients = readFile(path);
        // Byte 18 of an SQLite file header is the write version: 2 marks WAL mode and 1 the
        // rollback journal. This confirms the archived copy really is in WAL mode.
        QCOMPARE(int(walClients.at(18)), 2);
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        QVERIFY(writeZip(archiveIn(data),
                         {{QStringLiteral("FCLD.DB"), walClients},
                          {QStringLiteral("FCTR.db"), readFile(data + QStringLiteral("FCTR.DB"))}}));

        const QStringList messages = restoreThroughScreen(&prompts);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The restored file's write version is 1, so it is back in rollback-journal mode.
        QCOMPARE(int(readFile(data + QStringLiteral("FCLD.DB")).at(18)), 1);
        QVERIFY(!QFile::exists(data + QStringLiteral("FCTR.db")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 6);
        db.exec(QStringLiteral("INSERT INTO FCLD (Code) VALUES ('9999')"));
        // After a write, no FCLD.DB-wal file appears beside the table, so the file is still in
        // rollback-journal mode.
        QVERIFY(!QFile::exists(data + QStringLiteral("FCLD.DB-wal")));
    }

    // The disk fills while the archive is unpacked: the message says so (the archive is
    // sound), and nothing in D1000 changes.
    void fullDiskWhileUnpacking()
    {
        LOCAL_FILES_ONLY("sized by the data directory's files");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        QSqlQuery bulky(db.db());
        QVERIFY(bulky.prepare(QStringLiteral("INSERT INTO FCTR (NumCTR, NB) VALUES (?, ?)")));
        // The fixed seed 7 gives the same random text on every run.
        QRandomGenerator random(7);
        db.db().transaction();
        for (int i = 0; i < 3000; ++i) {
            QString text;
            for (int c = 0; c < 150; ++c)
                text += QChar('A' + random.bounded(26));
            // Keys run from B00000 to B02999: i is padded to five digits with zeros, so 42 becomes
            // B00042.
            bulky.addBindValue(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')));
            bulky.addBindValue(text);
            QVERIFY(bulky.exec());
        }
        QVERIFY(db.db().commit());
        QVERIFY(backup(db));
        const QString data = db.context().dataDir();
        // FCTR.DB must exceed 256 KiB, twice the 128k tmpfs below, so unpacking it there cannot
        // fit.
        QVERIFY(QFileInfo(data + QStringLiteral("FCTR.DB")).size() > 256 * 1024);
        // Only the staging folder becomes a small tmpfs. Space runs out while unpacking there, but
        // the data directory still has room.
        TinyMount mount(db.context().tempDir() + QStringLiteral("restore"), "size=128k");
        if (!mount.mounted())
            QSKIP("cannot mount a small tmpfs here");
        const QMap<QString, QByteArray> before = fingerprint(data);
        const QStringList messages = restoreThroughScreen(&prompts);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(
                     QStringLiteral("error: Impossible de décompresser la sauvegarde dans ")),
                 qPrintable(messages.first()));
        QVERIFY2(messages.first().contains(QStringLiteral("plus de place sur le disque")),
                 qPrintable(messages.first()));
        // Every file of the data directory must still be byte for byte what it was.
        QCOMPARE(fingerprint(data), before);
    }

    void missingArchive()
    {
        TestDatabase db;
        PromptRecorder prompts;
        const QStringList messages = restoreThroughScreen(&prompts);
        // No archive was made, so the one message after the confirmation is the missing-file
        // error, with the archive's full path and a trailing newline.
        QCOMPARE(messages,
                 QStringList{QStringLiteral(
                                 "error: Le fichier de sauvegarde est introuvable à l'endroit indiqué ! ") +
                             archiveIn(db.context().dataDir()) + QLatin1Char('\n')});
    }

    // Each broken or hostile archive is refused with a message; D1000 stays byte for byte.
    void refusedArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // kind picks how refusedArchives builds the archive; kinds no branch names are used as an
        // entry name as they stand. message is a piece of text the prompt must contain.
        QTest::newRow("not a zip") << "text"
                                   << "n'est pas une archive ZIP";
        QTest::newRow("truncated") << "truncated"
                                   << "Le fichier de sauvegarde est illisible";
        QTest::newRow("table not a database") << "notdb"
                                              << "n'est pas une table valide";
        QTest::newRow("table file without its table") << "wrongtable"
                                                      << "n'est pas une table valide";
        QTest::newRow("damaged table") << "corrupt"
                                       << "n'est pas une table valide";
        QTest::newRow("table file with a trigger") << "trigger"
                                                   << "autre chose que des tables";
        QTest::newRow("UTF-16 table file") << "utf16"
                                           << "UTF-8";
        QTest::newRow("table file shadowing another table") << "shadow"
                                                            << "aussi une table FCLD";
        QTest::newRow("parent directory") << "../x"
                                          << "nom de fichier refusé";
        QTest::newRow("absolute path") << "/etc/x"
                                       << "nom de fichier refusé";
        QTest::newRow("directory part") << "a/b"
                                        << "nom de fichier refusé";
        QTest::newRow("name given twice") << "twice"
                                          << "deux fois le même nom";
        QTest::newRow("zip bomb") << "bomb"
                                  << "démesuré";
        QTest::newRow("size understated") << "understated"
                                          << "Le fichier de sauvegarde est illisible";
    }
    void refusedArchives()
    {
        LOCAL_FILES_ONLY("archives made from the data directory's files");
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        const QString archive = archiveIn(data);
        // A real backup comes first, so good holds a sound archive to truncate and clients a sound
        // FCLD file with six rows.
        QVERIFY(backup(db));
        const QByteArray good = readFile(archive);
        const QByteArray clients = readFile(data + QStringLiteral("FCLD.DB"));
        // FCLD is emptied after the backup. The final count of 0 shows that the refused restore
        // put nothing back.
        db.exec(QStringLiteral("DELETE FROM FCLD"));

        if (kind == QLatin1String("text")) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Ceci n'est pas une archive.\n");
        } else if (kind == QLatin1String("truncated")) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Keeps the first two thirds: a 30000-byte archive becomes 20000 bytes. It loses the
            // end, where ZIP keeps its central directory.
            f.write(good.left(good.size() * 2 / 3));
        } else if (kind == QLatin1String("notdb")) {
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), clients},
                                       {QStringLiteral("FCTR.DB"), QByteArray(9000, 'x')}}));
        } else if (kind == QLatin1String("wrongtable")) {
            QVERIFY(
                writeZip(archive, {{QStringLiteral("FCLD.DB"), clients},
                                   {QStringLiteral("FCTR.DB"), validTableFile(*Schema::findTable("FREF"))}}));
        } else if (kind == QLatin1String("trigger")) {
            QTemporaryDir scratch;
            const QString path = scratch.filePath(QStringLiteral("FCLD.DB"));
            QVERIFY(QFile::copy(data + QStringLiteral("FCLD.DB"), path));
            {
                ScopedConnection file(path);
                QSqlQuery q(file.database());
                // The trigger goes into a scratch copy. The live FCLD.DB stays as it is, and only
                // the archive holds the trigger.
                QVERIFY(q.exec(
                    QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON FCLD BEGIN DELETE FROM FCLD; END")));
            }
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), readFile(path)}}));
        } else if (kind == QLatin1String("utf16")) {
            QTemporaryDir scratch;
            const QString path = scratch.filePath(QStringLiteral("FCLD.DB"));
            {
                ScopedConnection file(path);
                QSqlQuery q(file.database());
                QVERIFY(q.exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'")));
                const Schema::Table &fcld = *Schema::findTable(QStringLiteral("FCLD"));
                for (const QString &sql :
                     createTableStatements(fcld, fcld.name) + createIndexStatements(fcld, fcld.name))
                    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
                QVERIFY(q.exec(QStringLiteral("PRAGMA encoding")) && q.next());
                QCOMPARE(q.value(0).toString(), QStringLiteral("UTF-16le"));
            }
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), readFile(path)}}));
        } else if (kind == QLatin1String("shadow")) {
            // FREF.DB that also holds a table FCLD, which unqualified names would find first.
            QTemporaryDir scratch;
            const QString path = scratch.filePath(QStringLiteral("FREF.DB"));
            QVERIFY(QFile::copy(data + QStringLiteral("FREF.DB"), path));
            // The copy keeps the source file's permissions, so owner write is added before a
            // second table is created in it.
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
            {
                ScopedConnection file(path);
                QSqlQuery q(file.database());
                const Schema::Table &fcld = *Schema::findTable(QStringLiteral("FCLD"));
                for (const QString &sql : createTableStatements(fcld, fcld.name))
                    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            }
            QVERIFY(writeZip(archive, {{QStringLiteral("FREF.DB"), readFile(path)}}));
        } else if (kind == QLatin1String("corrupt")) {
            QByteArray damaged = clients;
            // The file must be longer than 8192 bytes so the whole damaged range lies inside it.
            QVERIFY(damaged.size() > 8192);
            // Bytes 4104 through 8191 become 0x5a. The first 4104 bytes, SQLite's 100-byte header
            // among them, stay intact, so the damage lies beyond the header.
            for (int i = 4096 + 8; i < 8192; ++i)
                damaged[i] = char(0x5a);
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), damaged}}));
        } else if (kind == QLatin1String("twice")) {
            // Two entries under one name: written apart, then the second renamed in the bytes.
            QVERIFY(
                writeZip(archive, {{QStringLiteral("FCLD.DB"), clients}, {QStringLiteral("FCLX.DB"), "x"}}));
            QByteArray bytes = readFile(archive);
            bytes.replace("FCLX.DB", "FCLD.DB");
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            // Reading the entries back confirms the archive now lists FCLD.DB twice.
            QCOMPARE(zipEntries(archive),
                     QStringList({QStringLiteral("FCLD.DB"), QStringLiteral("FCLD.DB")}));
        } else if (kind == QLatin1String("understated")) {
            // 32 MiB of zeros whose headers claim 1000 bytes.
            QVERIFY(writeZip(archive, {{QStringLiteral("FCTR.DB"), QByteArray(32 * 1024 * 1024, '\0')}}));
            QByteArray bytes = readFile(archive);
            // setSize finds the first occurrence of signature and writes 1000 in little-endian
            // order at the given offset from it: bytes e8 03 00 00.
            auto setSize = [&bytes](const QByteArray &signature, int offset) {
                const int at = bytes.indexOf(signature);
                QVERIFY(at >= 0);
                const quint32 size = 1000;
                for (int i = 0; i < 4; ++i)
                    bytes[at + offset + i] = char((size >> (8 * i)) & 0xff);
            };
            // In a local file header (PK 03 04) the uncompressed size sits at offset 22. In a
            // central directory header (PK 01 02) it sits at offset 24.
            setSize(QByteArray("PK\x03\x04", 4), 22);
            setSize(QByteArray("PK\x01\x02", 4), 24);
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == QLatin1String("bomb")) {
            // 200 MiB of zeros compress to a small entry, so the archive stays small while its
            // unpacked size is very large.
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), clients},
                                       {QStringLiteral("FCTR.DB"), QByteArray(200 * 1024 * 1024, '\0')}}));
        } else {
            // The remaining kinds are entry names. zipEntries confirms that writeZip kept the name
            // as given, so any refusal comes from the restore.
            QVERIFY(writeZip(archive, {{QStringLiteral("FCLD.DB"), clients}, {kind, "payload"}}));
            const QStringList entries = zipEntries(archive);
            QVERIFY2(entries.contains(kind), qPrintable(entries.join(' ')));
        }

        const QMap<QString, QByteArray> before = fingerprint(data);
        const QStringList messages = restoreThroughScreen(&prompts);
        QCOMPARE(messages.size(), 1);
        qInfo() << messages.first();
        // Beside a sound FCLD.DB the refused table is named in a question (answered No here).
        const bool asked = kind == QLatin1String("notdb") || kind == QLatin1String("wrongtable");
        QVERIFY2(messages.first().startsWith(asked ? QStringLiteral("confirm: ") : QStringLiteral("error: ")),
                 qPrintable(messages.first()));
        QVERIFY(!asked || messages.first().endsWith(QStringLiteral("Restaurer les autres tables ?")));
        QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
        // Whatever the kind, the data directory's bytes must be exactly as before.
        QCOMPARE(fingerprint(data), before);
        // This holds whenever /etc/x is absent, or whenever the row is not the absolute-path one,
        // so only that row can fail here.
        QVERIFY(!QFile::exists(QStringLiteral("/etc/x")) || kind != QLatin1String("/etc/x"));
        // No entry named x may have been written into the test's program directory.
        QVERIFY(!QFile::exists(db.path() + QStringLiteral("/x")));
        // The staging folder is emptied even when the archive is refused.
        QVERIFY(QDir(db.context().tempDir() + QStringLiteral("restore")).isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 0);
    }

    // A table file that cannot be replaced part-way: every file already swapped goes back.
    void failurePartWayRollsBack()
    {
        LOCAL_FILES_ONLY("a table file that cannot be replaced");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        QVERIFY(backup(db));
        db.exec(QStringLiteral("DELETE FROM DRIVER"));
        db.exec(QStringLiteral("DELETE FROM FCARS"));
        db.exec(QStringLiteral("DELETE FROM FCTR"));
        // Replaced in name order: DRIVER.db, FCARS.DB, FCLD.DB, then FCTR.DB, which cannot move.
        RentDb::close();
        // An immutable file can be neither renamed nor replaced, even by its owner. Where the
        // attribute cannot be set, the test skips.
        if (!setImmutable(data + QStringLiteral("FCTR.DB"), true))
            QSKIP("the immutable attribute is not available here");
        const QMap<QString, QByteArray> before = fingerprint(data);
        const QStringList messages = restoreThroughScreen(&prompts);
        // The attribute is cleared before any check, so a failing QVERIFY cannot leave a file
        // behind that cannot be deleted.
        QVERIFY(setImmutable(data + QStringLiteral("FCTR.DB"), false));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("error: Impossible de remplacer le fichier : ") +
                                             data + QStringLiteral("FCTR.DB")),
                 qPrintable(messages.first()));
        // The three tables already swapped are back, byte for byte.
        QCOMPARE(fingerprint(data), before);
        // A failed restore leaves RentDb closed.
        QCOMPARE(RentDb::isOpen(), false);
    }

    // Killed between two renames of the swap: the next start finishes the swap, or puts every
    // earlier table back when a file cannot be placed; no staging file is left.
    void killedBetweenRenames_data()
    {
        QTest::addColumn<bool>("lastFileStuck");
        QTest::newRow("finished") << false;
        QTest::newRow("undone") << true;
    }

    void killedBetweenRenames()
    {
        LOCAL_FILES_ONLY("the swap of the table files");
        QFETCH(bool, lastFileStuck);
        TestDatabase db;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        QString error;
        const QString archive = db.context().exeDir + QStringLiteral("A.zip");
        QVERIFY(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error));
        const QMap<QString, QStringList> archived = dumpTables(data);
        db.exec(QStringLiteral("DELETE FROM DRIVER"));
        db.exec(QStringLiteral("DELETE FROM FCARS"));
        db.exec(QStringLiteral("DELETE FROM FCTR"));
        const QMap<QString, QStringList> current = dumpTables(data);
        RentDb::close();
        // These are the bytes to expect if the interrupted swap is undone.
        const QMap<QString, QByteArray> before = fingerprint(data);

        int renamed = 0;
        // The hook answers true on its first call and false from its second on. The restore must
        // then fail with its journal still in the data directory.
        RestoreArchive::faultBetweenRenames = [&] { return ++renamed < 2; };
        // The guard clears the hook even if a QVERIFY below returns early.
        auto clearSeam = qScopeGuard([] { RestoreArchive::faultBetweenRenames = nullptr; });
        RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"), data,
                                        db.context().tempDir()};
        QVERIFY(!RestoreArchive::restore(options, {}, nullptr, &error));
        RestoreArchive::faultBetweenRenames = nullptr;
        // The journal in the data directory shows the swap had begun when it stopped.
        QVERIFY(QFile::exists(data + QStringLiteral(".restauration-journal")));
        QVERIFY(dumpTables(data) != archived && dumpTables(data) != current); // two dates

        // Replaced in name order: DRIVER.db and FCARS.DB are in, FCTR.DB cannot move.
        if (lastFileStuck && !setImmutable(data + QStringLiteral("FCTR.DB"), true))
            QSKIP("the immutable attribute is not available here");
        QString message;
        // finishInterrupted works from that journal: it completes the swap, or puts back the
        // tables already moved.
        const bool finished = RestoreArchive::finishInterrupted(data, &message);
        if (lastFileStuck)
            QVERIFY(setImmutable(data + QStringLiteral("FCTR.DB"), false));
        QVERIFY2(finished, qPrintable(message));
        if (lastFileStuck) {
            // When FCTR.DB could not move, the earlier tables are put back and the message tells
            // the user the tables are as they were.
            QVERIFY(message.contains(QStringLiteral("telles qu'elles étaient")));
            QCOMPARE(fingerprint(data), before);
        } else {
            // A completed swap says nothing and leaves every table as it was in the archive.
            QVERIFY(message.isEmpty());
            QCOMPARE(dumpTables(data), archived);
        }
        const QStringList leftovers = QDir(data).entryList(
            {QStringLiteral(".restauration*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));
        // A second call, with no journal left, must still succeed.
        QVERIFY(RestoreArchive::finishInterrupted(data, &message)); // nothing left to do
    }

    // Killed while staging (before its journal) or once its journal was gone, a restore leaves
    // a staging folder that the start removes, unless the table in place is not whole: then
    // the copy may be the only good one and stays, and the start says so.
    void stagingLeftOutsideTheSwap_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("liveTable"); // "whole", "damaged" or "missing"
        QTest::newRow("killed while staging") << ".restauration-nouveau"
                                              << "whole";
        QTest::newRow("killed after the journal went") << ".restauration-ancien"
                                                       << "whole";
        QTest::newRow("new files, table damaged") << ".restauration-nouveau"
                                                  << "damaged";
        QTest::newRow("earlier files, table missing") << ".restauration-ancien"
                                                      << "missing";
    }
    void stagingLeftOutsideTheSwap()
    {
        LOCAL_FILES_ONLY("the swap of the table files");
        QFETCH(QString, folder);
        QFETCH(QString, liveTable);
        TestDatabase db;
        fillSmallData(db);
        RentDb::close();
        const QString data = db.context().dataDir();
        const QString staging = data + folder + QLatin1Char('/');
        QVERIFY(QDir().mkpath(staging));
        // The staging folder gets copies of two table files, plus a 512-byte journal beside its
        // FCLD.DB.
        for (const QString &name : {QStringLiteral("FCTR.DB"), QStringLiteral("FCLD.DB")})
            QVERIFY(QFile::copy(data + name, staging + name));
        QFile journal(staging + QStringLiteral("FCLD.DB-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, 'j'));
        journal.close();
        if (liveTable == QLatin1String("damaged")) {
            QFile live(data + QStringLiteral("FCTR.DB"));
            QVERIFY(live.open(QIODevice::ReadWrite));
            QVERIFY(live.seek(live.size() / 2));
            // The second half of FCTR.DB becomes 0xff: a 16384-byte file has bytes 8192 to 16383
            // overwritten.
            live.write(QByteArray(live.size() / 2, '\xff'));
        } else if (liveTable == QLatin1String("missing")) {
            QVERIFY(QFile::remove(data + QStringLiteral("FCLD.DB")));
        }
        // The staged files are fingerprinted to show they are kept untouched when they may be the
        // only good copy.
        const QMap<QString, QByteArray> stagedBefore = fingerprint(staging);

        PromptRecorder prompts;
        // The start-up step runs with the recorder in place, so any message it shows is captured.
        Startup::finishInterruptedRestore(db.context());
        if (liveTable == QLatin1String("whole")) {
            QCOMPARE(prompts.entries(), QStringList());
            // With the live table whole, the folder is removed silently.
            QVERIFY(!QFileInfo::exists(staging));
        } else {
            QCOMPARE(prompts.entries().size(), 1);
            const QString shown = prompts.entries().constFirst();
            QVERIFY2(shown.startsWith(QStringLiteral("error: Une restauration interrompue")),
                     qPrintable(shown));
            // The message names the table that is not whole: FCTR.DB when it was damaged, FCLD.DB
            // when it is missing.
            QVERIFY(shown.contains(liveTable == QLatin1String("damaged") ? QStringLiteral("FCTR.DB :")
                                                                         : QStringLiteral("FCLD.DB :")));
            QCOMPARE(fingerprint(staging), stagedBefore);
        }
    }

    // Restore into a read-only data directory: refused, nothing changed, "RentDB" usable.
    void readOnlyDataDirectory()
    {
        TestProgramDir program;
        // The data directory is a 4 MiB tmpfs so that it can later be remounted read-only.
        TinyMount mount(program.context().dataDir(), "size=4m");
        if (!mount.mounted())
            QSKIP("cannot mount a tmpfs here");
        QDir().mkpath(program.context().tempDir());
        // checkStructure creates the table files in the empty data directory.
        QVERIFY(checkStructure(program.context().dataDir()).ok());
        QString error;
        // The archive is made in the program directory and then moved into the data directory
        // while that is still writable.
        QVERIFY(BackupArchive::makeBackup(program.context().dataDir(), program.context().tempDir(),
                                          program.path() + QStringLiteral("/Kalvis.zip"), {}, &error));
        QVERIFY(QFile::rename(program.path() + QStringLiteral("/Kalvis.zip"),
                              archiveIn(program.context().dataDir())));
        // Remounting read-only keeps the files but refuses any change to them.
        QVERIFY(mount.remount(MS_RDONLY, "size=4m"));
        QStringList problems;
        // RentDb is open on the read-only files before the restore, as it would be in use.
        QVERIFY(RentDb::open(program.context().dataDir(), program.context().tempDir(), &problems, &error));
        const QMap<QString, QByteArray> before = fingerprint(program.context().dataDir());
        RestoreArchive::Options options{archiveIn(program.context().dataDir()),
                                        program.context().tempDir() + "restore/", program.context().dataDir(),
                                        program.context().tempDir()};
        QVERIFY(!RestoreArchive::restore(options, {}, nullptr, &error));
        qInfo() << error;
        QVERIFY(error.contains(QStringLiteral("Aucun fichier n'a été restauré.")));
        QCOMPARE(fingerprint(program.context().dataDir()), before);
        // After the refusal the database is still open and still answers a query.
        QVERIFY(RentDb::isOpen());
        QSqlQuery q(RentDb::database());
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM FCTR")), qPrintable(q.lastError().text()));
        RentDb::close();
    }

    // Killed at any moment of a restore, the data directory still opens with every row of
    // one of the two archives in each table; killed during a backup, it is untouched.
    void killedMidway()
    {
        LOCAL_FILES_ONLY("the swap of the table files");
        TestDatabase db;
        fillSmallData(db);
        const QString data = db.context().dataDir();
        QString error;
        QVERIFY(BackupArchive::makeBackup(data, db.context().tempDir(),
                                          db.context().exeDir + QStringLiteral("A.zip"), {}, &error));
        // setA is the set of tables A.zip holds.
        const QMap<QString, QStringList> setA = dumpTables(data);
        QVERIFY(db.db().transaction());
        // Set B adds rows to every table and 30000 to FCTR, all in one transaction. Restoring B
        // then takes long enough for kills to fall inside the swap.
        fillTables(db.db(), 300, 500);
        QSqlQuery bulk(db.db());
        QVERIFY(bulk.prepare(QStringLiteral("INSERT INTO FCTR (NumCTR, NB) VALUES (?, ?)")));
        for (int n = 0; n < 30000; ++n) {
            bulk.addBindValue(QStringLiteral("B%1").arg(n, 5, 10, QLatin1Char('0')));
            // NB is n*7919 in base 36, repeated 12 times: n=1 gives "63z" twelve times, 36
            // characters.
            bulk.addBindValue(QString::number(n * 7919, 36).repeated(12));
            QVERIFY(bulk.exec());
        }
        QVERIFY(db.db().commit());
        QVERIFY(BackupArchive::makeBackup(data, db.context().tempDir(),
                                          db.context().exeDir + QStringLiteral("B.zip"), {}, &error));
        const QMap<QString, QStringList> setB = dumpTables(data);
        RentDb::close();

        // The fixed seed gives the same kill times on every run: 150 to 549 ms for restores, 100
        // to 399 ms for backups.
        QRandomGenerator random(7);
        int rounds = 0;
        for (int attempt = 0; attempt < 6; ++attempt) {
            const int done = killChildAfter(QStringLiteral("restore"), db.path(), 150 + random.bounded(400));
            // done is -1 when the child stopped by itself, which fails the test.
            QVERIFY(done >= 0);
            rounds += done;
            QString message;
            // After each kill, finishing must succeed without a message, just as the next start of
            // the program would.
            QVERIFY2(RestoreArchive::finishInterrupted(data, &message), qPrintable(message));
            QVERIFY(message.isEmpty());
            // Every table of one archive: never tables of two dates.
            const QMap<QString, QStringList> now = dumpTables(data);
            QVERIFY(now == setA || now == setB);
        }

        qInfo() << rounds << "restores completed between the kills";
        // At least one whole restore across the six kills shows the child got beyond start-up, not
        // only into the unpacking.
        QVERIFY(rounds > 0);
        const QMap<QString, QByteArray> before = fingerprint(data);
        for (int attempt = 0; attempt < 4; ++attempt) {
            QVERIFY(killChildAfter(QStringLiteral("backup"), db.path(), 100 + random.bounded(300)) >= 0);
            // A killed backup must leave every file of the data directory byte for byte as it was.
            QCOMPARE(fingerprint(data), before);
            const QString archive = db.context().exeDir + QStringLiteral("Kalvis.zip");
            // The archive, when there, is always a whole one.
            if (QFile::exists(archive))
                QCOMPARE(zipEntries(archive).size(), Schema::tables().size());
        }
    }
    // The restore runs on a worker as the backup does: the window's timers fire while it works
    // (here once the archive is unpacked), and the tables are back once it is over.
    void restoreLeavesTheWindowThreadFree()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        const QMap<QString, QStringList> atBackup = dumpRows(db.db());
        QVERIFY(backup(db));
        db.exec(QStringLiteral("DELETE FROM FCLD"));

        QSemaphore timerFired;
        QTimer timer;
        timer.setSingleShot(true);
        // The timeout fires on the main thread and releases the semaphore the hook waits on.
        connect(&timer, &QTimer::timeout, &timer, [&] { timerFired.release(); });
        bool onWindowThread = true;
        bool sawTimer = false;
        RestoreArchive::afterUnpacking = [&] {
            // The hook records which thread it runs on.
            onWindowThread = QThread::currentThread() == qApp->thread();
            // The queued start can only run if the main thread's event loop is free while the hook
            // waits. Were the restore on the main thread, tryAcquire would time out after 5000 ms
            // and sawTimer would stay false.
            QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
            sawTimer = timerFired.tryAcquire(1, 5000);
        };
        // The guard clears the hook even when a check returns early.
        auto resetSeam = qScopeGuard([] { RestoreArchive::afterUnpacking = nullptr; });
        const QStringList messages = restoreThroughScreen(&prompts);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(!onWindowThread);
        QVERIFY(sawTimer);
        QVERIFY(RentDb::isOpen());
        QCOMPARE(dumpRows(db.db()), atBackup);
    }

    // On the server the tables of an archive go in as one transaction: a value that cannot be
    // carried exactly (a date that does not exist, in FCTR, after FCLD is already loaded)
    // leaves every table as it was and says why.
    void serverRestoreIsAllOrNothing()
    {
        if (!TestServer::enabled())
            QSKIP("the agency server's transaction: run by tst_restore_serveur");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        QVERIFY(backup(db));
        const QString archive = archiveIn(db.context().dataDir());
        QTemporaryDir out;
        // The archive is unpacked with the external unzip tool, so one table file can be edited
        // outside the program.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"),
                                   {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()}),
                 0);
        {
            ScopedConnection file(QDir(out.path()).filePath(QStringLiteral("FCTR.DB")));
            QSqlQuery q(file.database());
            // 30 February does not exist. Set on FCTR's last row, it is row 6 of the six
            // fillSmallData made.
            QVERIFY(q.exec(QStringLiteral(
                "UPDATE FCTR SET DateD_Ctr = '2024-02-30' WHERE rowid = (SELECT max(rowid) FROM FCTR)")));
        }
        QList<QPair<QString, QByteArray>> entries;
        for (const Schema::Table &table : Schema::tables())
            entries << qMakePair(table.fileName, readFile(QDir(out.path()).filePath(table.fileName)));
        // The archive is rebuilt from every table file, the edited FCTR.DB among them.
        QVERIFY(writeZip(archive, entries));
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        // FCLD and FREF are emptied, so a restore that loaded FCLD before failing on FCTR would
        // show in the rows.
        db.exec(QStringLiteral("DELETE FROM FREF"));
        const QMap<QString, QStringList> before = dumpRows(db.db());

        const QStringList messages = restoreThroughScreen(&prompts);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(
                     QStringLiteral("error: La restauration a échoué : FCTR.DB : la valeur « 2024-02-30 » "
                                    "de la colonne DateD_Ctr (ligne 6)")),
                 qPrintable(messages.first()));
        QVERIFY(messages.first().endsWith(
            QStringLiteral("les tables du serveur sont restées telles qu'elles étaient.")));
        // Every table on the server is as it was before the restore.
        QCOMPARE(dumpRows(db.db()), before);
    }

    // A counter in the middle of a save holds its table: the restore gives up after its wait
    // with a message saying so, and changes nothing.
    void serverRestoreGivesUpOnBusyTables()
    {
        if (!TestServer::enabled())
            QSKIP("the agency server's table locks: run by tst_restore_serveur");
        TestDatabase db;
        PromptRecorder prompts;
        fillSmallData(db);
        QVERIFY(backup(db));
        db.exec(QStringLiteral("DELETE FROM FREF"));
        const QMap<QString, QStringList> before = dumpRows(db.db());

        // counter runs the update and keeps FCLD held until release.
        TestServer::TableHold counter(QStringLiteral("UPDATE FCLD SET Nom = Nom"));
        QVERIFY2(counter.isHeld(), qPrintable(counter.error()));

        const QStringList messages = restoreThroughScreen(&prompts);
        // The hold is released before any check, so a failing check cannot leave FCLD held.
        counter.release();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("en cours d'utilisation à un autre poste")),
                 qPrintable(messages.first()));
        // The restore gave up without changing any table.
        QCOMPARE(dumpRows(db.db()), before);
    }

    // An agency's local archive restored onto the server and backed up there gives back, on the
    // local files, every row as it was and the same table files (columns, types, keys, indexes).
    void archiveRoundTripThroughTheServer()
    {
        if (!TestServer::enabled())
            QSKIP("needs the agency server: run by tst_restore_serveur");
        TestDatabase db;
        PromptRecorder prompts;
        const ServerSettings server = DataSource::current();
        // The guard closes RentDb and goes back to the saved server settings however the test
        // ends.
        auto backToServer = qScopeGuard([&] {
            RentDb::close();
            DataSource::use(server);
        });
        QTemporaryDir local;
        const QString localData = local.filePath(QStringLiteral("D1000/"));
        const QString localWork = local.filePath(QStringLiteral("Temp/"));
        QVERIFY(QDir().mkpath(localData) && QDir().mkpath(localWork));
        QStringList problems;
        QString error;
        const auto openOn = [&](const ServerSettings &source, const QString &data, const QString &work) {
            RentDb::close();
            DataSource::use(source);
            problems.clear();
            // openOn succeeds only if RentDb opens and reports no problems.
            return RentDb::open(data, work, &problems, &error) && problems.isEmpty();
        };

        // Default ServerSettings make RentDb work on local files.
        DataSource::use(ServerSettings());
        QVERIFY(checkStructure(localData).ok());
        QVERIFY2(openOn(ServerSettings(), localData, localWork), qPrintable(error + problems.join('\n')));
        fillTables(RentDb::database(), 7);
        {
            // Values at the edges of each stored form.
            QSqlQuery q(RentDb::database());
            // Accented and Arabic text, a NULL and an empty string go into FCLD. The largest
            // Tarif, a negative Remise, the first and last times of the day and the earliest date
            // go into FCTR. DRIVER_1 is NULL on row 2.
            QVERIFY(q.exec(QStringLiteral(
                "UPDATE FCLD SET Nom = 'Éléonore d''Aïn-Témouchent « ع »', Adr = NULL, Tel = '' "
                "WHERE rowid = 1")));
            QVERIFY(q.exec(QStringLiteral(
                "UPDATE FCTR SET Tarif = 99999999999999, Remise = -12345, HreD_Ctr = '00:00:00', "
                "HreF_Ctr = '23:59:59', DateD_Ctr = '1900-01-01', DateF_Ctr = NULL, "
                "DRIVER_1 = '01', DRIVER_2 = '' WHERE rowid = 1")));
            QVERIFY(q.exec(QStringLiteral("UPDATE FCTR SET DRIVER_1 = NULL WHERE rowid = 2")));
        }
        const QMap<QString, QStringList> before = dumpRows(RentDb::database());
        // The local table files' layout, kept to compare with the files made from the server's
        // archive.
        const QMap<QString, QStringList> layout = fileLayout(localData);
        // RentDb is closed before the backup of the local files.
        RentDb::close();
        const QString first = local.filePath(QStringLiteral("A.zip"));
        QVERIFY2(BackupArchive::makeBackup(localData, localWork, first, {}, &error), qPrintable(error));

        QVERIFY2(openOn(server, db.context().dataDir(), db.context().tempDir()),
                 qPrintable(error + problems.join('\n')));
        QStringList restored;
        RestoreArchive::Options toServer{first, db.context().tempDir() + QStringLiteral("restore/"),
                                         db.context().dataDir(), db.context().tempDir()};
        QVERIFY2(RestoreArchive::restore(toServer, {}, &restored, &error), qPrintable(error));
        // Each table comes back from the archive, so the restored list has one name per table.
        QCOMPARE(restored.size(), Schema::tables().size());
        QCOMPARE(dumpRows(db.db()), before);
        const QString second = local.filePath(QStringLiteral("B.zip"));
        QVERIFY2(
            BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), second, {}, &error),
            qPrintable(error));

        RentDb::close();
        DataSource::use(ServerSettings());
        for (const Schema::Table &table : Schema::tables())
            QVERIFY(QFile::remove(localData + table.fileName));
        RestoreArchive::Options toFiles{second, localWork + QStringLiteral("restore/"), localData, localWork};
        QVERIFY2(RestoreArchive::restore(toFiles, {}, &restored, &error), qPrintable(error));
        // The recreated files must match the originals in columns, types, keys and indexes.
        QCOMPARE(fileLayout(localData), layout);
        QVERIFY2(openOn(ServerSettings(), localData, localWork), qPrintable(error + problems.join('\n')));
        // Reopened on local files, every row matches the one first filled in.
        QCOMPARE(dumpRows(RentDb::database()), before);
    }
};

int main(int argc, char *argv[])
{
    // A non-empty variable means this process was started by killChildAfter.
    const QString childMode = qEnvironmentVariable("TST_RESTORE_CHILD");
    if (!childMode.isEmpty()) {
        // The child needs no windows, so QCoreApplication is enough, and argument 1 is the program
        // directory the parent passed.
        QCoreApplication app(argc, argv);
        return childMain(childMode, app.arguments().value(1));
    }
    // The tests build the maintenance screen, so they need a QApplication.
    QApplication app(argc, argv);
    TestRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_restore.moc"
