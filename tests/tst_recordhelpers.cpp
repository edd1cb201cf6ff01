/*
 * Unit tests for the shared record helpers: next-code generation, decimal truncation, numeric and
 * padding text helpers, the weekday mapping, client and reference lookups, loading the current
 * car, pattern-based file deletion and saved form placement. Each database test builds its own
 * TestDatabase and a PromptRecorder, so the rows a helper reads and any prompt it raises are
 * captured per test and compared. An empty prompt list means the helper showed nothing. The
 * data-driven cases pair a _data slot, which declares columns and rows, with the slot of the same
 * name, which fetches them.
 */
#include "core/formplacement.h"
#include "core/recordhelpers.h"
#include "promptrecorder.h"
#include "records/carrecords.h"
#include "records/codes.h"
#include "testdirs.h"

#include <QFile>
#include <QtTest>

class TestRecordHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a table, the width passed to NextCode, the codes already stored, the code
    // expected back and the one prompt text expected. The rows pin the increment rule: the last
    // character steps first, digits run 0 to 9 and then carry, and letters run A to Z with Z
    // wrapping to A and carrying. A carry off the first character is dropped, so A9 gives B0, AZ
    // gives BA, 9Z gives 0A and 99 gives 00.
    void nextCode_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // An empty error column means the helper must raise no prompt at all.
        const QString none;
        QTest::newRow("empty table") << "FCLD" << 4 << QStringList{} << "0001" << none;
        QTest::newRow("after the largest")
            << "FCLD" << 4 << QStringList{"0001", "0002", "0003", "0004", "0005", "0006", "0007"} << "0008"
            << none;
        QTest::newRow("gaps are not filled") << "FCLD" << 4 << QStringList{"0001", "0003"} << "0004" << none;
        QTest::newRow("digit carries into letter") << "FFACT" << 2 << QStringList{"A9"} << "B0" << none;
        QTest::newRow("Z wraps and carries") << "FFACT" << 2 << QStringList{"AZ"} << "BA" << none;
        QTest::newRow("carry runs out") << "FFACT" << 2 << QStringList{"9Z"} << "0A" << none;
        QTest::newRow("wraps to zero") << "FFACT" << 2 << QStringList{"99"} << "00" << none;
        // The largest code, 9999, wraps to 0000, which already exists, and so does 0001, so the
        // search keeps stepping until it reaches the unused 0002.
        QTest::newRow("wraps and walks up")
            << "FCLD" << 4 << QStringList{"9999", "0000", "0001"} << "0002" << none;
        // Lower-case letters pass untouched when the increment never reaches them: only the last
        // character changes, from 1 to 2.
        QTest::newRow("unvisited lower case") << "FCLD" << 4 << QStringList{"00a1"} << "00a2" << none;
        // Here the increment has to step the lower-case a itself, so NextCode returns an empty
        // string and raises one prompt naming the code.
        QTest::newRow("visited lower case") << "FCLD" << 4 << QStringList{"000a"} << ""
                                            << "Code Incorrect ! 000a";
        // A stored code longer than the requested width is stepped at its full length, 1234 to
        // 1235, and is not cut to three characters.
        QTest::newRow("wider code kept whole") << "FCARS" << 3 << QStringList{"1234"} << "1235" << none;
        // The expected 000011 is one past 000010, so the short code 9 does not decide the result
        // even though it sorts last as text.
        QTest::newRow("largest is text order")
            << "FDEP" << 6 << QStringList{"000009", "000010", "9"} << "000011" << none;
    }
    // The table name is formatted into the statement and each code is bound as a parameter. The
    // slot then checks both the returned code and the exact list of prompt texts.
    void nextCode()
    {
        QFETCH(QString, table);
        QFETCH(int, width);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        TestDatabase db;
        PromptRecorder prompts;
        for (const QString &code : existing)
            db.exec(QStringLiteral("INSERT INTO %1 (CODE) VALUES (?)").arg(table), {code});
        QCOMPARE(NextCode(db.db(), table, QStringLiteral("CODE"), width), expected);
        QCOMPARE(prompts.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    // FFACT holding every two-digit code from 00 to 99 leaves no free value of width 2. NextCode
    // must then return an empty string and raise exactly one prompt tagged as an error.
    void nextCodeStopsOnAFullCodeSpace()
    {
        TestDatabase db;
        PromptRecorder prompts;
        // Padding i to width 2 with zeros yields 00, 01, up to 99.
        for (int i = 0; i < 100; ++i)
            db.exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE) VALUES ('0001', ?)"),
                    {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))});
        QCOMPARE(NextCode(db.db(), QStringLiteral("FFACT"), QStringLiteral("CODE"), 2), QString());
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.entries().first().startsWith(QStringLiteral("error: ")));
    }

    // Detaching the FCARS database makes its table unknown to the connection. NextCode must return
    // an empty string and raise one prompt that carries the engine's no such table text.
    void nextCodeReportsAMissingTable()
    {
        LOCAL_FILES_ONLY("detaches a table file");
        TestDatabase db;
        PromptRecorder prompts;
        db.exec(QStringLiteral("DETACH DATABASE FCARS"));
        QCOMPARE(NextCode(db.db(), QStringLiteral("FCARS"), QStringLiteral("CODE"), 3), QString());
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.texts().first().contains(QStringLiteral("no such table")));
    }

    // TruncDecimals cuts toward zero instead of rounding, so 12.349 at 2 decimals gives 12.34 and
    // -5.7 at 0 gives -5. The products 0.29 x 100 and 1.15 x 100 land just below 29 and 115 in
    // binary, and they must still give the whole value. Exponent-form input comes back as it is.
    void truncDecimals_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("cut, not rounded") << 2 << 12.349 << 12.34;
        QTest::newRow("10.999") << 2 << 10.999 << 10.99;
        QTest::newRow("whole") << 0 << 123.46 << 123.0;
        QTest::newRow("negative towards zero") << 0 << -5.7 << -5.0;
        QTest::newRow("binary noise of 0.29 x 100") << 2 << 0.29 * 100 << 29.0;
        QTest::newRow("1.15 x 100") << 0 << 1.15 * 100 << 115.0;
        QTest::newRow("no decimals") << 2 << 500.0 << 500.0;
        QTest::newRow("exponent form unchanged") << 2 << 1e-7 << 1e-7;
        // 1234.56 x 19 / 100 is 234.5664, which is cut to 234.56.
        QTest::newRow("TVA of 1234.56 at 19%") << 2 << 1234.56 * 19 / 100 << 234.56;
    }
    void truncDecimals()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, expected);
        // QCOMPARE on doubles allows a small relative tolerance, so this checks the kept digits
        // and not the last binary bits.
        QCOMPARE(TruncDecimals(decimals, value), expected);
    }

    // NumericText keeps the sign, digits and point and drops spaces and trailing currency text.
    // PadLeft fills on the left up to the width and leaves longer text whole. IsNumber accepts
    // surrounding spaces and a point, and it rejects a comma, empty text and non-numeric text that
    // contains a point.
    void textHelpers()
    {
        QCOMPARE(NumericText(QStringLiteral(" 12 345.60 DA")), QStringLiteral("12345.60"));
        QCOMPARE(NumericText(QStringLiteral("-1 234.5 DA")), QStringLiteral("-1234.5"));
        QCOMPARE(NumericText(QString()), QString());
        QCOMPARE(PadLeft(QStringLiteral("12"), QStringLiteral("0"), 4), QStringLiteral("0012"));
        QCOMPARE(PadLeft(QStringLiteral("12345"), QStringLiteral("0"), 4), QStringLiteral("12345"));
        QCOMPARE(PadLeft(QStringLiteral("7"), QStringLiteral(" "), 3), QStringLiteral("  7"));
        QVERIFY(IsNumber(QStringLiteral("12.5")));
        QVERIFY(IsNumber(QStringLiteral(" -3 ")));
        QVERIFY(!IsNumber(QStringLiteral("1,5")));
        QVERIFY(!IsNumber(QString()));
        QVERIFY(!IsNumber(QStringLiteral("P.C")));
    }

    // WeekdayIndex maps a Sunday-first day number in 1..7 to a Monday-first one, so Sunday 1
    // becomes 7, Monday 2 becomes 1 and Saturday 7 becomes 6.
    void weekdayIndex_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("index");
        QTest::newRow("Sunday") << 1 << 7;
        QTest::newRow("Monday") << 2 << 1;
        QTest::newRow("Wednesday") << 4 << 3;
        QTest::newRow("Saturday") << 7 << 6;
    }
    void weekdayIndex()
    {
        QFETCH(int, day);
        QFETCH(int, index);
        QCOMPARE(WeekdayIndex(day), index);
    }

    void lookups()
    {
        TestDatabase db;
        PromptRecorder prompts;
        db.exec(QStringLiteral(
            "INSERT INTO FCLD (CODE, NOM, ADR) VALUES ('0001', 'D''ARTAGNAN', 'Rue d''Alger')"));
        db.exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', '16', 'ALGER')"));
        db.exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('AUTRE', '31', 'ORAN')"));
        QCOMPARE(LookupClientName(db.db(), QStringLiteral("0001")), QStringLiteral("D'ARTAGNAN"));
        QCOMPARE(LookupClientAddress(db.db(), QStringLiteral("0001")), QStringLiteral("Rue d'Alger"));
        QCOMPARE(LookupClientName(db.db(), QStringLiteral("0002")), QStringLiteral("???"));
        QCOMPARE(LookupClientName(db.db(), QStringLiteral("   ")), QStringLiteral("???"));
        QCOMPARE(LookupClientName(db.db(), QStringLiteral("' OR '1'='1")), QStringLiteral("???"));
        QCOMPARE(LookupWilayaName(db.db(), QStringLiteral("16")), QStringLiteral("ALGER"));
        QCOMPARE(LookupWilayaName(db.db(), QStringLiteral("31")), QStringLiteral("???"));
        QVERIFY(prompts.entries().isEmpty());
    }

    void loadCurrentCar()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM) VALUES "
                               "('001', 'CLIO', '12345-116-16', 'RENAULT', 'VF1234', 35000000, 300)"));
        LoadCurrentCar(db.db(), QStringLiteral("001"));
        QCOMPARE(CurrentCar().DESIG, QStringLiteral("CLIO"));
        QCOMPARE(CurrentCar().TARIF, Money::fromUnits(3500));
        QCOMPARE(int(CurrentCar().KM), 300);
        LoadCurrentCar(db.db(), QStringLiteral("999"));
        QCOMPARE(CurrentCar().CODE, QString());
        QCOMPARE(CurrentCar().DESIG, QStringLiteral("????"));
        QCOMPARE(CurrentCar().IMMAT, QStringLiteral("????"));
        QCOMPARE(CurrentCar().MARQUE, QString());
        QCOMPARE(CurrentCar().NOSERIE, QString());
        QCOMPARE(CurrentCar().TARIF, Money());
        QCOMPARE(int(CurrentCar().KM), 0);
    }

    // Five empty files are created. The pattern *.tmp must remove a.tmp and the dot-prefixed
    // .hidden.tmp and keep keep.db. The pattern *.* must then remove every remaining file,
    // including noext, which has no dot.
    void deleteFiles()
    {
        TestProgramDir dir;
        const QString d = dir.path() + QStringLiteral("/");
        for (const char *name : {"a.tmp", "b.TMP", "keep.db", ".hidden.tmp", "noext"}) {
            QFile f(d + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        DeleteFiles(d, QStringLiteral("*.tmp"));
        QVERIFY(!QFile::exists(d + QStringLiteral("a.tmp")));
        QVERIFY(!QFile::exists(d + QStringLiteral(".hidden.tmp")));
        QVERIFY(QFile::exists(d + QStringLiteral("keep.db")));
        DeleteFiles(d, QStringLiteral("*.*"));
        QVERIFY(!QFile::exists(d + QStringLiteral("keep.db")));
        QVERIFY(!QFile::exists(d + QStringLiteral("noext")));
        // A directory that does not exist: no check follows, so the call only has to return.
        DeleteFiles(d + QStringLiteral("missing/"), QStringLiteral("*.*"));
    }

    // load returns the designed rectangle when the INI file or its section has no entry, and the
    // saved rectangle once save has written one. With the last argument true, only the saved
    // position is used and the designed size is kept, which gives 50,60 at 300x200.
    void formPlacement()
    {
        TestProgramDir dir;
        const QString ini = dir.path() + QStringLiteral("/KALVIS.INI");
        const QRect designed(10, 20, 300, 200);
        QCOMPARE(FormPlacement::load(ini, QStringLiteral("frmNew_Plan"), designed, false), designed);
        FormPlacement::save(ini, QStringLiteral("frmNew_Plan"), QRect(50, 60, 700, 500));
        QCOMPARE(FormPlacement::load(ini, QStringLiteral("frmNew_Plan"), designed, false),
                 QRect(50, 60, 700, 500));
        QCOMPARE(FormPlacement::load(ini, QStringLiteral("frmNew_Plan"), designed, true),
                 QRect(50, 60, 300, 200));
        QCOMPARE(FormPlacement::load(ini, QStringLiteral("frmOther"), designed, false), designed);

        QFile garbage(ini);
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The explicit length makes write copy bytes past the embedded zeros instead of treating
        // the literal as a string that ends at the first one.
        garbage.write("[frmNew_Plan]\nTOP=abc\nLEFT=\x01\xff\nWIDTH=-\n\x00\x00[[[\n", 40);
        garbage.close();
        // Unparseable values in the section fall back to the designed rectangle, and readInt
        // returns its default of 24 for a key that is absent.
        QCOMPARE(FormPlacement::load(ini, QStringLiteral("frmNew_Plan"), designed, false), designed);
        QCOMPARE(FormPlacement::readInt(ini, QStringLiteral("INFOS"), QStringLiteral("PLAN_COLWIDTH"), 24),
                 24);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, because none of these tests need
// widgets.
QTEST_GUILESS_MAIN(TestRecordHelpers)
#include "tst_recordhelpers.moc"
