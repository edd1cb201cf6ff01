/*
 * Checks that entry-screen text fields count an emoji or an Arabic letter as one character against
 * their length limit and never leave half of a surrogate pair behind. init gives each test row a
 * fresh TestDatabase seeded with one FREF row and one FCLD row, and cleanup drops it. The
 * data-driven test runs over every listed screen, field and character, building each screen anew
 * through a ScreenMaker. storedAsShown saves a client through TfrmClient, reads the column back
 * with SQL, then reopens the record and saves it again, with a PromptRecorder that must catch no
 * message.
 */
#include "entryscreen.h"
#include "masters/tfrmcar.h"
#include "masters/tfrmclient.h"
#include "masters/tfrmdepense.h"
#include "masters/tfrmdriver.h"
#include "masters/tfrmref.h"
#include "promptrecorder.h"
#include "rentals/tfrmaddlinefact.h"
#include "testdirs.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair
const QString Arabic = QString::fromUtf8("\xD9\x85");        // ARABIC LETTER MEEM

// What a text column holds: a string with no half of a surrogate pair left alone.
bool wholeCharacters(const QString &text)
{
    // A lone surrogate does not come back unchanged from the round trip through UTF-8, so the
    // comparison fails only when text holds half a pair.
    return QString::fromUtf8(text.toUtf8()) == text;
}

QString repeated(const QString &character, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += character;
    return out;
}

using ScreenMaker = std::function<std::unique_ptr<QWidget>()>;

// Wraps openEntryScreen<Screen> as a function so one data column can hold screens of different
// types, each built fresh for its row and owned as a QWidget.
template <typename Screen> ScreenMaker maker()
{
    return [] { return std::unique_ptr<QWidget>(openEntryScreen<Screen>().release()); };
}

} // namespace

// Lets ScreenMaker go through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(ScreenMaker)

class TestLengthLimits : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        // Qt runs init before each test row, so no row sees rows saved by another.
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(
            QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', '16', 'ALGER')"));
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, ID_PIECE) VALUES ('0001', 'SARL', '0')"));
    }
    void cleanup() { m_db.reset(); }

    // Every limited text field of the entry screens: typed or pasted up to its limit, an emoji or
    // an Arabic letter is one character and stays whole; beyond it, whole characters are dropped.
    void limitedFieldKeepsWholeCharacters_data()
    {
        QTest::addColumn<ScreenMaker>("screen");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("character");
        const struct {
            const char *screen;
            ScreenMaker make;
            QList<QPair<const char *, int>> fields;
        } screens[] = {
            {"client",
             maker<TfrmClient>(),
             {{"edNom", 40}, {"edAdr", 40}, {"edTel", 20}, {"edNumPiece", 20}, {"edAutorite", 30}}},
            {"driver",
             maker<TfrmDriver>(),
             {{"edNom", 40},
              {"edAdr", 40},
              {"edLN", 20},
              {"edTel", 20},
              {"edNationalite", 20},
              {"edNumPiece", 20},
              {"edAutorite", 30},
              {"edNumPsp", 20},
              {"edAutoritePsp", 30}}},
            {"car",
             maker<TfrmCar>(),
             {{"edDesig", 30}, {"edImmat", 15}, {"edMarque", 20}, {"edNoSerie", 30}, {"edNoPolice", 20}}},
            {"expense", maker<TfrmDepense>(), {{"edLibelle", 40}}},
            {"invoice line", maker<TfrmAddLineFact>(), {{"edDesig", 60}}},
        };
        // Each field is tried with both characters, giving rows such as "client edNom, emoji".
        const QPair<const char *, QString> characters[] = {{"emoji", Emoji}, {"arabic", Arabic}};
        for (const auto &s : screens)
            for (const auto &f : s.fields)
                for (const auto &c : characters)
                    QTest::addRow("%s %s, %s", s.screen, f.first, c.first)
                        << s.make << QString::fromLatin1(f.first) << f.second << c.second;
    }
    void limitedFieldKeepsWholeCharacters()
    {
        QFETCH(ScreenMaker, screen);
        QFETCH(QString, field);
        QFETCH(int, limit);
        QFETCH(QString, character);
        auto s = screen();
        auto *edit = child<QLineEdit>(s.get(), qPrintable(field));

        // The last place taken by the character, typed or pasted.
        const QString full = repeated(QStringLiteral("A"), limit - 1) + character;
        edit->clear();
        edit->insert(full);
        QCOMPARE(edit->text(), full);
        // One more is refused whole, at the end as in the middle.
        edit->insert(character);
        QCOMPARE(edit->text(), full);
        // Position 3 is inside the A run, where an accepted insert would push the emoji past the
        // limit.
        edit->setCursorPosition(3);
        edit->insert(character);
        QCOMPARE(edit->text(), full);

        // A pasted text too long keeps its first characters, whole.
        edit->clear();
        // Limit 40: "B" followed by 43 emojis must come back as "B" followed by 39, which makes 40
        // characters.
        edit->insert(QStringLiteral("B") + repeated(character, limit + 3));
        QCOMPARE(edit->text(), QStringLiteral("B") + repeated(character, limit - 1));
        QVERIFY(wholeCharacters(edit->text()));

        // Put by the program (a loaded record), the same limit.
        edit->setText(repeated(character, limit + 1));
        // Text set by the program passes through the same limit: limit + 1 characters keep the
        // first limit characters.
        QCOMPARE(edit->text(), repeated(character, limit));
    }

    // What the field shows is what is stored, and the record saves again without a word.
    void storedAsShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        // With edNom and edAdr limited to 40: 39 A plus an emoji fits exactly; 38 A plus 3 emojis
        // is 41 and is cut to 38 A plus 2; 45 Arabic letters are cut to 40.
        QTest::newRow("Nom, emoji last") << "edNom"
                                         << "NOM" << repeated(QStringLiteral("A"), 39) + Emoji;
        QTest::newRow("Nom, emojis beyond the limit")
            << "edNom"
            << "NOM" << repeated(QStringLiteral("A"), 38) + repeated(Emoji, 3);
        QTest::newRow("Adr, Arabic beyond the limit") << "edAdr"
                                                      << "ADR" << repeated(Arabic, 45);
    }
    void storedAsShown()
    {
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QString, text);
        // An empty recorded list after each Valider means the save raised no message.
        PromptRecorder prompts;
        auto s = openEntryScreen<TfrmClient>();
        // The other client fields get plain values, so only the field under test carries unusual
        // text.
        setFieldTexts(s.get(), {{"edNom", QStringLiteral("BENALI AHMED")},
                                {"edAdr", QStringLiteral("12 RUE DES PINS")},
                                {"edTel", QStringLiteral("021 55 66 77")}});
        child<QComboBox>(s.get(), "cmbVille")->setCurrentIndex(0);
        child<QComboBox>(s.get(), "cmbPiece")->setCurrentIndex(0);
        setFieldTexts(s.get(), {{"edNumPiece", QStringLiteral("P123456")},
                                {"edDatePiece", QStringLiteral("15/03/2015")},
                                {"edAutorite", QStringLiteral("DAIRA")}});
        auto *edit = child<QLineEdit>(s.get(), qPrintable(field));
        edit->clear();
        edit->insert(text);
        const QString shown = edit->text();
        QVERIFY(wholeCharacters(shown));
        clickValider(s.get());
        QCOMPARE(prompts.entries(), QStringList());
        // RecordKey is the CODE of the saved row, used to read it back and to reopen it.
        const QString key = s->RecordKey;
        QCOMPARE(storedRow(*m_db, QStringLiteral("SELECT %1 FROM FCLD WHERE CODE='%2'").arg(column, key))
                     .value(0)
                     .toString(),
                 shown);

        // Reopening must show the stored text unchanged, and a second save that changes only TEL
        // must also pass without a message, so the value is accepted as loaded.
        auto again = openEntryScreen<TfrmClient>(key);
        QCOMPARE(child<QLineEdit>(again.get(), qPrintable(field))->text(), shown);
        setFieldText(again.get(), "edTel", QStringLiteral("0550"));
        clickValider(again.get());
        QCOMPARE(prompts.entries(), QStringList());
        QCOMPARE(storedRow(*m_db, QStringLiteral("SELECT TEL FROM FCLD WHERE CODE='%1'").arg(key))
                     .value(0)
                     .toString(),
                 QStringLiteral("0550"));
    }
};

QTEST_MAIN(TestLengthLimits)
#include "tst_lengthlimits.moc"
