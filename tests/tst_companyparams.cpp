/*
 * Checks the 400-byte company parameters file: decoding from fixed offsets, re-encoding the same
 * significant bytes, and cutting texts to their capacity. It also covers LoadCompanyParameters on
 * a missing, valid or short file, and the TfrmOption screen's defaults, bounds, key handling,
 * saving, and refusal of characters the file cannot store. Loader and screen tests each use a
 * fresh TestProgramDir and its paramsFilePath. LoadCompanyParameters fills what
 * CompanyParameters() returns afterwards. Messages are captured by a PromptRecorder created before
 * the calls whose prompts it must see.
 */
#include "app/tfrmoption.h"
#include "core/companyparams.h"
#include "promptrecorder.h"
#include "testdirs.h"
#include "widgets/widgetmoneyedit.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // If the file cannot be opened, the result is an empty array, so a missing file compares equal
    // to empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed open fails the test, but QVERIFY returns only from this helper; the caller carries
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// PromptRecorder entries carry an "error: " prefix, which the missing-file check adds in front of
// this text.
const QString NoFileMessage = QStringLiteral("Vous devez saisir vos paramétres !");

} // namespace

class TestCompanyParams : public QObject
{
    Q_OBJECT
private:
    // QFINDTESTDATA locates the fixture relative to the test's source or build directory.
    QByteArray fixture() const { return readAll(QFINDTESTDATA("data/params_fixture.bin")); }

private slots:
    void decodesTheRecordAtItsOffsets()
    {
        CompanyParametersRecord r;
        QVERIFY(CompanyParametersFile::decode(fixture(), &r));
        QCOMPARE(r.Statut, QStringLiteral("LOCATION DE VEHICULE SARL"));
        QCOMPARE(r.RC, QStringLiteral("R.C : 16/00-1234567B12"));
        QCOMPARE(r.RIB, QStringLiteral("C.B : 0012345"));
        QCOMPARE(r.MF, QStringLiteral("M.F : 000116"));
        QCOMPARE(r.AI, QStringLiteral("A.I : 16123"));
        QCOMPARE(r.Adr, QStringLiteral("12 Rue Didouche Mourad"));
        QCOMPARE(r.Tel, QStringLiteral("021 00 00 00"));
        QCOMPARE(r.Fax, QStringLiteral("021 11 11 11"));
        QCOMPARE(r.Mob, QStringLiteral("0550 00 00 00"));
        QCOMPARE(r.Capital, QStringLiteral("Capital 1 000 000 DA"));
        QCOMPARE(r.Ville, QStringLiteral("Médéa €"));
        QCOMPARE(r.PxKmSup, Money::fromUnits(1200));
        QCOMPARE(r.Tva, Money::fromUnits(45));
        QCOMPARE(r.Formule, QStringLiteral("MT*1/100"));
    }

    void encodesTheSameSignificantBytes()
    {
        const QByteArray original = fixture();
        CompanyParametersRecord r;
        QVERIFY(CompanyParametersFile::decode(original, &r));
        const QByteArray encoded = CompanyParametersFile::encode(r);
        QCOMPARE(encoded.size(), 400);
        // Each pair is a start offset and a capacity. The byte at the start is read as a length n,
        // and only that byte plus the n bytes after it are compared, so padding past the text may
        // differ. For example, for {61, 25} with a length byte of 12, bytes 61..73 are compared.
        const int textSlots[][2] = {{0, 60},   {61, 25},  {87, 25},  {113, 20}, {134, 15}, {150, 60},
                                    {211, 25}, {237, 15}, {253, 25}, {279, 30}, {310, 40}, {368, 15}};
        for (const auto &slot : textSlots) {
            const int length = static_cast<unsigned char>(original.at(slot[0]));
            QCOMPARE(encoded.mid(slot[0], length + 1), original.mid(slot[0], length + 1));
        }
        // These 16 bytes have no length prefix and are compared whole.
        QCOMPARE(encoded.mid(352, 16), original.mid(352, 16));
        QCOMPARE(int(encoded.at(384)), 0); // the reserved field is written empty
    }

    void textsAreCutToTheirCapacity()
    {
        CompanyParametersRecord r = CompanyParametersRecord::fileDefaults();
        r.Adr = QString(70, QLatin1Char('A'));
        r.Formule = QStringLiteral("0123456789ABCDEFGHIJ");
        CompanyParametersRecord back;
        QVERIFY(CompanyParametersFile::decode(CompanyParametersFile::encode(r), &back));
        // 70 characters come back as the first 60, and the 20-character formula comes back as its
        // first 15.
        QCOMPARE(back.Adr, QString(60, QLatin1Char('A')));
        QCOMPARE(back.Formule, QStringLiteral("0123456789ABCDE"));
    }

    void loaderBoundsAndMessages()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        {
            // Each block has its own recorder, so each one sees only its own prompts.
            PromptRecorder prompts;
            LoadCompanyParameters(path);
            QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: ") + NoFileMessage});
            // On a missing file the loader keeps these defaults: "R.C : 00000", Tva 19, PxKmSup
            // 15, Formule "0". It does not create the file.
            QCOMPARE(CompanyParameters().RC, QStringLiteral("R.C : 00000"));
            QCOMPARE(CompanyParameters().Tva, Money::fromUnits(19));
            QCOMPARE(CompanyParameters().PxKmSup, Money::fromUnits(15));
            QCOMPARE(CompanyParameters().Formule, QStringLiteral("0"));
            QVERIFY(!QFile::exists(path));
        }
        {
            writeAll(path, fixture());
            PromptRecorder prompts;
            LoadCompanyParameters(path);
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(CompanyParameters().Tva, Money());                    // 45 is above 40
            QCOMPARE(CompanyParameters().PxKmSup, Money::fromUnits(1200)); // kept: the bound is 1500
            QCOMPARE(CompanyParameters().Ville, QStringLiteral("Médéa €"));
        }
        {
            // The file is one byte short of the 400-byte record.
            const QByteArray shortFile = fixture().left(399);
            writeAll(path, shortFile);
            PromptRecorder prompts;
            LoadCompanyParameters(path);
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(prompts.entries().first().startsWith(
                QStringLiteral("error: Le fichier des paramètres est incomplet")));
            // Statut falls back to the default rather than the fixture's "… SARL", and the short
            // file is left exactly as written.
            QCOMPARE(CompanyParameters().Statut, QStringLiteral("LOCATION DE VEHICULE"));
            QCOMPARE(readAll(path), shortFile);
        }
    }

    void screenOnAMissingFileWritesTheDefaults()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        PromptRecorder prompts;
        {
            // The screen lives in its own scope, so it is destroyed before the file is checked.
            TfrmOption screen(path);
            screen.show();
            // The screen's defaults differ from the loader's: "00000" here against "R.C : 00000"
            // from the loader.
            QCOMPARE(screen.findChild<QLineEdit *>("edRC")->text(), QStringLiteral("00000"));
            QCOMPARE(screen.findChild<QLineEdit *>("edFormule")->text(), QStringLiteral("0"));
            QTest::keyClick(&screen, Qt::Key_Escape);
            QVERIFY(!screen.isVisible());
        }
        QVERIFY(QFile::exists(path));
        LoadCompanyParameters(path);
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(CompanyParameters().RC, QStringLiteral("00000"));
        // The formula box showed "0", yet the file written from the screen reads back an empty
        // formula.
        QCOMPARE(CompanyParameters().Formule, QString());
    }

    void screenShowsItsOwnBoundsAndSaves()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        writeAll(path, fixture());
        PromptRecorder prompts;
        LoadCompanyParameters(path);
        TfrmOption screen(path);
        screen.show();
        auto *tva = screen.findChild<MoneyEdit *>("edTva");
        auto *km = screen.findChild<MoneyEdit *>("edPxKmSup");
        // The fixture holds Tva 45 and PxKmSup 1200, but the screen shows 18.90 and 15.00. It
        // applies bounds of its own, separate from the loader's, where 1200 was kept.
        QCOMPARE(tva->text(), QStringLiteral("18.90"));
        QCOMPARE(km->text(), QStringLiteral("15.00"));
        QCOMPARE(screen.findChild<QLineEdit *>("edVille")->maxLength(), 40);
        QVERIFY(screen.findChild<QLineEdit *>("edClient")->isReadOnly());

        screen.findChild<QLineEdit *>("edAdr")->setText(QString(70, QLatin1Char('B')));
        // The surrounding spaces are trimmed on save, as the check at 409 shows.
        screen.findChild<QLineEdit *>("edFormule")->setText(QStringLiteral("  MT*2/100  "));
        QTest::mouseClick(screen.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        QVERIFY(!screen.isVisible());
        QVERIFY(prompts.entries().isEmpty());

        CompanyParametersRecord saved;
        QString error;
        QVERIFY(CompanyParametersFile::read(path, &saved, &error));
        // The 18.90 shown is stored as raw 189000.
        QCOMPARE(saved.Tva, Money::fromRaw(189000));
        QCOMPARE(saved.PxKmSup, Money::fromUnits(15));
        QCOMPARE(saved.Adr, QString(60, QLatin1Char('B')));
        QCOMPARE(saved.Formule, QStringLiteral("MT*2/100"));
        QCOMPARE(saved.Statut, QStringLiteral("LOCATION DE VEHICULE SARL"));
        // Saving also reloads the shared parameters, so CompanyParameters() sees the new formula
        // at once.
        QCOMPARE(CompanyParameters().Formule, QStringLiteral("MT*2/100")); // reloaded after the save
    }

    // Enter moves from field to field to the last and never saves; Ctrl+S saves and closes.
    void enterMovesOnCtrlSSaves()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        writeAll(path, fixture());
        PromptRecorder prompts;
        TfrmOption screen(path);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // This is the expected focus order. Return must step through it one box at a time.
        const QStringList order{"edStatut", "edCapital", "edAdr",     "edVille",  "edFax",
                                "edTel",    "edMob",     "edRC",      "edMF",     "edRIB",
                                "edAI",     "edTva",     "edPxKmSup", "edFormule"};
        auto *statut = screen.findChild<QLineEdit *>("edStatut");
        statut->setFocus();
        // Selecting all before typing makes "AGENCE" replace the fixture's text rather than add to
        // it.
        statut->selectAll();
        QTest::keyClicks(statut, QStringLiteral("AGENCE"));
        for (const QString &field : order) {
            QCOMPARE(QApplication::focusWidget()->objectName(), field);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(screen.isVisible());
        }
        // Return on the last box moves nowhere and saves nothing: the file still matches the
        // fixture byte for byte.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(screen.isVisible());
        QCOMPARE(readAll(path), fixture());

        statut->setFocus();
        // Ctrl+S saves the typed "AGENCE" and closes the screen without any prompt.
        QTest::keyClick(statut, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!screen.isVisible());
        QVERIFY(prompts.entries().isEmpty());
        CompanyParametersRecord saved;
        QString error;
        QVERIFY(CompanyParametersFile::read(path, &saved, &error));
        QCOMPARE(saved.Statut, QStringLiteral("AGENCE"));
    }

    void screenNeverOverwritesADamagedFileUnasked()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        // Five bytes, far short of a full record.
        const QByteArray damaged("short");
        writeAll(path, damaged);
        PromptRecorder prompts;
        TfrmOption screen(path);
        screen.show();
        // Opening on the damaged file prompts exactly once and fills the boxes with defaults.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(screen.findChild<QLineEdit *>("edStatut")->text(), QStringLiteral("LOCATION DE VEHICULE"));
        QTest::mouseClick(screen.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
        // Cancel leaves the damaged bytes untouched on disk.
        QCOMPARE(readAll(path), damaged);
    }

    // What the file's code page holds is kept as typed; anything else is named, whole.
    void unstorableCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        // An empty expected character means the text is storable as typed.
        QTest::newRow("plain") << QStringLiteral("LOCATION DE VEHICULE") << QString();
        QTest::newRow("accents and euro") << QStringLiteral("Médéa € ÀÏÿ") << QString();
        QTest::newRow("oe ligature and quotes") << QStringLiteral("Œuvre « œ » ‘Š’ …") << QString();
        QTest::newRow("arabic") << QStringLiteral("Agence بنك") << QStringLiteral("ب");
        QTest::newRow("emoji") << QStringLiteral("Auto 🚗 ب") << QStringLiteral("🚗");
        QTest::newRow("greek") << QStringLiteral("Ωmega") << QStringLiteral("Ω");
        // U+0081 is reported even though its code point is below 256.
        QTest::newRow("hole of the code page") << QStringLiteral("A\u0081B") << QStringLiteral("\u0081");
    }
    void unstorableCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, character);
        QCOMPARE(CompanyParametersFile::firstUnstorableCharacter(text), character);
        // Only storable texts are round-tripped; they must come back unchanged through encode and
        // decode.
        if (character.isEmpty()) {
            CompanyParametersRecord r = CompanyParametersRecord::fileDefaults();
            r.Adr = text;
            CompanyParametersRecord back;
            QVERIFY(CompanyParametersFile::decode(CompanyParametersFile::encode(r), &back));
            QCOMPARE(back.Adr, text);
        }
    }

    void firstUnstorableFieldInScreenOrder()
    {
        CompanyParametersRecord r = CompanyParametersRecord::fileDefaults();
        QVERIFY(!CompanyParametersFile::findUnstorableText(r).found());
        // Three fields hold unstorable text, yet Adr is reported. It comes before RC and Formule
        // in the screen's focus order.
        r.Formule = QStringLiteral("ب");
        r.Adr = QStringLiteral("Rue 🚗");
        r.RC = QStringLiteral("Ω");
        const CompanyParametersFile::UnstorableText found = CompanyParametersFile::findUnstorableText(r);
        // The field is identified by pointer to member, not by name.
        QVERIFY(found.field == &CompanyParametersRecord::Adr);
        QCOMPARE(found.character, QStringLiteral("🚗"));
    }

    // OK with such a character: the message names the field, its box gets the focus, and the
    // file is left as it was; once corrected, OK saves.
    void screenRefusesAnUnstorableCharacter()
    {
        TestProgramDir dir;
        const QString path = dir.context().paramsFilePath();
        writeAll(path, fixture());
        PromptRecorder prompts;
        TfrmOption screen(path);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *rc = screen.findChild<QLineEdit *>("edRC");
        rc->setText(QStringLiteral("R.C : بنك 16"));
        QTest::mouseClick(screen.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        // The message names the field as labelled, « R.C », and the first offending character.
        QCOMPARE(prompts.entries(),
                 QStringList{QStringLiteral(
                     "error: Le champ « R.C » contient un caractère qui ne peut pas être enregistré : ب")});
        QVERIFY(screen.isVisible());
        // The focus goes to the offending box, the screen stays open, and the file keeps the
        // fixture's bytes.
        QCOMPARE(screen.focusWidget(), rc);
        QCOMPARE(readAll(path), fixture());

        prompts.clear();
        // Œ is storable (see the row at 472), so this second OK saves and closes.
        rc->setText(QStringLiteral("R.C : Œ 16"));
        QTest::mouseClick(screen.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(!screen.isVisible());
        CompanyParametersRecord saved;
        QString error;
        QVERIFY(CompanyParametersFile::read(path, &saved, &error));
        QCOMPARE(saved.RC, QStringLiteral("R.C : Œ 16"));
    }
};

QTEST_MAIN(TestCompanyParams)
#include "tst_companyparams.moc"
