#include "promptrecorder.h"
#include "store/rentdb.h"
#include "testdirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

namespace
{

// The engine's own view of an attached file: 1 read-only, 0 writable, -1 not attached.
int engineReadOnly(const QSqlDatabase &db, const char *schema)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return -2;
    return sqlite3_db_readonly(*static_cast<sqlite3 *const *>(handle.constData()), schema);
}

} // namespace

class TestReadOnlyTable : public QObject
{
    Q_OBJECT
private slots:
    // The connection's settings are read back: a scratch database another program holds in
    // write-ahead-log mode cannot be set to a rollback journal, and that is reported instead
    // of leaving commits across the table files without their atomicity.
    void refusedSettingReported()
    {
        TestDatabase db;
        RentDb::close();
        const QString mainPath = QDir(db.context().tempDir()).filePath(RentDb::mainFileName());
        QFile::remove(mainPath);
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(mainPath).constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); BEGIN; SELECT * FROM t;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QStringList problems;
        QString error;
        const bool opened = RentDb::open(db.context().dataDir(), db.context().tempDir(), &problems, &error);
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QVERIFY(opened);
        QVERIFY2(problems.join('\n').contains(QStringLiteral("RentDB : PRAGMA journal_mode=DELETE")),
                 qPrintable(problems.join('\n')));

        // Without the holder every file gets both settings.
        problems.clear();
        QVERIFY(RentDb::open(db.context().dataDir(), db.context().tempDir(), &problems, &error));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        for (const QString &schema :
             {QStringLiteral("main"), QStringLiteral("FCTR"), QStringLiteral("FCLD")}) {
            QSqlQuery q(RentDb::database());
            QVERIFY(q.exec(QStringLiteral("PRAGMA \"%1\".journal_mode").arg(schema)) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA \"%1\".synchronous").arg(schema)) && q.next());
            QCOMPARE(q.value(0).toInt(), 2);
        }
    }

    // A table file that arrives read-only (copied from a CD, restored by another tool) is
    // writable by the time the connection attaches it, and a save to it works in the same run.
    void readOnlyFileIsAttachedWritable()
    {
        TestDatabase db;
        RentDb::close();
        const QString path = db.context().dataDir() + QStringLiteral("FCLD.DB");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));

        QStringList problems;
        QString error;
        QVERIFY(RentDb::open(db.context().dataDir(), db.context().tempDir(), &problems, &error));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
        QCOMPARE(engineReadOnly(RentDb::database(), "FCLD"), 0);
        QSqlQuery q(RentDb::database());
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'BENALI')")),
                 qPrintable(q.lastError().text()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT NOM FROM FCLD WHERE CODE = '0001'")).toString(),
                 QStringLiteral("BENALI"));
        // The other permission bits are kept.
        QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    }
};

QTEST_MAIN(TestReadOnlyTable)
#include "tst_readonlytable.moc"
