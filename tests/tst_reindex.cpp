/*
 * Tests for the reindex and database-check maintenance commands. Most reach a command the way the
 * main window does, through MainCommands::screenCommand with a handler name. They then inspect the
 * data directory, RentDb's shared connection, the prompts caught by PromptRecorder and any
 * TfrmProgress window left open. Reindex::isAuxiliaryFile and deleteAuxiliaryFiles are tested on
 * plain files. The other tests build a TestDatabase, damage it by deleting files, dropping indexes
 * or tables, or holding a table from another connection, then compare table dumps taken before and
 * after. Server cases skip unless TestServer is enabled.
 */
#include "app/tfrmmaincommands.h"
#include "maintenance/reindex.h"
#include "maintenance/tfrmmaintenancecommands.h"
#include "maintenance/tfrmprogress.h"
#include "promptrecorder.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "testdirs.h"
#include "tst_backup_fixtures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace Fixtures;

namespace
{

// Creates or overwrites the file with the given bytes and fails the current test if the file
// cannot be opened. QVERIFY here returns from this helper only, so the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes = "aux")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The table name is also the name of the attached schema and is quoted into the statement, while
// the index name is bound. The function returns true only when the query runs and finds exactly
// one index of that name.
bool hasIndex(const QString &table, const QString &index)
{
    QSqlQuery q(RentDb::database());
    q.prepare(QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master WHERE type = 'index' AND name = ?")
                  .arg(table));
    q.addBindValue(index);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

// Fails with the handler name when no command exists for it. Otherwise it runs the command with no
// parent window and then requires that no progress window is left among the top-level widgets.
void runCommand(const QString &handler)
{
    const MainCommands::Command command = MainCommands::screenCommand(handler);
    QVERIFY2(command, qPrintable(handler));
    command(nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<TfrmProgress *>(w), "progress window left behind");
}

// The descriptor's line of its last table: the deletion step's progress ends past it.
int lastTableLine()
{
    const QStringList &descriptor = Schema::descriptorLines();
    // Stays -1 when no descriptor line starts with object Table: .
    int last = -1;
    for (int i = 0; i < descriptor.size(); ++i)
        if (descriptor[i].startsWith(QStringLiteral("object Table: ")))
            last = i;
    return last;
}

} // namespace

class TestReindex : public QObject
{
    Q_OBJECT

private slots:
    // Expected results of Reindex::isAuxiliaryFile. Index files sharing the table's base name are
    // auxiliary: .X01, .PX, and .X02 for a table whose file has a lower-case extension. The table
    // file itself in either case, the memo file and the engine's -journal, -wal and -shm files are
    // not.
    void auxiliaryFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("auxiliary");
        QTest::newRow("index") << "FCTR.X01"
                               << "FCTR.DB" << true;
        QTest::newRow("primary index") << "FCTR.PX"
                                       << "FCTR.DB" << true;
        QTest::newRow("table file") << "FCTR.DB"
                                    << "FCTR.DB" << false;
        QTest::newRow("table file, other case") << "fctr.db"
                                                << "FCTR.DB" << false;
        QTest::newRow("memo") << "FCTR.MB"
                              << "FCTR.DB" << false;
        QTest::newRow("journal") << "FCTR.DB-journal"
                                 << "FCTR.DB" << false;
        QTest::newRow("write-ahead log") << "FCTR.DB-wal"
                                         << "FCTR.DB" << false;
        QTest::newRow("shared memory") << "FCTR.DB-shm"
                                       << "FCTR.DB" << false;
        QTest::newRow("lower-case table file") << "FENTRETIEN.db"
                                               << "FENTRETIEN.db" << false;
        QTest::newRow("lower-case table's index") << "FENTRETIEN.X02"
                                                  << "FENTRETIEN.db" << true;
    }
    void auxiliaryFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(bool, auxiliary);
        QCOMPARE(Reindex::isAuxiliaryFile(name, table), auxiliary);
    }

    // Deletion spares the engine's files and every file of other names.
    void deletionSparesEngineFiles()
    {
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        // FCTRX.X01 has a different base name from any table, so it survives. FCTR.X01, FCLD.Y02
        // and FENTRETIEN.X are removed.
        for (const char *name : {"FCTR.DB", "FCTR.MB", "FCTR.DB-journal", "FCTR.X01", "FCTRX.X01", "FCLD.Y02",
                                 "FENTRETIEN.db", "FENTRETIEN.X", "KALVIS.INI", "Kalvis.zip"})
            writeFile(d + QLatin1String(name));
        QList<int> lines;
        // The callback receives a descriptor line number once per schema table, and the last call
        // gets one past the last table's line.
        const QStringList failures = Reindex::deleteAuxiliaryFiles(d, [&](int line) { lines << line; });
        QVERIFY(failures.isEmpty());
        // Sorting by name lets the expected list be written in a fixed order.
        QStringList left = QDir(d).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left, QStringList({"FCTR.DB", "FCTR.DB-journal", "FCTR.MB", "FCTRX.X01", "FENTRETIEN.db",
                                    "KALVIS.INI", "Kalvis.zip"}));
        QCOMPARE(lines.size(), Schema::tables().size());
        QCOMPARE(lines.last(), lastTableLine() + 1);
    }

    // "Réindexation": auxiliary files gone, a dropped index built again, rows and
    // DRIVER_1/DRIVER_2 unchanged, the memo file kept, "RentDB" open again after.
    void reindexRebuilds()
    {
        LOCAL_FILES_ONLY("drops an index of an attached file");
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 20);
        // All 20 FCTR rows get drivers 03 and 04, and the final count checks that they survive the
        // rebuild.
        db.exec(QStringLiteral("UPDATE FCTR SET DRIVER_1 = ?, DRIVER_2 = ?"),
                {QStringLiteral("03"), QStringLiteral("04")});
        // Dropping an index inside the attached FCTR database gives the rebuild something to
        // restore.
        db.exec(QStringLiteral("DROP INDEX FCTR.iClient"));
        QVERIFY(!hasIndex(QStringLiteral("FCTR"), QStringLiteral("iClient")));
        const QString data = db.context().dataDir();
        // FCTR.MB is written as well, as the memo file that the deletion must keep.
        for (const char *name : {"FCTR.X01", "FCTR.PX", "FCLD.Y02", "FENTRETIEN.VAL", "FCTR.MB"})
            writeFile(data + QLatin1String(name));
        // Table contents read from the data directory before the command, for comparison with the
        // contents read afterward.
        const QMap<QString, QStringList> before = dumpTables(data);

        runCommand(QStringLiteral("mnReindexClick"));
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        for (const char *name : {"FCTR.X01", "FCTR.PX", "FCLD.Y02", "FENTRETIEN.VAL"})
            QVERIFY2(!QFile::exists(data + QLatin1String(name)), name);
        QVERIFY(QFile::exists(data + QStringLiteral("FCTR.MB")));
        QCOMPARE(dumpTables(data), before);
        QVERIFY(RentDb::isOpen());
        QVERIFY(hasIndex(QStringLiteral("FCTR"), QStringLiteral("iClient")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCTR WHERE DRIVER_1 = ? AND DRIVER_2 = ?"),
                           {QStringLiteral("03"), QStringLiteral("04")})
                     .toInt(),
                 20);
    }

    // An auxiliary entry that cannot be deleted: the list is shown and nothing is rebuilt
    // (a table file deleted by hand stays missing). As root, write permissions do not stop
    // a deletion, so the entry is a directory of that name or an immutable file.
    void undeletableFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("directory") << "directory";
        QTest::newRow("immutable file") << "immutable";
    }
    void undeletableFile()
    {
        LOCAL_FILES_ONLY("auxiliary files beside the table files");
        QFETCH(QString, how);
        TestDatabase db;
        PromptRecorder prompts;
        const QString data = db.context().dataDir();
        // The connection is closed before FCLD.DB is removed, so no open handle holds the file.
        RentDb::close();
        QVERIFY(QFile::remove(data + QStringLiteral("FCLD.DB")));
        // FDEP.Z is an ordinary auxiliary file. The check expects it to be gone, so the deletion
        // carries on past the stuck entry.
        writeFile(data + QStringLiteral("FDEP.Z"));
        const QString stuck = data + QStringLiteral("FCTR.X01");
        if (how == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(stuck));
            writeFile(stuck + QStringLiteral("/inside"));
        } else {
            writeFile(stuck);
            // Skips when setImmutable reports that the attribute could not be set.
            if (!setImmutable(stuck, true))
                QSKIP("the immutable attribute is not available here");
        }
        MaintenanceCommands::reindexDataDir(nullptr, false);
        // The attribute is cleared before any check can fail and end the test, so the temporary
        // directory can still be removed.
        if (how != QLatin1String("directory"))
            QVERIFY(setImmutable(stuck, false));
        // Exactly one message lists the stuck path. FCLD.DB staying absent shows that no rebuild
        // ran after the failed deletion.
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral("message: Impossible de supprimer : \n- ") + stuck + '\n'});
        QVERIFY(QFileInfo::exists(stuck));
        QVERIFY(!QFile::exists(data + QStringLiteral("FDEP.Z")));
        QVERIFY(!QFile::exists(data + QStringLiteral("FCLD.DB")));
        if (how == QLatin1String("directory"))
            QVERIFY(QFile::exists(stuck + QStringLiteral("/inside")));
    }

    // A table file deleted by hand comes back empty through either command, and is attached.
    void deletedTableRecreated_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("Réindexation") << "mnReindexClick";
        QTest::newRow("Contrôle de la base de données") << "mnReindexationClick";
    }
    void deletedTableRecreated()
    {
        LOCAL_FILES_ONLY("a table file deleted by hand (the server's case: serverTablesCheckedAndRebuilt)");
        QFETCH(QString, handler);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 3);
        const QString data = db.context().dataDir();
        RentDb::close();
        QVERIFY(QFile::remove(data + QStringLiteral("FCLD.DB")));
        QStringList problems;
        QString error;
        // Reopening with FCLD.DB missing must succeed. problems and error take whatever the open
        // reports and are not checked.
        QVERIFY(RentDb::open(data, db.context().tempDir(), &problems, &error));
        QMap<QString, QStringList> before = dumpTables(data);
        runCommand(handler);
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        QVERIFY(QFile::exists(data + QStringLiteral("FCLD.DB")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM FCLD")).toInt(), 0);
        // The recreated table is empty, so its expected dump becomes an empty list while every
        // other table must match.
        before[QStringLiteral("FCLD")] = QStringList();
        QCOMPARE(dumpTables(data), before);
    }

    // Errors of the structure check are reported with the engine's message.
    // A garbage or truncated table file: the check names the table in French and says what
    // to do, in one box (not the engine's words, nor a second box about the connection).
    void damagedTableNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
    }
    void damagedTableNamed()
    {
        LOCAL_FILES_ONLY("a damaged table file");
        QFETCH(QString, kind);
        TestDatabase db;
        PromptRecorder prompts;
        // With 600 rows, FCTR.DB is large enough that its first half is still more than 4096
        // bytes, which the check after truncate requires.
        fillTables(db.db(), 600);
        RentDb::close();
        QVERIFY(RentDb::open(db.context().dataDir(), db.context().tempDir(), nullptr, nullptr));
        const QString path = db.context().dataDir() + QStringLiteral("FCTR.DB");
        RentDb::close();
        // garbage is 8192 bytes of x. truncated is the first half of the real file.
        QByteArray bytes = kind == QLatin1String("garbage") ? QByteArray(8192, 'x') : readFile(path);
        bytes.truncate(kind == QLatin1String("garbage") ? 8192 : bytes.size() / 2);
        QVERIFY(bytes.size() > 4096);
        writeFile(path, bytes);
        QVERIFY(RentDb::open(db.context().dataDir(), db.context().tempDir(), nullptr, nullptr));
        runCommand(QStringLiteral("mnReindexationClick"));
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral(
                     "error: La table FCTR (fichier FCTR.DB) est endommagée et n'a pas pu être "
                     "contrôlée : restaurez-la à partir d'une sauvegarde avec « Restaurer ».")});
        // The check must leave the damaged file exactly as it was written.
        QCOMPARE(readFile(path), bytes);
    }
    // On the server either command brings the tables back to their description (a dropped
    // table created again, a dropped index built again) and keeps every row, without a word;
    // the check finds a key held twice and names its table.
    void serverTablesCheckedAndRebuilt_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("Réindexation") << "mnReindexClick";
        QTest::newRow("Contrôle de la base de données") << "mnReindexationClick";
    }
    void serverTablesCheckedAndRebuilt()
    {
        if (!TestServer::enabled())
            QSKIP("the agency server's tables: run by tst_reindex_serveur");
        QFETCH(QString, handler);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 4);
        // One table and one index are dropped on the server. Either command must create the table
        // again, empty, and build the index again.
        db.exec(QStringLiteral("DROP TABLE FDEP"));
        db.exec(QStringLiteral("DROP INDEX fctr_iclient"));
        QMap<QString, QStringList> before = dumpRows(db.db());
        before[QStringLiteral("FDEP")] = QStringList();
        runCommand(handler);
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        QVERIFY(RentDb::isOpen());
        QCOMPARE(dumpRows(db.db()), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'fctr_iclient'"))
                     .toInt(),
                 1);

        // Looks up the name of FCLD's primary-key constraint so it can be dropped. That lets the
        // next insert duplicate the row whose Code is Co1.
        const QString key =
            db.scalar(QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = 'fcld'::regclass "
                                     "AND contype = 'p'"))
                .toString();
        QVERIFY(!key.isEmpty());
        db.exec(QStringLiteral("ALTER TABLE FCLD DROP CONSTRAINT %1").arg(key));
        db.exec(QStringLiteral("INSERT INTO FCLD SELECT * FROM FCLD WHERE Code = 'Co1'"));
        // Only the check command runs here, and its prompts must name FCLD with one duplicated
        // key.
        runCommand(QStringLiteral("mnReindexationClick"));
        QVERIFY2(prompts.entries().join('\n').contains(QStringLiteral("La table FCLD a 1 clé(s) en double")),
                 qPrintable(prompts.entries().join('\n')));
    }

    // Both commands work off the window's thread: a timer of that thread fires while the
    // deletion step waits for it, the progress window shows meanwhile and its gauge moves in
    // order, neither it nor the window behind takes Escape or a close, and the tables come
    // out as they went in, "RentDB" open again.
    void commandsLeaveTheWindowThreadFree_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("Réindexation") << "mnReindexClick";
        QTest::newRow("Contrôle de la base de données") << "mnReindexationClick";
    }
    void commandsLeaveTheWindowThreadFree()
    {
        QFETCH(QString, handler);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 5);
        const QMap<QString, QStringList> before = dumpRows(db.db());
        QWidget mainWindow;
        mainWindow.show();

        // The timer's slot releases this on the window thread. The deletion hook waits on it, for
        // up to 5 seconds, from the command's thread.
        QSemaphore timerFired;
        QTimer timer;
        timer.setSingleShot(true);
        QString label;
        int gaugeMaximum = -1;
        QList<int> gauge;
        bool closed = false;
        // Runs on the window thread. It finds the visible progress window, records its label,
        // gauge maximum and current value, and follows later value changes. It then tries Escape,
        // a close event and close() on that window and on the main window.
        connect(&timer, &QTimer::timeout, &timer, [&] {
            TfrmProgress *progress = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfrmProgress *>(w); p && p->isVisible())
                    progress = p;
            if (progress) {
                label = progress->lblProgress()->text();
                gaugeMaximum = progress->MyGauge()->maximum();
                gauge << progress->MyGauge()->value();
                connect(progress->MyGauge(), &QProgressBar::valueChanged, &timer,
                        [&](int value) { gauge << value; });
                for (QWidget *w : {static_cast<QWidget *>(progress), &mainWindow}) {
                    QTest::keyClick(w, Qt::Key_Escape);
                    QCloseEvent closeBox;
                    QApplication::sendEvent(w, &closeBox);
                    // closed becomes true if the close event was accepted, close() reported
                    // success or the widget ended up hidden.
                    closed |= closeBox.isAccepted() || w->close() || !w->isVisible();
                }
            }
            timerFired.release();
        });
        bool onWindowThread = true;
        bool sawTimer = false;
        // The deletion step calls this hook. It records which thread it runs on, queues the timer
        // start to the window thread and blocks until the slot has run. If the command ran on the
        // window thread, the queued start could not be delivered while the hook blocks, and
        // sawTimer would stay false.
        Reindex::duringDeletion = [&] {
            onWindowThread = QThread::currentThread() == qApp->thread();
            QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
            sawTimer = timerFired.tryAcquire(1, 5000);
        };
        // Clears the hook when the slot exits, even after a failed check, so later tests run
        // without it.
        auto resetSeam = qScopeGuard([] { Reindex::duringDeletion = nullptr; });
        const MainCommands::Command command = MainCommands::screenCommand(handler);
        QVERIFY(command);
        command(&mainWindow);

        QVERIFY(!onWindowThread);
        QVERIFY(sawTimer);
        QCOMPARE(label, QStringLiteral("Réindexation en cours, patientez ..."));
        // The gauge's range is the whole descriptor, one step per line.
        QCOMPARE(gaugeMaximum, int(Schema::descriptorLines().size()));
        QVERIFY(!closed);
        QVERIFY(mainWindow.isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<TfrmProgress *>(w), "progress window left behind");
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
        // The gauge follows the descriptor's table lines, in order, up to the last one.
        QCOMPARE(gauge.value(0), 0);
        // Each recorded gauge value must be no smaller than the one before it.
        QVERIFY(std::is_sorted(gauge.cbegin(), gauge.cend()));
        // Exact counts hold only for local files: the starting 0, then one value per table, ending
        // one past the last table's line.
        if (!TestServer::enabled()) {
            QCOMPARE(gauge.size(), Schema::tables().size() + 1);
            QCOMPARE(gauge.last(), lastTableLine() + 1);
        }
        QVERIFY(RentDb::isOpen());
        QCOMPARE(dumpRows(db.db()), before);
    }

    // On the server a table held by another counter (a save under way) is waited for a while,
    // then either command stops with a message saying so; once the counter is done it runs
    // through.
    void serverCommandGivesUpOnBusyTable_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("hold");
        QTest::newRow("Réindexation") << "mnReindexClick"
                                      << "FCLD"
                                      << "UPDATE FCLD SET Nom = Nom";
        QTest::newRow("Contrôle de la base de données") << "mnReindexationClick"
                                                        << "FCTR"
                                                        << "UPDATE FCTR SET Etat = Etat";
    }
    void serverCommandGivesUpOnBusyTable()
    {
        if (!TestServer::enabled())
            QSKIP("another counter's hold on a table: run by tst_reindex_serveur");
        QFETCH(QString, handler);
        QFETCH(QString, table);
        QFETCH(QString, hold);
        TestDatabase db;
        PromptRecorder prompts;
        fillTables(db.db(), 4);
        // Keeps another connection's hold on the table through the given statement until release
        // is called.
        TestServer::TableHold counter(hold);
        QVERIFY2(counter.isHeld(), qPrintable(counter.error()));
        runCommand(handler);
        // The command gives up with one error that names the busy table, and RentDb stays open.
        QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: ") + Reindex::busyMessage(table)});
        QVERIFY(RentDb::isOpen());
        counter.release();
        // The prompts are cleared so the second run, made after release, is judged on its own.
        prompts.clear();
        runCommand(handler);
        QVERIFY2(prompts.entries().isEmpty(), qPrintable(prompts.entries().join('\n')));
    }
};

QTEST_MAIN(TestReindex)
#include "tst_reindex.moc"
