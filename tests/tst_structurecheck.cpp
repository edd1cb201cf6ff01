/*
 * Tests checkStructure and the Schema descriptor against SQLite files in a temporary directory.
 * Each test builds, alters or damages table files through ScopedConnection, runs checkStructure
 * over the directory (for every described table, or only for a given list), then inspects the
 * returned report and reads the files back. The helpers below open a fresh connection for each
 * query, so they see whatever the check just wrote. The cases cover creating missing tables,
 * rebuilding an out-of-date table while keeping rows and undescribed columns, adding columns and
 * indexes in place, leaving a table unchanged when a rebuild fails, and skipping a file that is
 * not a database.
 */
#include "store/schema.h"
#include "store/scopedconnection.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace
{

QStringList columnsOf(const QString &file, const QString &table)
{
    ScopedConnection c(file, true);
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList out;
    while (q.next())
        out << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    return out;
}

// Lists the table's explicit indexes by name in sorted order. The "sql IS NOT NULL" filter drops
// SQLite's automatic indexes for PRIMARY KEY and UNIQUE constraints, whose sql is null, so a
// primary key never shows up here.
QStringList indexesOf(const QString &file, const QString &table)
{
    ScopedConnection c(file, true);
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='%1' AND sql IS "
                          "NOT NULL ORDER BY name")
               .arg(table));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Returns whether the statement succeeded. Tests use it both to build fixtures and to assert that
// a statement is rejected.
bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

} // namespace

class TestStructureCheck : public QObject
{
    Q_OBJECT
private slots:
    // Checks the parsed descriptor: ten tables in a fixed order, lookup by a lowercase name,
    // FCTR's field list, and the iClient index. keyFields holds {5} while Client sits at
    // zero-based position 4 of fields.
    void descriptorParses()
    {
        const auto &tables = Schema::tables();
        QStringList files;
        for (const auto &t : tables)
            files << t.fileName;
        QCOMPARE(files, (QStringList{"FREF.DB", "FDEP.DB", "FUSERS.DB", "FENTRETIEN.db", "FCARS.DB",
                                     "FDRIVER.DB", "FCLD.DB", "DRIVER.db", "FFACT.DB", "FCTR.DB"}));
        const Schema::Table *fctr = Schema::findTable(QStringLiteral("fctr"));
        QVERIFY(fctr);
        QCOMPARE(fctr->fields.size(), 23);
        QCOMPARE(fctr->fields.at(4).name, QStringLiteral("Client"));
        QCOMPARE(fctr->fields.at(4).size, 5);
        bool hasClientIndex = false;
        for (const auto &idx : fctr->indexes)
            if (idx.name == QLatin1String("iClient"))
                hasClientIndex = idx.keyFields == QVector<int>{5} && idx.caseInsensitive && !idx.unique;
        QVERIFY(hasClientIndex);
        // Every "object Table: " line in the raw descriptor must name the file of the table at the
        // same position. mid(14) strips that 14-character prefix.
        int blocks = 0;
        for (const QString &line : Schema::descriptorLines())
            if (line.startsWith(QLatin1String("object Table: ")))
                QCOMPARE(line.mid(14), files.at(blocks++));
        QCOMPARE(blocks, 10);
    }

    void createsEveryTableOnAnEmptyDirectory()
    {
        QTemporaryDir dir;
        const StructureCheckReport report = checkStructure(dir.path());
        QVERIFY2(report.ok(), qPrintable(report.failures.join('\n')));
        QCOMPARE(report.created.size(), 10);
        const QString fcld = dir.filePath(QStringLiteral("FCLD.DB"));
        // Declared types come through as written in the descriptor. For example MONEY survives on
        // FDEP's last column, since SQLite accepts any type name.
        QCOMPARE(columnsOf(fcld, QStringLiteral("FCLD")).mid(0, 3),
                 (QStringList{"Code VARCHAR(4)", "Nom VARCHAR(40)", "DN DATE"}));
        QCOMPARE(columnsOf(dir.filePath(QStringLiteral("FDEP.DB")), QStringLiteral("FDEP")).last(),
                 QStringLiteral("Montant MONEY"));
        QCOMPARE(indexesOf(dir.filePath(QStringLiteral("FCTR.DB")), QStringLiteral("FCTR"))
                     .contains(QStringLiteral("iClient")),
                 true);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("FENTRETIEN.db"))));

        // Primary keys are unique and case-sensitive; tables without keys take duplicates.
        ScopedConnection c(fcld);
        QVERIFY(run(c.database(), QStringLiteral("INSERT INTO FCLD (Code) VALUES ('0001')")));
        QVERIFY(!run(c.database(), QStringLiteral("INSERT INTO FCLD (Code) VALUES ('0001')")));
        QVERIFY(run(c.database(), QStringLiteral("INSERT INTO FCLD (Code) VALUES ('000a')")));
        QVERIFY(run(c.database(), QStringLiteral("INSERT INTO FCLD (Code) VALUES ('000A')")));
        ScopedConnection d(dir.filePath(QStringLiteral("FDEP.DB")));
        QVERIFY(run(d.database(), QStringLiteral("INSERT INTO FDEP (Code) VALUES ('000001')")));
        QVERIFY(run(d.database(), QStringLiteral("INSERT INTO FDEP (Code) VALUES ('000001')")));

        // A second check finds nothing to do.
        const StructureCheckReport again = checkStructure(dir.path());
        QVERIFY(again.ok());
        QVERIFY(again.created.isEmpty());
        QVERIFY(again.restructured.isEmpty());
    }

    // An out-of-date FCTR must be rebuilt to the description without losing rows or the columns
    // the description does not list.
    void restructuresKeepingRowsAndUndescribedFields()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FCTR.DB"));
        {
            // An older FCTR: no NB field, an extra index, the two driver fields of the contract screen.
            ScopedConnection c(path);
            QVERIFY(
                run(c.database(), QStringLiteral("CREATE TABLE FCTR (NumCTR VARCHAR(6), Annee VARCHAR(4), "
                                                 "DateCtr DATE, Etat VARCHAR(1), Client VARCHAR(5), "
                                                 "Car VARCHAR(3), DateD_Ctr DATE, HreD_Ctr TIME, DateF_Ctr "
                                                 "DATE, HreF_Ctr TIME, Tarif MONEY, KmSup SMALLINT, "
                                                 "TarifKmSup MONEY, Tva MONEY, Remise MONEY, Avance MONEY, "
                                                 "Caution MONEY, Domage MONEY, MP VARCHAR(1), "
                                                 "RefMP VARCHAR(20), KmDp INTEGER, KmAr INTEGER, DRIVER_1 "
                                                 "CHAR(2), DRIVER_2 CHAR(2), PRIMARY KEY (NumCTR))")));
            QVERIFY(run(c.database(), QStringLiteral("CREATE INDEX iOld ON FCTR (Car)")));
            // arg(i, 4, 10, '0') pads NumCTR to "0001".."0050". In the Client literal, '' is an
            // escaped quote, so the stored value is "C'0001". Tarif is i*10000.
            for (int i = 1; i <= 50; ++i)
                QVERIFY(run(c.database(),
                            QStringLiteral("INSERT INTO FCTR (NumCTR, Client, Tarif, DRIVER_1, DRIVER_2) "
                                           "VALUES ('%1', 'C''%1', %2, '01', '02')")
                                .arg(i, 4, 10, QLatin1Char('0'))
                                .arg(i * 10000)));
        }
        const Schema::Table *fctr = Schema::findTable(QStringLiteral("FCTR"));
        // Passing {*fctr} limits the check to this one table, so restructured can only name FCTR.
        QVERIFY(!tableMatchesDescription(path, *fctr));
        const StructureCheckReport report = checkStructure(dir.path(), {*fctr});
        QVERIFY2(report.ok(), qPrintable(report.failures.join('\n')));
        QCOMPARE(report.restructured, QStringList{"FCTR"});
        QVERIFY(tableMatchesDescription(path, *fctr));

        const QStringList columns = columnsOf(path, QStringLiteral("FCTR"));
        // The 23 described fields fill positions 0 to 22, with NB last. The undescribed DRIVER_1
        // and DRIVER_2 from the old table are appended after them.
        QCOMPARE(columns.at(22), QStringLiteral("NB VARCHAR(150)"));
        QCOMPARE(columns.mid(23), (QStringList{"DRIVER_1 CHAR(2)", "DRIVER_2 CHAR(2)"}));
        const QStringList indexes = indexesOf(path, QStringLiteral("FCTR"));
        // An index the description lacks is dropped, and described ones are built.
        QVERIFY(!indexes.contains(QStringLiteral("iOld")));
        QVERIFY(indexes.contains(QStringLiteral("iClient")));

        ScopedConnection c(path, true);
        QSqlQuery q(c.database());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), sum(Tarif), min(Client), max(DRIVER_2) FROM FCTR")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 50);
        // The sum of 1..50 is 1275, so the rebuilt rows must total 1275*10000 = 12,750,000 for
        // Tarif. min(Client) checks that the quoted value survived the copy.
        QCOMPARE(q.value(1).toLongLong(), qint64(1275 * 10000));
        QCOMPARE(q.value(2).toString(), QStringLiteral("C'0001"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("02"));
    }

    // The rental record's drivers: present on a new table, added to an older one that
    // matches its description otherwise, its rows getting empty codes.
    void addsTheDriverColumnsToRentalRecords()
    {
        QTemporaryDir dir;
        const Schema::Table *fctr = Schema::findTable(QStringLiteral("FCTR"));
        QVERIFY(checkStructure(dir.path(), {*fctr}).ok());
        const QString path = dir.filePath(QStringLiteral("FCTR.DB"));
        QCOMPARE(columnsOf(path, QStringLiteral("FCTR")).mid(23),
                 (QStringList{"DRIVER_1 CHAR(2)", "DRIVER_2 CHAR(2)"}));
        {
            ScopedConnection c(path);
            // Dropping both driver columns leaves a table that matches the description except for
            // those two columns.
            QVERIFY(run(c.database(), QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_1")));
            QVERIFY(run(c.database(), QStringLiteral("ALTER TABLE FCTR DROP COLUMN DRIVER_2")));
            QVERIFY(run(c.database(),
                        QStringLiteral("INSERT INTO FCTR (NumCTR, Client) VALUES ('0001', '0007')")));
        }
        const StructureCheckReport report = checkStructure(dir.path(), {*fctr});
        QVERIFY2(report.ok(), qPrintable(report.failures.join('\n')));
        // An empty restructured list shows the columns are added in place rather than through a
        // rebuild.
        QVERIFY(report.restructured.isEmpty());
        QCOMPARE(columnsOf(path, QStringLiteral("FCTR")).mid(23),
                 (QStringList{"DRIVER_1 CHAR(2)", "DRIVER_2 CHAR(2)"}));
        ScopedConnection c(path, true);
        QSqlQuery q(c.database());
        QVERIFY(q.exec(QStringLiteral("SELECT Client, DRIVER_1, DRIVER_2 FROM FCTR")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0007"));
        // Existing rows get an empty string in the added columns, not NULL.
        QVERIFY(!q.value(1).isNull() && q.value(1).toString().isEmpty());
        QVERIFY(!q.value(2).isNull() && q.value(2).toString().isEmpty());
    }

    void anIndexAddedToTheDescriptorIsBuiltOnAnExistingTable()
    {
        // A rental file written before the start-date index and the list and guard indexes
        // existed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FCTR.DB"));
        // Takes a copy of the FCTR description and strips the five later indexes. remove_if moves
        // the kept entries to the front, so end minus removed counts the dropped ones. That count
        // equals 5 only if every name in later exists in the descriptor.
        Schema::Table older = *Schema::findTable(QStringLiteral("FCTR"));
        const QStringList later{"iDateD", "iDateFCtr", "iHreD", "iHreF", "iClientCtr"};
        const auto removed = std::remove_if(older.indexes.begin(), older.indexes.end(),
                                            [&](const Schema::Index &i) { return later.contains(i.name); });
        QCOMPARE(int(older.indexes.end() - removed), int(later.size()));
        older.indexes.erase(removed, older.indexes.end());
        QVERIFY(checkStructure(dir.path(), {older}).ok());
        {
            ScopedConnection c(path);
            // Twenty rows with DateD_Ctr on days 01 to 20 of one month. The days are zero-padded
            // so that text comparison orders them correctly.
            for (int i = 1; i <= 20; ++i)
                QVERIFY(run(c.database(),
                            QStringLiteral("INSERT INTO FCTR (NumCTR, DateD_Ctr) VALUES ('%1', '2026-03-%2')")
                                .arg(i, 4, 10, QLatin1Char('0'))
                                .arg(i, 2, 10, QLatin1Char('0'))));
        }
        const Schema::Table &fctr = *Schema::findTable(QStringLiteral("FCTR"));
        QVERIFY(!tableMatchesDescription(path, fctr));
        const StructureCheckReport report = checkStructure(dir.path(), {fctr});
        QVERIFY2(report.ok(), qPrintable(report.failures.join('\n')));
        // Building missing indexes is reported as a restructure, even though no column changed.
        QCOMPARE(report.restructured, QStringList{"FCTR"});
        // The full sorted set of thirteen explicit indexes, the five new ones included.
        QCOMPARE(indexesOf(path, QStringLiteral("FCTR")),
                 (QStringList{"iCarKm", "iCarPeriod", "iCaution", "iClient", "iClientCtr", "iClientDate",
                              "iDateCtr", "iDateD", "iDateDF", "iDateF", "iDateFCtr", "iHreD", "iHreF"}));
        ScopedConnection c(path, true);
        QSqlQuery q(c.database());
        QVERIFY(q.exec(QStringLiteral(
                    "EXPLAIN QUERY PLAN SELECT NumCTR FROM FCTR WHERE DateD_Ctr BETWEEN '2026-03-05' "
                    "AND '2026-03-09'")) &&
                q.next());
        // Column 3 of an EXPLAIN QUERY PLAN row is the detail text. It must name iDateD, showing
        // the planner uses the new index for the range.
        QVERIFY2(q.value(3).toString().contains(QStringLiteral("iDateD")), qPrintable(q.value(3).toString()));
        // Resets the plan query so q can run the count next.
        q.finish();
        QVERIFY(q.exec(QStringLiteral(
                    "SELECT count(*) FROM FCTR WHERE DateD_Ctr BETWEEN '2026-03-05' AND '2026-03-09'")) &&
                q.next());
        // BETWEEN is inclusive, so days 05 through 09 give 5 rows.
        QCOMPARE(q.value(0).toInt(), 5);
    }

    void aFailedRestructureLeavesTheTableAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FCLD.DB"));
        {
            // No primary key and two rows of the same code: the rebuild with its key must fail.
            ScopedConnection c(path);
            QVERIFY(
                run(c.database(), QStringLiteral("CREATE TABLE FCLD (Code VARCHAR(4), Nom VARCHAR(40))")));
            QVERIFY(run(c.database(), QStringLiteral("INSERT INTO FCLD VALUES ('0001', 'A')")));
            QVERIFY(run(c.database(), QStringLiteral("INSERT INTO FCLD VALUES ('0001', 'B')")));
        }
        const StructureCheckReport report =
            checkStructure(dir.path(), {*Schema::findTable(QStringLiteral("FCLD"))});
        // Exactly one failure, prefixed by the file name and " : ".
        QCOMPARE(report.failures.size(), 1);
        QVERIFY(report.failures.first().startsWith(QStringLiteral("FCLD.DB : ")));
        // The original two columns and both duplicate rows remain, so the failed rebuild changed
        // nothing.
        QCOMPARE(columnsOf(path, QStringLiteral("FCLD")),
                 (QStringList{"Code VARCHAR(4)", "Nom VARCHAR(40)"}));
        ScopedConnection c(path, true);
        QSqlQuery q(c.database());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM FCLD")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void skipsAFileThatIsNotADatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FREF.DB"));
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 200 copies of a 43-byte text line give 8600 bytes with no SQLite header.
        const QByteArray bytes = QByteArray("This is not a database at all, just text.\n").repeated(200);
        junk.write(bytes);
        junk.close();
        const StructureCheckReport report = checkStructure(dir.path());
        // The damaged file yields one failure with this message, while the other nine tables are
        // still created.
        QCOMPARE(report.failures.size(), 1);
        QVERIFY2(report.failures.first().startsWith(
                     QStringLiteral("La table FREF (fichier FREF.DB) est endommagée")),
                 qPrintable(report.failures.first()));
        QCOMPARE(report.created.size(), 9);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The file's bytes are compared with what was written, showing the check neither overwrote
        // nor reinitialised it.
        QCOMPARE(again.readAll(), bytes);
    }
};

// Runs the test slots without a GUI application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStructureCheck)
#include "tst_structurecheck.moc"
