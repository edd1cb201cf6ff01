/*
 * Tests the manual backup and restore and their screen. The pure cases cover the progress rule's
 * arithmetic, the choice of files for the archive, and the compression method of each entry.
 * Archive cases build a TestDatabase, call BackupArchive::makeBackup and RestoreArchive::restore,
 * and compare rows before and after. Failures are forced through static seams that the test sets
 * and resets (BackupArchive::faultBeforeWrite, BackupArchive::faultBeforeFinalRename,
 * ServerTables::afterTableWritten), or through file-size limits and small or read-only mounts.
 * Screen cases drive TfrmSaveRestore in save or restore mode and read the messages collected by
 * PromptRecorder.
 */
#include "core/clock.h"
#include "maintenance/archiveprogress.h"
#include "maintenance/autobackup.h"
#include "maintenance/backuparchive.h"
#include "maintenance/restorearchive.h"
#include "maintenance/servertables.h"
#include "maintenance/tablefilecheck.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "maintenance/tfrmsaverestore.h"
#include "maintenance/trash.h"
#include "promptrecorder.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSqlError>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <zip.h>

using namespace Fixtures;

namespace
{

QString archiveIn(const QString &dir)
{
    // Every backup in these tests goes to this one archive name inside the chosen directory.
    return QDir(dir).filePath(QStringLiteral("Kalvis.zip"));
}

// Rows of random text that compress poorly, so the archive gets big.
void addBulkyRows(QSqlDatabase db, int count)
{
    // The fixed seed gives the same rows on every run. Each row holds 150 random capital letters,
    // which deflate cannot shrink much.
    QRandomGenerator random(42);
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO FCTR (NumCTR, NB) VALUES (?, ?)")));
    // All the inserts are committed together once the loop ends.
    db.transaction();
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int c = 0; c < 150; ++c)
            text += QChar('A' + random.bounded(26));
        // Keys are six zero-padded digits: row 7 becomes "000007".
        q.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(text);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

// Gives the zip compression method of one entry, or -1 when the archive cannot be opened or the
// entry is not in it. zip_discard closes the archive without writing anything back.
int compressionOf(const QString &archivePath, const QString &entry)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return -1;
    zip_stat_t st;
    const int method = zip_stat(archive, entry.toUtf8().constData(), 0, &st) == 0 ? st.comp_method : -1;
    zip_discard(archive);
    return method;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The desktop trash of these tests lives in a temporary directory.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("share"))));
    }

    void progressRule()
    {
        // The position is 1 + done * 10000 / total, in whole numbers. It starts at 1; one byte of
        // 2000 gives 6; a running total of 1000 gives 5001; all 2000 give 10001, the Maximum.
        // finish() goes back to 1. A total of zero goes straight to the Maximum, and one of three
        // gives 1 + 3333.
        ProgressRule rule;
        rule.start(2000);
        QCOMPARE(rule.position(), 1);
        rule.advance(1);
        QCOMPARE(rule.position(), 6); // 1 * 10000 / 2000 + 1
        rule.advance(999);
        QCOMPARE(rule.position(), 5001);
        rule.advance(1000);
        QCOMPARE(rule.position(), ProgressRule::Maximum);
        rule.finish();
        QCOMPARE(rule.position(), 1);
        rule.start(0);
        rule.advance(10);
        QCOMPARE(rule.position(), ProgressRule::Maximum);
        rule.start(3);
        rule.advance(1);
        QCOMPARE(rule.position(), 3334); // whole-number division
    }

    // Exactly the files of the described tables, by bare name; engine companions and
    // other files of the data directory stay out; compressed kinds are stored.
    void archiveContent()
    {
        TestDatabase db;
        const QString data = db.context().dataDir();
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(data + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // These files are chosen to test the file selection. The ".X01" and ".GZ" files match the
        // "FCTR.*" pattern. The journal, the settings file and the notes are left out. FCTRX.DB
        // does not match "FCTR.*". The copy in the Lundi subdirectory shows that subdirectories
        // are not searched.
        write(QStringLiteral("FCTR.X01"), "index");
        write(QStringLiteral("FCTR.GZ"), QByteArray(4000, 'z'));
        write(QStringLiteral("FCLD.DB-journal"), "");
        write(QStringLiteral("KALVIS.INI"), "[x]");
        write(QStringLiteral("NOTES.TXT"), "notes");
        write(QStringLiteral("FCTRX.DB"), "not a table of ours");
        QDir(data).mkpath(QStringLiteral("Lundi"));
        QFile::copy(data + QStringLiteral("FCLD.DB"), data + QStringLiteral("Lundi/FCLD.DB"));

        QString error;
        const QString archive = archiveIn(data);
        QVERIFY2(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error),
                 qPrintable(error));
        QStringList expected;
        for (const Schema::Table &table : Schema::tables())
            expected << table.fileName;
        // On the server the data directory holds no table: only the server's tables are archived.
        if (!TestServer::enabled())
            expected << QStringLiteral("FCTR.X01") << QStringLiteral("FCTR.GZ");
        QStringList entries = zipEntries(archive);
        entries.sort();
        expected.sort();
        QCOMPARE(entries, expected);
        // Table files are deflated, while the ".GZ" file is stored as it is, since it is taken to
        // be compressed already.
        QCOMPARE(compressionOf(archive, QStringLiteral("FCTR.DB")), int(ZIP_CM_DEFLATE));
        if (!TestServer::enabled())
            QCOMPARE(compressionOf(archive, QStringLiteral("FCTR.GZ")), int(ZIP_CM_STORE));
        // The server work directory, the ".part" file and the snapshot directory are all gone once
        // the backup is done.
        QVERIFY(!QDir(db.context().tempDir() + QStringLiteral("serveur")).exists());
        QVERIFY(!QFile::exists(archive + QStringLiteral(".part")));
        QVERIFY(!QDir(db.context().tempDir() + QStringLiteral("snapshot")).exists());
        // The patterns come in this order, one per table prefix.
        QCOMPARE(BackupArchive::filePatterns(),
                 QStringList({"FREF.*", "FDEP.*", "FUSERS.*", "FENTRETIEN.*", "FCARS.*", "FDRIVER.*",
                              "FCLD.*", "DRIVER.*", "FFACT.*", "FCTR.*"}));
    }

    // The archive holds committed rows only, even with a write transaction open meanwhile.
    void snapshotIsConsistent()
    {
        TestDatabase db;
        fillTables(db.db(), 3);
        const QMap<QString, QStringList> committed = dumpRows(db.db());
        // The test's own connection keeps a write transaction open during the backup, with clients
        // deleted and a contract added. The archive must hold none of these changes, and the
        // commit only comes afterwards.
        QVERIFY(db.db().transaction());
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        db.exec(QStringLiteral("INSERT INTO FCTR (NumCTR) VALUES ('999999')"));

        QString error;
        const QString archive = archiveIn(db.path());
        QVERIFY2(
            BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {}, &error),
            qPrintable(error));
        QVERIFY(db.db().commit());

        QTemporaryDir out;
        QVERIFY(QProcess::execute(QStringLiteral("unzip"),
                                  {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()}) == 0);
        QCOMPARE(dumpRowsOfFiles(out.path()), committed);
    }

    // On the server every table comes from one moment: rows another counter commits while the
    // tables are written (here between the first table and the others) stay out of all of them.
    // The bar covers the writing of the tables as well as the compression.
    void serverSnapshotIsOneMoment()
    {
        if (!TestServer::enabled())
            QSKIP("the agency server's snapshot: run by tst_backup_serveur");
        TestDatabase db;
        fillTables(db.db(), 3);
        const QMap<QString, QStringList> committed = dumpRows(db.db());
        // A second connection stands for another counter working on the same server database.
        ServerConnection other(DataSource::current(), DataSource::password());
        QVERIFY2(other.isOpen(), qPrintable(other.errorText()));
        bool committedMeanwhile = false;
        // The hook runs after each table is written. It acts only once the first table in schema
        // order is done, and it commits deletions and an insert from the second connection before
        // the other tables are read.
        ServerTables::afterTableWritten = [&](const QString &table) {
            if (table != Schema::tables().first().name)
                return;
            QSqlDatabase second = other.database();
            QVERIFY(second.transaction());
            QSqlQuery q(second);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM FCLD")));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM FREF")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO FCTR (NumCTR) VALUES ('999999')")));
            committedMeanwhile = second.commit();
        };
        // The hook is reset even when a check returns early, so the next test runs without it.
        auto resetSeam = qScopeGuard([] { ServerTables::afterTableWritten = nullptr; });
        qint64 total = -1;
        qint64 done = 0;
        int totals = 0;
        int ends = 0;
        qint64 beforeArchive = 0;
        const QString archive = archiveIn(db.path());
        ArchiveProgress progress;
        progress.total = [&](qint64 bytes) { total = bytes, ++totals; };
        progress.advanced = [&](qint64 bytes) {
            done += bytes;
            // Bytes reported before the snapshot directory exists are counted as the writing of
            // the server's tables, which comes before compression.
            if (!QDir(db.context().tempDir() + QStringLiteral("snapshot")).exists())
                beforeArchive += bytes;
        };
        progress.endOfBatch = [&] { ++ends; };
        QString error;
        QVERIFY2(BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, progress,
                                           &error),
                 qPrintable(error));
        QVERIFY(committedMeanwhile);
        // The concurrent commit did reach the database, yet the archive below still holds the
        // earlier rows in every table.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 0);

        QTemporaryDir out;
        QVERIFY(QProcess::execute(QStringLiteral("unzip"),
                                  {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()}) == 0);
        QCOMPARE(dumpRowsOfFiles(out.path()), committed);
        // Files the local source opens as its own.
        for (const Schema::Table &table : Schema::tables()) {
            QString why;
            QVERIFY2(TableFileCheck::check(QDir(out.path()).filePath(table.fileName), table, &why),
                     qPrintable(why));
        }
        // One total and one end of batch, the bytes add up to the total, and some but not all of
        // them came before the archive was written.
        QCOMPARE(totals, 1);
        QCOMPARE(ends, 1);
        QCOMPARE(done, total);
        QVERIFY2(beforeArchive > 0 && beforeArchive < total, qPrintable(QString::number(beforeArchive)));
    }

    // A table emptied after holding many rows leaves free pages that compress to nearly
    // nothing; its archive must still be taken back by the restore's size bound.
    void emptiedTableStillRestores()
    {
        LOCAL_FILES_ONLY("free pages of a table file");
        TestDatabase db;
        // 20000 bulky rows followed by a delete leave FCTR.DB above 2 MiB, made almost entirely of
        // free pages.
        addBulkyRows(db.db(), 20000);
        db.exec(QStringLiteral("DELETE FROM FCTR"));
        QVERIFY(QFileInfo(db.context().dataDir() + QStringLiteral("FCTR.DB")).size() > 2 * 1024 * 1024);
        const QString archive = archiveIn(db.context().dataDir());
        QString error;
        QVERIFY(
            BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {}, &error));
        // The options name the archive, a work directory for the restore, the data directory to
        // fill, and the temporary directory.
        RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"),
                                        db.context().dataDir(), db.context().tempDir()};
        QStringList restored;
        QVERIFY2(RestoreArchive::restore(options, {}, &restored, &error), qPrintable(error));
        // The nearly empty table is restored along with every other table.
        QCOMPARE(restored.size(), Schema::tables().size());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCTR")).toInt(), 0);
    }

    // A damaged table file never stops the backup of the sound ones: it is left out of the
    // archive with a warning naming it, and the archive restores every other table.
    void damagedTableLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty DRIVER.db") << "empty";
        QTest::newRow("FENTRETIEN.db holding another table") << "othertable";
        QTest::newRow("truncated FCTR.DB") << "truncated";
    }
    void damagedTableLeftOut()
    {
        LOCAL_FILES_ONLY("a damaged table file");
        QFETCH(QString, kind);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 5);
        // The connection is closed before a file is damaged, and dumpTables then reads the table
        // files directly.
        addBulkyRows(db.db(), 2000);
        const QString data = db.context().dataDir();
        RentDb::close();
        const QMap<QString, QStringList> sound = dumpTables(data);
        const QString damaged = damageTableFile(data, kind);
        QVERIFY(!damaged.isEmpty());

        TfrmSaveRestore screen;
        MaintenanceCommands::setSaveMode(&screen);
        // btnSaveClick is called directly, so the screen does not need to be shown.
        screen.btnSaveClick();
        const QString archive = archiveIn(data);
        // Exactly two messages, in this order: the warning naming the damaged file, then the
        // notice of completion with the archive's path.
        QCOMPARE(prompts.entries(),
                 (QStringList{QStringLiteral("warning: La table ") + damaged +
                                  QStringLiteral(" est endommagée et n'a pas été sauvegardée : lancez « "
                                                 "Contrôle de la base de données »."),
                              QStringLiteral("information: Sauvegarde terminée : ") +
                                  QDir::toNativeSeparators(archive)}));
        QStringList expected;
        for (const Schema::Table &table : Schema::tables())
            if (table.fileName != damaged)
                expected << table.fileName;
        QStringList entries = zipEntries(archive);
        entries.sort();
        expected.sort();
        QCOMPARE(entries, expected);

        // The clients deleted after the backup come back; the damaged file stays as it was.
        {
            // The clients are deleted through a connection of their own, which closes at the end
            // of the block, before the restore.
            ScopedConnection clients(data + QStringLiteral("FCLD.DB"));
            QSqlQuery q(clients.database());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM FCLD")));
        }
        const QByteArray damagedBytes = readFile(data + damaged);
        RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"), data,
                                        db.context().tempDir()};
        QString error;
        QVERIFY2(RestoreArchive::restore(options, {}, nullptr, &error), qPrintable(error));
        // The clients come back from the archive. The damaged file, which has no entry in the
        // archive, keeps its bytes.
        QCOMPARE(dumpTables(data).value(QStringLiteral("FCLD")), sound.value(QStringLiteral("FCLD")));
        QCOMPARE(readFile(data + damaged), damagedBytes);
    }

    // A second backup into the same place sends the first to the trash, or beside itself
    // under a dated ".bak" name when no trash can be had; nothing is deleted.
    void earlierArchiveKept()
    {
        TestDatabase db;
        const QString data = db.context().dataDir();
        const QString archive = archiveIn(data);
        QString error;
        QVERIFY(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error));
        const QByteArray first = readFile(archive);
        fillTables(db.db(), 2);
        QVERIFY(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error));
        QVERIFY(readFile(archive) != first);
        // The trash is found under the redirected data home, in share/Trash/files.
        const QString trashed = m_home.filePath(QStringLiteral("share/Trash/files/Kalvis.zip"));
        QVERIFY(QFile::exists(trashed));
        QCOMPARE(readFile(trashed), first);
        QFile::remove(trashed);

        // No trash: its location cannot be made (a file stands in the way).
        QTemporaryDir blocked;
        // A plain file named "share" stands in the way, so no trash can be made under
        // "share/inner".
        QFile blocker(blocked.filePath(QStringLiteral("share")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocked.filePath(QStringLiteral("share/inner"))));
        const QByteArray second = readFile(archive);
        QString where;
        QVERIFY2(moveToTrash(archive, &where, &error), qPrintable(error));
        // The data home is set back before the checks, so a failing check does not leave the
        // blocked location in place for later tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("share"))));
        QVERIFY(!QFile::exists(archive));
        // With no trash, the file is moved beside itself as the archive path, then a dot and some
        // text, ending in ".bak".
        QVERIFY2(where.startsWith(archive + QLatin1Char('.')) && where.endsWith(QStringLiteral(".bak")),
                 qPrintable(where));
        QCOMPARE(readFile(where), second);
    }

    // A write that fails once is made again from fresh snapshots; failing twice reports the
    // first failure and keeps the earlier archive.
    void failedWriteIsMadeOnceMore()
    {
        TestDatabase db;
        fillTables(db.db(), 3);
        const QString data = db.context().dataDir();
        const QString archive = archiveIn(data);
        QString error;
        QList<int> attempts;
        // The seam receives the attempt number. Returning false makes that attempt fail, so here
        // attempt 1 fails and attempt 2 goes on.
        BackupArchive::faultBeforeWrite = [&](int attempt) {
            attempts << attempt;
            return attempt > 1;
        };
        const bool made = BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error);
        QVERIFY2(made, qPrintable(error));
        // Exactly one retry is made, and the archive holds every table.
        QCOMPARE(attempts, (QList<int>{1, 2}));
        QCOMPARE(zipEntries(archive).size(), Schema::tables().size());
        const QByteArray first = readFile(archive);

        attempts.clear();
        // When both attempts fail there is still no third one. The message reports the interrupted
        // write and says the earlier archive is kept.
        BackupArchive::faultBeforeWrite = [&](int attempt) {
            attempts << attempt;
            return false;
        };
        const bool madeAgain = BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error);
        BackupArchive::faultBeforeWrite = nullptr;
        QVERIFY(!madeAgain);
        QCOMPARE(attempts, (QList<int>{1, 2}));
        QCOMPARE(error, QStringLiteral("La sauvegarde a échoué : écriture de l'archive interrompue\n"
                                       "L'ancienne sauvegarde est conservée."));
        QCOMPARE(readFile(archive), first);
    }

    // Killed as the new archive takes the name: an archive named Kalvis.zip is there all the
    // same; the complete ".part" stays until the next backup has made a newer archive.
    void killAtFinalRenameLeavesAnArchive()
    {
        TestDatabase db;
        // The trash is emptied so that the check below sees only the file from this run.
        QDir(m_home.filePath(QStringLiteral("share/Trash"))).removeRecursively();
        fillTables(db.db(), 3);
        const QString data = db.context().dataDir();
        const QString archive = archiveIn(data);
        QString error;
        QVERIFY2(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error),
                 qPrintable(error));
        const QByteArray first = readFile(archive);
        fillTables(db.db(), 2, 50);

        bool partCompleteAtKill = false;
        // Returning false stops makeBackup just before the ".part" file takes the archive's name,
        // as a kill would. The hook first records whether the ".part" already held every table.
        BackupArchive::faultBeforeFinalRename = [&] {
            partCompleteAtKill =
                zipEntries(archive + QStringLiteral(".part")).size() == Schema::tables().size();
            return false;
        };
        const bool killed = !BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error);
        BackupArchive::faultBeforeFinalRename = nullptr;
        QVERIFY(killed);
        QVERIFY(partCompleteAtKill);
        // At the kill, the archive's name still holds the first archive, and the trash holds a
        // copy of it too.
        QCOMPARE(readFile(archive), first);
        QCOMPARE(readFile(m_home.filePath(QStringLiteral("share/Trash/files/Kalvis.zip"))), first);
        QFile::remove(m_home.filePath(QStringLiteral("share/Trash/files/Kalvis.zip")));

        // The next backup replaces the archive and takes the ".part" with it.
        QVERIFY2(BackupArchive::makeBackup(data, db.context().tempDir(), archive, {}, &error),
                 qPrintable(error));
        QVERIFY(!QFile::exists(archive + QStringLiteral(".part")));
        QVERIFY(readFile(archive) != first);
        QCOMPARE(zipEntries(archive).size(), Schema::tables().size());
        // Only the archive itself is left. The ".part" and any hidden leftovers went with the
        // second backup.
        QStringList left =
            QDir(data).entryList({QStringLiteral("*Kalvis*")}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("Kalvis.zip")});
    }

    // A backup that cannot be written leaves the earlier archive as it was and says why.
    void failedBackupKeepsEarlierArchive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("file size limit") << "rlimit";
        QTest::newRow("full disk") << "tmpfs";
        QTest::newRow("read-only directory") << "readonly";
        QTest::newRow("directory missing") << "missing";
    }
    void failedBackupKeepsEarlierArchive()
    {
        QFETCH(QString, how);
        TestDatabase db;
        const QString target = db.path() + QStringLiteral("/target");
        std::unique_ptr<TinyMount> mount;
        if (how == QLatin1String("tmpfs") || how == QLatin1String("readonly")) {
            // A 96 KiB tmpfs holds the first archive but not one grown by the bulky rows. If
            // mounting is not allowed, the case is skipped.
            mount = std::make_unique<TinyMount>(target, "size=96k");
            if (!mount->mounted())
                QSKIP("cannot mount a small tmpfs here");
        } else if (how != QLatin1String("missing")) {
            QDir().mkpath(target);
        }
        QString error;
        const QString archive = archiveIn(target);
        if (how != QLatin1String("missing")) {
            QVERIFY2(BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {},
                                               &error),
                     qPrintable(error));
        }
        const QByteArray earlier = readFile(archive);
        // 3000 rows of 150 random letters add about 450 000 bytes of text, well beyond the 96 KiB
        // mount and the 100 KiB file limit.
        addBulkyRows(db.db(), 3000);
        // The mount becomes read-only only after the earlier archive has been written to it.
        if (how == QLatin1String("readonly"))
            QVERIFY(mount->remount(MS_RDONLY, "size=96k"));

        bool ok = false;
        if (how == QLatin1String("rlimit")) {
            rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 100 * 1024;
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process. Both the limit and the handler are restored right after the call.
            auto previous = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            ok = BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {},
                                           &error);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        } else {
            ok = BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {},
                                           &error);
        }
        QVERIFY(!ok);
        qInfo() << error;
        QVERIFY2(error.startsWith(QStringLiteral("La sauvegarde a échoué : ")), qPrintable(error));
        // Said only when there was an earlier archive.
        QCOMPARE(error.contains(QStringLiteral("L'ancienne sauvegarde est conservée.")),
                 how != QLatin1String("missing"));
        // When the target is missing there was no earlier archive. Both reads then give the same
        // result, and the message does not claim that an archive was kept.
        QCOMPARE(readFile(archive), earlier);
        if (how != QLatin1String("missing")) {
            QVERIFY(!earlier.isEmpty());
            QDir dir(target);
            // No ".part" or hidden file is left beside the archive.
            QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Kalvis.zip")});
        }
    }

    // The bar follows the bytes copied into the snapshots, then compressed: over one large table
    // among small ones it moves in small, even steps from the start to the whole size, instead of
    // leaping a share per file or standing still while the tables are copied.
    void progressFollowsTheBytes()
    {
        LOCAL_FILES_ONLY("the bytes of the table files (the server's bar: serverSnapshotIsOneMoment)");
        TestDatabase db;
        fillTables(db.db(), 3);
        addBulkyRows(db.db(), 4000);
        qint64 total = -1;
        int totals = 0;
        bool ended = false;
        QList<qint64> steps;
        // The work directory holds "<n>.part.zip" while the n-th file is compressed.
        qint64 beforeCompression = 0;
        const QDir snapshots(db.context().tempDir() + QStringLiteral("snapshot"));
        const QVector<BackupArchive::SourceFile> sources = BackupArchive::sourceFiles(db.context().dataDir());
        const auto largestFile =
            std::find_if(sources.begin(), sources.end(), [](const BackupArchive::SourceFile &f) {
                return f.fileName == QLatin1String("FCTR.DB");
            });
        QVERIFY(largestFile != sources.end());
        // The pattern is built from FCTR.DB's position in the source list. While no matching file
        // exists in the snapshot directory, the largest file is not being compressed yet.
        const QString largestPart =
            QString::number(largestFile - sources.begin()) + QStringLiteral(".part.zip*");
        ArchiveProgress progress;
        progress.total = [&](qint64 bytes) { total = bytes, ++totals; };
        progress.advanced = [&](qint64 bytes) {
            // No progress may be reported after the end of the batch.
            QVERIFY(!ended);
            steps << bytes;
            if (snapshots.entryList({largestPart}, QDir::Files | QDir::Hidden).isEmpty())
                beforeCompression += bytes;
        };
        progress.endOfBatch = [&] { ended = true; };
        QTemporaryDir target;
        QString error;
        QVERIFY2(BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(),
                                           archiveIn(target.path()), progress, &error),
                 qPrintable(error));
        QCOMPARE(totals, 1);
        QVERIFY(ended);
        const qint64 largest = QFileInfo(db.context().dataDir() + QStringLiteral("FCTR.DB")).size();
        // Each table file counts twice: copied, then compressed.
        QVERIFY2(largest * 2 * 10 > total * 8, "the fixture needs one table far larger than the others");
        // More than a third of the total must be shown before FCTR.DB's compression starts, so the
        // copying moves the bar.
        QVERIFY2(beforeCompression * 3 > total,
                 qPrintable(
                     QStringLiteral("%1 of %2 bytes shown while copying").arg(beforeCompression).arg(total)));
        qint64 done = 0;
        for (qint64 step : steps) {
            QVERIFY(step > 0);
            // No step may exceed 1/50 of the total. Together with the count check below, this
            // means the bar moves in at least 50 small steps.
            QVERIFY2(step * 50 <= total,
                     qPrintable(QStringLiteral("step of %1 bytes out of %2").arg(step).arg(total)));
            done += step;
        }
        QCOMPARE(done, total);
        QVERIFY(steps.size() >= 50);
    }

    void screenModes()
    {
        TestDatabase db;
        TfrmSaveRestore save;
        MaintenanceCommands::setSaveMode(&save);
        save.show();
        QCOMPARE(save.windowTitle(), QStringLiteral("Sauvegarde"));
        auto *btnSave = save.findChild<QPushButton *>(QStringLiteral("btnSave"));
        QVERIFY(btnSave->isVisible());
        QCOMPARE(btnSave->text(), QStringLiteral("&Sauvegarder"));
        QCOMPARE(btnSave->toolTip(), QStringLiteral("Préparer la sauvegarde"));
        QVERIFY(!save.findChild<QPushButton *>(QStringLiteral("btnRestore"))->isVisible());
        QVERIFY(save.findChild<QWidget *>(QStringLiteral("DirList"))->isEnabled());
        QCOMPARE(save.folderDialogTitle(), QStringLiteral("Choisir l'endroit où sauvegarder."));
        QCOMPARE(QDir(save.directory()).absolutePath(), QDir(db.context().dataDir()).absolutePath());
        auto *check = save.findChild<QCheckBox *>(QStringLiteral("chkInclureFact"));
        QVERIFY(check->isChecked());
        // Clicking Label1 switches the check box off, the same as clicking the box itself.
        QTest::mouseClick(save.findChild<QLabel *>(QStringLiteral("Label1")), Qt::LeftButton);
        QVERIFY(!check->isChecked());

        TfrmSaveRestore restore;
        MaintenanceCommands::setRestoreMode(&restore);
        restore.show();
        QCOMPARE(restore.windowTitle(), QStringLiteral("Restaure"));
        QVERIFY(!restore.findChild<QPushButton *>(QStringLiteral("btnSave"))->isVisible());
        auto *btnRestore = restore.findChild<QPushButton *>(QStringLiteral("btnRestore"));
        QVERIFY(btnRestore->isVisible());
        QCOMPARE(btnRestore->toolTip(), QStringLiteral("Préparer la restauration"));
        auto *dirList = restore.findChild<QAbstractItemView *>(QStringLiteral("DirList"));
        QVERIFY(!dirList->isEnabled());
        // In restore mode the directory list is disabled and gets a light blue background.
        QCOMPARE(dirList->palette().color(QPalette::Base), QColor(168, 221, 253));
        QVERIFY(!restore.findChild<QComboBox *>(QStringLiteral("cmbDrive"))->isEnabled());
        QVERIFY(!restore.findChild<QPushButton *>(QStringLiteral("btnGetDir"))->isEnabled());
        QCOMPARE(restore.folderDialogTitle(), QStringLiteral("Choisir l'endroit d'où restaurer."));
    }

    // One backup per opening, no message at the end, bar hidden, close enabled; the bar
    // followed the rule while the archive was written.
    void screenBackup()
    {
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 5);
        TfrmSaveRestore screen;
        MaintenanceCommands::setSaveMode(&screen);
        screen.show();
        auto *bar = screen.findChild<QProgressBar *>(QStringLiteral("pBar"));
        QVERIFY(!bar->isVisible());
        QList<int> positions;
        // Records every value the bar takes during the backup.
        connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { positions << v; });
        screen.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        const QString archive = archiveIn(db.context().dataDir());
        QVERIFY(QFile::exists(archive));
        // Done, and where: in a box and on the status line.
        const QString done = QStringLiteral("Sauvegarde terminée : ") + QDir::toNativeSeparators(archive);
        QCOMPARE(prompts.entries(), QStringList{QStringLiteral("information: ") + done});
        QCOMPARE(screen.findChild<QStatusBar *>(QStringLiteral("stBar"))->currentMessage(), done);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->maximum(), ProgressRule::Maximum);
        // After one backup the save button is disabled, so each opening allows a single backup,
        // while closing stays possible.
        QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled());
        QVERIFY(positions.contains(ProgressRule::Maximum));
        // The bar reached the Maximum and ended back at 1, the position finish() gives.
        QCOMPARE(positions.last(), 1);
    }

    void screenBackupFailureReported()
    {
        TestDatabase db;
        PromptRecorder prompts;
        TfrmSaveRestore screen;
        MaintenanceCommands::setSaveMode(&screen);
        // The directory does not exist, so the backup fails and reports an error.
        screen.setDirectory(db.path() + QStringLiteral("/nowhere"));
        screen.btnSaveClick();
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.entries().first().startsWith(QStringLiteral("error: La sauvegarde a échoué : ")));
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled());
        QVERIFY(!screen.findChild<QProgressBar *>(QStringLiteral("pBar"))->isVisible());
    }

    // The backup runs off the window's thread: a timer of that thread fires while the backup
    // waits for it (a backup on the window's thread would wait in vain and fail), the result
    // is shown once it is over, and the archive restores the tables as they were.
    void backupLeavesTheWindowThreadFree_data()
    {
        QTest::addColumn<bool>("atExit");
        QTest::newRow("backup screen") << false;
        QTest::newRow("backup at exit") << true;
    }
    void backupLeavesTheWindowThreadFree()
    {
        QFETCH(bool, atExit);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 5);
        addBulkyRows(db.db(), 2000);
        const QString data = db.context().dataDir();
        const QMap<QString, QStringList> sound = dumpRows(db.db());
        RentDb::close();

        // A semaphore carries the timer's firing from the window thread to the backup's thread.
        QSemaphore timerFired;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &timer, [&] { timerFired.release(); });
        bool onWindowThread = true;
        bool sawTimer = false;
        // The seam runs in the backup's thread. It records which thread that is, queues a timer
        // start on the window thread, and waits up to 5 s for the timeout. On the window thread
        // the queued start could not run during the wait, so the attempt would fail.
        BackupArchive::faultBeforeWrite = [&](int) {
            onWindowThread = QThread::currentThread() == qApp->thread();
            QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
            sawTimer = timerFired.tryAcquire(1, 5000);
            return sawTimer;
        };
        // Resets the seam even when a check returns early.
        auto resetSeam = qScopeGuard([] { BackupArchive::faultBeforeWrite = nullptr; });
        QString archive;
        if (atExit) {
            QVERIFY(MaintenanceCommands::automaticBackup()(nullptr));
            // At exit the archive is slot 0 in today's weekday directory, with no message shown.
            archive = AutoBackup::directoryFor(data, Clock::today()) + AutoBackup::slotFileName(0);
            QVERIFY(prompts.entries().isEmpty());
        } else {
            TfrmSaveRestore screen;
            MaintenanceCommands::setSaveMode(&screen);
            screen.show();
            screen.btnSaveClick();
            archive = archiveIn(data);
            QCOMPARE(prompts.entries(), QStringList{QStringLiteral("information: Sauvegarde terminée : ") +
                                                    QDir::toNativeSeparators(archive)});
        }
        QVERIFY(!onWindowThread);
        QVERIFY(sawTimer);

        QStringList problems;
        QString error;
        // The connection closed before the backup is opened again, so clients can be deleted and
        // then restored.
        QVERIFY2(RentDb::open(data, db.context().tempDir(), &problems, &error), qPrintable(error));
        db.exec(QStringLiteral("DELETE FROM FCLD"));
        QVERIFY(dumpRows(db.db()) != sound);
        RestoreArchive::Options options{archive, db.context().tempDir() + QStringLiteral("restore/"), data,
                                        db.context().tempDir()};
        QVERIFY2(RestoreArchive::restore(options, {}, nullptr, &error), qPrintable(error));
        QCOMPARE(dumpRows(db.db()), sound);
    }

    // While an archive is written or read, neither Escape nor the close box closes the screen
    // (the main window behind it would take commands again); the work completes, then Escape closes.
    void busyScreenCannotBeClosed_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }
    void busyScreenCannotBeClosed()
    {
        QFETCH(bool, restore);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 5);
        const QString archive = archiveIn(db.context().dataDir());
        if (restore) {
            QString error;
            QVERIFY2(BackupArchive::makeBackup(db.context().dataDir(), db.context().tempDir(), archive, {},
                                               &error),
                     qPrintable(error));
            // The restore asks for confirmation, and the recorder answers yes.
            prompts.answer(Prompt::Answer::Yes);
        }
        TfrmSaveRestore screen;
        if (restore)
            MaintenanceCommands::setRestoreMode(&screen);
        else
            MaintenanceCommands::setSaveMode(&screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *bar = screen.findChild<QProgressBar *>(QStringLiteral("pBar"));
        int attempts = 0;
        bool closedWhileBusy = false;
        connect(bar, &QProgressBar::valueChanged, &screen, [&] {
            // Only the first change of the bar while it is visible tries the three ways to close:
            // Escape, a close event as from the close box, and close().
            if (!bar->isVisible() || attempts++ > 0)
                return;
            QTest::keyClick(&screen, Qt::Key_Escape);
            closedWhileBusy |= !screen.isVisible();
            QCloseEvent closeBox;
            QApplication::sendEvent(&screen, &closeBox);
            closedWhileBusy |= closeBox.isAccepted() || !screen.isVisible();
            closedWhileBusy |= screen.close();
        });
        screen.findChild<QPushButton *>(restore ? QStringLiteral("btnRestore") : QStringLiteral("btnSave"))
            ->click();
        // The attempt must have run, and none of the three ways may have closed the screen.
        QVERIFY(attempts > 0);
        QVERIFY(!closedWhileBusy);
        QVERIFY(screen.isVisible());
        for (const QString &entry : prompts.entries())
            QVERIFY2(!entry.startsWith(QStringLiteral("error")), qPrintable(entry));
        QVERIFY(QFile::exists(archive));
        QVERIFY(!bar->isVisible());
        // Once the work is done, Escape closes the screen.
        QTest::keyClick(&screen, Qt::Key_Escape);
        QVERIFY(!screen.isVisible());
        // The close button hint is still set, so the close is blocked while the screen is busy and
        // not by removing the button.
        QVERIFY(screen.windowFlags() & Qt::WindowCloseButtonHint);
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
