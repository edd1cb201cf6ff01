// The source settings, and the tables the structure check makes on the agency server.
#include "testdirs.h"

#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/schema.h"
#include "store/structurecheck.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestServerSchema : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text appended after the [Serveur] header, then the expected useServer,
    // port and sslMode. The first row appends nothing, so the section is empty and the defaults
    // 5432 and "prefer" come back.
    void settingsSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("ssl");
        QTest::newRow("absent: local files") << QString() << false << 5432 << "prefer";
        QTest::newRow("server, TLS required")
            << "Source=serveur\nHote=srv\nPort=6543\nBase=kalvis\nUtilisateur=guichet\nSSL=require\n"
            << true << 6543 << "require";
        // " Serveur " still selects the server, so blanks and letter case around Source do not
        // matter. The expected values show that a non-numeric port and SSL=disable both fall back
        // to 5432 and "prefer".
        QTest::newRow("case and blanks") << "Source= Serveur \nPort=abc\nSSL=disable\n"
                                         << true << 5432 << "prefer";
        // An unrecognized Source leaves useServer false, and port 70000, above the TCP maximum of
        // 65535, reads back as 5432.
        QTest::newRow("unknown source") << "Source=reseau\nPort=70000\n" << false << 5432 << "prefer";
    }
    void settingsSection()
    {
        QFETCH(QString, section);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kalvis-settings.ini"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The [Image] section before [Serveur] lets the read-back below show that write keeps
        // sections it does not own.
        out.write("[Image]\nMAINPIC=a.bmp\n[Serveur]\n" + section.toUtf8());
        out.close();
        const ServerSettings read = DataSource::read(file);
        QTEST(read.useServer, "server");
        QTEST(read.port, "port");
        QTEST(read.sslMode, "ssl");
        // Written back as read, next to the other sections, and never with a password.
        DataSource::setPassword(QStringLiteral("s3cret"));
        QVERIFY(DataSource::write(file, read));
        // Cleared right after writing, so later rows and tests start without a password.
        DataSource::setPassword(QString());
        const ServerSettings again = DataSource::read(file);
        QCOMPARE(again.useServer, read.useServer);
        QCOMPARE(again.host, read.host);
        QCOMPARE(again.database, read.database);
        QCOMPARE(again.user, read.user);
        QCOMPARE(again.port, read.port);
        QCOMPARE(again.sslMode, read.sslMode);
        // out was closed after the first write, so reopening the same QFile reads the file exactly
        // as write left it.
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        QVERIFY(written.contains("MAINPIC=a.bmp"));
        QVERIFY(!written.contains("s3cret"));
    }

    // Native types holding the files' values, the descriptor's keys and indexes, and the
    // unique invoice-line code per contract.
    void serverTablesFollowTheDescriptor()
    {
        if (!TestServer::enabled())
            QSKIP("the server's own tables");
        TestDatabase db;
        // format_type gives the type name as PostgreSQL spells it, for example "character varying"
        // for a varchar column. The ?::regclass cast resolves the unquoted lower-case names below,
        // such as fctr.
        const QString typeOf = QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                              "WHERE attrelid = ?::regclass AND attname = ?");
        // Each entry is a table, a column and the expected type name.
        const QList<QStringList> columns = {{"fctr", "dated_ctr", "date"},
                                            {"fctr", "hred_ctr", "time without time zone"},
                                            {"fctr", "tarif", "bigint"},
                                            {"fctr", "kmar", "integer"},
                                            {"fcld", "blacklist", "smallint"},
                                            {"fcld", "user", "character varying"},
                                            {"fctr", "driver_1", "character varying"}};
        for (const QStringList &c : columns)
            QCOMPARE(db.scalar(typeOf, {c.at(0), c.at(1)}).toString(), c.at(2));
        // pg_get_indexdef returns the whole CREATE INDEX text, so one comparison checks the
        // index's table, method and key-column order.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT pg_get_indexdef('fctr_icarperiod'::regclass)")).toString(),
            QStringLiteral(
                "CREATE INDEX fctr_icarperiod ON public.fctr USING btree (car, etat, datef_ctr, dated_ctr)"));
        // Two contracts may use the same code '04'. Only the pair must be unique, so this insert
        // succeeds.
        db.exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE) VALUES ('0001', '04'), ('0002', '04')"));
        QSqlQuery again(db.db());
        // Repeating the pair ('0001', '04') must fail. 23505 is the standard SQLSTATE for a
        // unique-key violation.
        QVERIFY(!again.exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE) VALUES ('0001', '04')")));
        QCOMPARE(again.lastError().nativeErrorCode(), QStringLiteral("23505"));
    }

    // An index line added to the descriptor reaches a server database made before it; an
    // index lost there is made again; rows stay.
    void laterIndexLinesAreAdded()
    {
        if (!TestServer::enabled())
            QSKIP("the server's own tables");
        TestDatabase db;
        // Inserted first so the final check can show that both restructurings keep existing rows.
        db.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'AMRANI')"));
        // Dereferenced into a local value, so the index appended below changes only this copy and
        // not the descriptor's own table.
        Schema::Table fcld = *Schema::findTable(QStringLiteral("FCLD"));
        QVERIFY(tableMatchesDescription(QString(), fcld));
        Schema::Index byName;
        byName.name = QStringLiteral("iNom");
        // Key field numbers start at 1, so 2 names the table's second field.
        byName.keyFields = {2};
        fcld.indexes.append(byName);
        QString error;
        // The server does not have the new index yet, so the table no longer matches its
        // description.
        QVERIFY(!tableMatchesDescription(QString(), fcld, &error));
        // Only the altered FCLD is passed, so it is the only table that can be restructured.
        StructureCheckReport report = checkStructure(QString(), {fcld});
        QVERIFY2(report.ok(), qPrintable(report.failures.join(QLatin1Char('\n'))));
        QCOMPARE(report.restructured, QStringList{QStringLiteral("FCLD")});
        QVERIFY(tableMatchesDescription(QString(), fcld, &error));
        // The server lists the new index under its lower-case name, fcld_inom.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'fcld_inom'"))
                     .toInt(),
                 1);

        // Dropping one of FCTR's existing indexes makes the full check, run over the descriptor's
        // own tables, restructure FCTR and no other table.
        db.exec(QStringLiteral("DROP INDEX fctr_iclient"));
        report = checkStructure(QString());
        QVERIFY2(report.ok(), qPrintable(report.failures.join(QLatin1Char('\n'))));
        QCOMPARE(report.restructured, QStringList{QStringLiteral("FCTR")});
        // Rebuilding the indexes of a table that is already complete must also succeed.
        QVERIFY(rebuildTableIndexes(QString(), *Schema::findTable(QStringLiteral("FCTR")), &error));
        // The row inserted at the start survives both restructurings.
        QCOMPARE(db.scalar(QStringLiteral("SELECT NOM FROM FCLD")).toString(), QStringLiteral("AMRANI"));
    }

    // A table another counter holds (a save under way) while a start must add an index to
    // it: the start's structure check waits a while, then leaves the table as it is without
    // failing; the connection's own pass says so; the next start adds the index.
    void startGoesOnPastATableHeldElsewhere()
    {
        if (!TestServer::enabled())
            QSKIP("another counter's hold on a server table");
        TestDatabase db;
        // With this index gone, the next structure check has to alter FCTR.
        db.exec(QStringLiteral("DROP INDEX fctr_iinvoice"));
        TestServer::TableHold counter(QStringLiteral("UPDATE FCTR SET ETAT = ETAT"));
        // error() explains why the other connection could not take its hold, if it failed.
        QVERIFY2(counter.isHeld(), qPrintable(counter.error()));
        // Closed so the check and the open that follow run as they do when the program starts.
        RentDb::close();
        StructureCheckReport report = checkStructure(db.context().dataDir());
        QVERIFY2(report.ok(), qPrintable(report.failures.join(QLatin1Char('\n'))));
        // The held table is reported as busy rather than as a failure, and nothing is
        // restructured.
        QCOMPARE(report.busy, QStringList{QStringLiteral("FCTR")});
        QVERIFY(report.restructured.isEmpty());
        QStringList problems;
        QString error;
        QVERIFY2(RentDb::open(db.context().dataDir(), db.context().tempDir(), &problems, &error),
                 qPrintable(error));
        // Opening runs the check again and reports the busy table through problems, using the text
        // that busyTableMessage builds.
        QCOMPARE(problems, QStringList{RentDb::busyTableMessage(QStringLiteral("FCTR"))});
        // The counter's own statements do not inherit the wait.
        QCOMPARE(db.scalar(QStringLiteral("SELECT current_setting('lock_timeout')")).toString(),
                 QStringLiteral("0"));
        // Once the hold is released, the same check adds the missing index and no table is busy.
        counter.release();
        report = checkStructure(db.context().dataDir());
        QVERIFY(report.busy.isEmpty());
        QCOMPARE(report.restructured, QStringList{QStringLiteral("FCTR")});
        problems.clear();
        QVERIFY2(RentDb::open(db.context().dataDir(), db.context().tempDir(), &problems, &error),
                 qPrintable(error));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'fctr_iinvoice'"))
                .toInt(),
            1);
    }
};

QTEST_MAIN(TestServerSchema)
#include "tst_serverschema.moc"
