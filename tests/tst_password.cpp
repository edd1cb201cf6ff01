/*
 * Checks the password module and its two dialogs. Password::hash gives a salted Argon2id text, and
 * matches() checks an entry against a stored form, including the legacy form, which needsUpgrade()
 * flags. TfrmGlobalPW checks an entry against a stored form and, when it accepts a legacy form,
 * hands back an Argon2id replacement. TfrmChangeGlobalPW checks the old password against the form
 * given to Password::setStartupStoredForm, asks for confirmation and writes the new hash to the
 * InstallationSettings file. Wrong attempts are counted in Password::counters(), which outlive
 * each dialog, so init() resets them before every test.
 */
#include "app/installationsettings.h"
#include "app/password.h"
#include "app/tfrmchangeglobalpw.h"
#include "app/tfrmglobalpw.h"
#include "promptrecorder.h"
#include "testdirs.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// The text the prompt recorder logs for each wrong-password warning.
const QString Wrong = QStringLiteral("warning: Mot de passe incorrect !");

void click(QWidget *screen, const char *name)
{
    // Clicks the push button with the given object name using the left mouse button, as a user
    // would.
    QTest::mouseClick(screen->findChild<QPushButton *>(name), Qt::LeftButton);
}
} // namespace

class TestPassword : public QObject
{
    Q_OBJECT
private slots:
    // Assigning a default-built Counters clears the attempt counts that every dialog shares.
    void init() { Password::counters() = Password::Counters(); }

    void storedFormIsASaltedHash()
    {
        // Two hashes of the same password differ, and neither contains the plain text.
        const QString a = Password::hash(QStringLiteral("AB12"));
        const QString b = Password::hash(QStringLiteral("AB12"));
        QVERIFY(a != b); // salted
        QVERIFY(!a.contains(QStringLiteral("AB12")));
        QVERIFY(Password::matches(QStringLiteral("AB12"), a));
        QVERIFY(!Password::matches(QStringLiteral("AB13"), a));
        QVERIFY(!Password::matches(QString(), a));
        // An empty stored form matches only an empty entry, and a stored form that cannot be read
        // matches nothing.
        QVERIFY(Password::matches(QString(), QString()));
        QVERIFY(!Password::matches(QStringLiteral("X"), QString()));
        QVERIFY(!Password::matches(QStringLiteral("X"), QStringLiteral("garbage")));
    }

    void argonFormAndEarlierForm()
    {
        const QString argon = Password::hash(QStringLiteral("AB12"));
        QVERIFY(argon.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!Password::needsUpgrade(argon));
        QVERIFY(!Password::needsUpgrade(QString()));

        // The legacy form is built from the password and a fixed 16-byte salt, so the test gives
        // the same result on every run.
        const QString earlier = Password::legacyHash(QStringLiteral("AB12"),
                                                     QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        QVERIFY(Password::matches(QStringLiteral("AB12"), earlier));
        QVERIFY(!Password::matches(QStringLiteral("AB13"), earlier));
        // Cutting a single character off the legacy form is enough for it to be refused.
        QVERIFY(!Password::matches(QStringLiteral("AB12"), earlier.left(earlier.size() - 1)));
        QVERIFY(Password::needsUpgrade(earlier));
        // A damaged Argon2id text is refused, never read past its end.
        QVERIFY(!Password::matches(QStringLiteral("AB12"), argon.left(20)));
        QVERIFY(!Password::matches(QStringLiteral("AB12"), argon + QString(200, QLatin1Char('x'))));
    }

    void promptReplacesTheEarlierFormOnlyAfterARightEntry()
    {
        const QString earlier = Password::legacyHash(QStringLiteral("SECRET"), QByteArray(16, '\x5a'));
        PromptRecorder prompts;
        TfrmGlobalPW screen(earlier);
        screen.show();
        auto *edit = screen.findChild<QLineEdit *>("edPW");
        edit->setText(QStringLiteral("AUTRE"));
        click(&screen, "btnOk");
        // A wrong entry produces no replacement; only an accepted legacy entry yields an Argon2id
        // form, and an Argon2id stored form yields none.
        QVERIFY(screen.upgradedForm().isEmpty());
        edit->setText(QStringLiteral("SECRET"));
        click(&screen, "btnOk");
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QVERIFY(screen.upgradedForm().startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(Password::matches(QStringLiteral("SECRET"), screen.upgradedForm()));

        TfrmGlobalPW current(Password::hash(QStringLiteral("SECRET")));
        current.show();
        current.findChild<QLineEdit *>("edPW")->setText(QStringLiteral("SECRET"));
        click(&current, "btnOk");
        QCOMPARE(current.result(), int(QDialog::Accepted));
        QVERIFY(current.upgradedForm().isEmpty());
    }

    void promptCountsAttempts()
    {
        const QString stored = Password::hash(QStringLiteral("SECRET"));
        PromptRecorder prompts;
        TfrmGlobalPW screen(stored);
        screen.show();
        auto *edit = screen.findChild<QLineEdit *>("edPW");
        // The entry is masked and limited to 10 characters, and typed letters are turned into
        // upper case, so faux becomes FAUX.
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->maxLength(), 10);
        QTest::keyClicks(edit, QStringLiteral("faux"));
        QCOMPARE(edit->text(), QStringLiteral("FAUX"));
        // Each of the first three wrong clicks shows one warning and leaves the dialog open.
        for (int i = 0; i < 3; ++i)
            click(&screen, "btnOk");
        QCOMPARE(prompts.entries(), (QStringList{Wrong, Wrong, Wrong}));
        QCOMPARE(edit->text(), QStringLiteral("FAUX")); // the typed text stays
        QVERIFY(screen.isVisible());
        click(&screen, "btnOk"); // fourth wrong attempt: Cancel, silently
        QCOMPARE(prompts.entries().size(), 3);
        QCOMPARE(screen.result(), int(QDialog::Rejected));
    }

    void rightPasswordAtTheFourthAttempt()
    {
        const QString stored = Password::hash(QStringLiteral("SECRET"));
        PromptRecorder prompts;
        TfrmGlobalPW screen(stored);
        screen.show();
        auto *edit = screen.findChild<QLineEdit *>("edPW");
        edit->setText(QStringLiteral("NON"));
        for (int i = 0; i < 3; ++i)
            click(&screen, "btnOk");
        edit->clear();
        // Typed in lower case, the entry becomes SECRET, so the fourth attempt is accepted: the
        // limit closes the dialog only on a fourth wrong entry.
        QTest::keyClicks(edit, QStringLiteral("secret"));
        click(&screen, "btnOk");
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QCOMPARE(prompts.entries().size(), 3);
    }

    void changeScreenRules()
    {
        TestProgramDir dir;
        InstallationSettings settings(dir.context().settingsFile());
        Password::setStartupStoredForm(QString()); // no password yet
        PromptRecorder prompts;
        {
            TfrmChangeGlobalPW screen(&settings);
            screen.show();
            auto *oldEdit = screen.findChild<QLineEdit *>("edPW");
            auto *newEdit = screen.findChild<QLineEdit *>("edNewPW");
            // A blank fails the new-password character rule, which is checked before the old
            // password is compared or counted.
            newEdit->setText(QStringLiteral("AB CD"));
            click(&screen, "btnOk");
            QCOMPARE(prompts.entries(), QStringList{QStringLiteral(
                                            "warning: Caractère incorrect dans le nouveau mot de passe !\n"
                                            "Seuls les caractères 0 à 9 et A à Z sont autorisés.")});
            QCOMPARE(Password::counters().change, 0); // refused before counting

            prompts.clear();
            oldEdit->setText(QStringLiteral("X"));
            // The blanks around NEW1 appear in the confirmation text but are not kept: the stored
            // hash matches NEW1.
            newEdit->setText(QStringLiteral("  NEW1 "));
            click(&screen, "btnOk");
            QCOMPARE(prompts.entries(), QStringList{Wrong});

            prompts.clear();
            oldEdit->clear(); // the empty stored password is given by an empty field
            // Answering No keeps the dialog open and writes nothing, and the next click asks the
            // question again.
            prompts.answer(Prompt::Answer::No);
            click(&screen, "btnOk");
            QCOMPARE(prompts.entries(),
                     QStringList{QStringLiteral(
                         "confirm: Confirmez le changement de votre mot de passe Mot de passe :   NEW1 ")});
            QVERIFY(screen.isVisible());
            QVERIFY(settings.passwordHash().isEmpty());

            prompts.answer(Prompt::Answer::Yes);
            click(&screen, "btnOk");
            QCOMPARE(screen.result(), int(QDialog::Accepted));
        }
        const QString stored = settings.passwordHash();
        QVERIFY(Password::matches(QStringLiteral("NEW1"), stored));
        QFile file(dir.context().settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The settings file holds only the hash, never the plain new password.
        QVERIFY(!file.readAll().contains("NEW1"));
    }

    void changeCounterLastsForTheRun()
    {
        TestProgramDir dir;
        InstallationSettings settings(dir.context().settingsFile());
        Password::setStartupStoredForm(Password::hash(QStringLiteral("OLD")));
        PromptRecorder prompts;
        // Two openings with two wrong clicks each: attempts 1 to 3 give warnings, and the fourth
        // closes the second dialog without a message, because the count carries over from one
        // dialog to the next.
        for (int opening = 0; opening < 2; ++opening) {
            TfrmChangeGlobalPW screen(&settings);
            screen.show();
            screen.findChild<QLineEdit *>("edPW")->setText(QStringLiteral("BAD"));
            click(&screen, "btnOk");
            click(&screen, "btnOk");
        }
        QCOMPARE(prompts.entries(), (QStringList{Wrong, Wrong, Wrong}));
        TfrmChangeGlobalPW later(&settings);
        later.show();
        later.findChild<QLineEdit *>("edPW")->setText(QStringLiteral("OLD"));
        later.findChild<QLineEdit *>("edNewPW")->setText(QStringLiteral("NEW"));
        prompts.answer(Prompt::Answer::Yes);
        click(&later, "btnOk"); // the right password still works after the wrong ones
        QCOMPARE(later.result(), int(QDialog::Accepted));
        TfrmChangeGlobalPW last(&settings);
        last.show();
        last.findChild<QLineEdit *>("edPW")->setText(QStringLiteral("BAD"));
        click(&last, "btnOk"); // beyond the third wrong attempt: closes at once, no message
        // Four entries: the three warnings and the confirmation asked when changing to NEW.
        QCOMPARE(prompts.entries().size(), 4);
        QCOMPARE(last.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
