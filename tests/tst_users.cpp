/*
 * Tests user accounts, command rights, the login at start, changing one's own password, and the
 * counter lock. Counter builds a test database whose settings file points to the current data
 * source and adds users through UserAccounts; its destructor clears the modal runner and closes
 * the session. DialogScript is installed with setModalRunner and plays the login and lock dialogs
 * headless, typing each attempt in turn. The start tests close RentDb after adding users, then run
 * TfrmMain::FormCreate, and check the recorded prompts, the session, the status line and which
 * actions are enabled.
 */
#include "app/installationsettings.h"
#include "app/password.h"
#include "app/tfrmlock.h"
#include "app/tfrmlogin.h"
#include "app/tfrmmain.h"
#include "app/tfrmusers.h"
#include "app/useraccounts.h"
#include "app/widgetcounterlock.h"
#include "core/rights.h"
#include "core/session.h"
#include "promptrecorder.h"
#include "records/userrecords.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "testdirs.h"
#include "widgetlookup.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <optional>

// Needed so that Rights::Command can be a QTest data column.
Q_DECLARE_METATYPE(Rights::Command)

namespace
{

using Attempt = QPair<QString, QString>; // user, password
using Attempts = QList<Attempt>;

// Pictures to look at, when asked for (KALVIS_SNAPSHOT_DIR).
void snapshot(QWidget *widget, const QString &name)
{
    if (qEnvironmentVariableIsSet("KALVIS_SNAPSHOT_DIR"))
        widget->grab().save(qEnvironmentVariable("KALVIS_SNAPSHOT_DIR") + QLatin1Char('/') + name +
                            QStringLiteral(".png"));
}

// Drives the login and the lock headless: each attempt typed then OK, until the dialog
// closes; a login still open after the last one is cancelled.
struct DialogScript {
    // Consumed in order across dialogs: what one dialog leaves is used by the next dialog the same
    // script runs.
    Attempts attempts;
    int shown = 0;
    QStringList coversSeen; // the lock: each open window's cover, seen while it is shown

    int run(QDialog *dialog)
    {
        ++shown;
        // -1 is neither Accepted nor Rejected, so it marks a dialog that is still open; the loop
        // below stops as soon as an OK click sets a real result.
        dialog->setResult(-1);
        snapshot(dialog, dialog->objectName());
        // Only for the lock: every top-level window that has a visible lockCover child filling its
        // whole rect is recorded, and pictures of the other visible windows can be taken.
        if (qobject_cast<TfrmLock *>(dialog)) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w != dialog)
                    snapshot(w, QStringLiteral("locked-") + w->objectName());
                for (QWidget *cover : w->findChildren<QWidget *>(QStringLiteral("lockCover")))
                    if (cover->isVisible() && cover->geometry() == w->rect())
                        coversSeen << w->objectName();
            }
        }
        while (!attempts.isEmpty() && dialog->result() == -1) {
            const Attempt a = attempts.takeFirst();
            // The login has a user field and the lock does not, so the user part of an attempt is
            // typed only where the field exists; lock attempts use an empty user.
            if (auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("edUser")))
                user->setText(a.first);
            child<QLineEdit>(dialog, "edPW")->setText(a.second);
            child<QPushButton>(dialog, "btnOk")->click();
        }
        // Once the attempts run out, a dialog still open is cancelled only if it has a btnCancel;
        // otherwise -1 is returned as it stands.
        if (dialog->result() == -1)
            if (auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")))
                cancel->click();
        return dialog->result();
    }
};

// A counter whose database holds the users made with add().
class Counter
{
public:
    // m_settings is built from m_db's settings file, which works only because m_db is declared
    // before m_settings and so is constructed first.
    Counter() : m_settings(m_db.context().settingsFile())
    {
        // The current source is written into this counter's settings, so a start from its context
        // opens the same data.
        QVERIFY(DataSource::write(m_db.context().settingsFile(), DataSource::current()));
    }
    // Clears what each test sets, so the next test starts with no modal runner and no session.
    ~Counter()
    {
        setModalRunner(nullptr);
        Session::close();
    }
    const AppContext &context() const { return m_db.context(); }
    InstallationSettings &settings() { return m_settings; }
    QSqlDatabase db() const { return m_db.db(); }

    // Creation must succeed with no refusal. An inactive user is first created active, then found
    // by name and switched off.
    void add(const QString &name, Rights::Role role, const QString &password, bool active = true)
    {
        QString refusal, error;
        QVERIFY2(UserAccounts::createUser(db(), &m_settings, name, role, password, &refusal, &error),
                 qPrintable(error));
        QCOMPARE(refusal, QString());
        if (!active) {
            Records::UserData user;
            bool found = false;
            QVERIFY(Records::findUserByName(db(), name, &user, &found, &error) && found);
            QVERIFY(UserAccounts::setUserActive(db(), &user, false, &refusal, &error));
            QCOMPARE(refusal, QString());
        }
    }

private:
    TestDatabase m_db;
    InstallationSettings m_settings;
};

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    // Five commands times three cases. With no session (role -1) everything is allowed, a Gérant
    // is allowed everything, and an Agent is refused. Row names use the command's number.
    void rightsByRole_data()
    {
        QTest::addColumn<int>("role"); // -1 nobody
        QTest::addColumn<Rights::Command>("command");
        QTest::addColumn<bool>("allowed");
        using C = Rights::Command;
        const C all[] = {C::Users, C::CompanyParameters, C::Restore, C::CheckAndReindex, C::Dashboard};
        for (const C c : all) {
            const QByteArray n = QByteArray::number(int(c));
            QTest::newRow("nobody " + n) << -1 << c << true;
            QTest::newRow("gérant " + n) << int(Rights::Role::Gerant) << c << true;
            QTest::newRow("agent " + n) << int(Rights::Role::Agent) << c << false;
        }
    }
    void rightsByRole()
    {
        QFETCH(int, role);
        QFETCH(Rights::Command, command);
        QFETCH(bool, allowed);
        const std::optional<Rights::Role> r =
            role < 0 ? std::nullopt : std::optional<Rights::Role>(Rights::Role(role));
        QCOMPARE(Rights::allowed(r, command), allowed);
        // Every refused command gives the same reason.
        QCOMPARE(Rights::refusal(command), QStringLiteral("Réservé au gérant."));
    }

    // The first user is a Gérant whatever was asked and takes the program password's place;
    // names are unique (case ignored) and the last active Gérant stays.
    void accounts()
    {
        Counter counter;
        // A program password is set first, to check that the first user takes its place and the
        // stored hash is emptied.
        QVERIFY(counter.settings().setPasswordHash(Password::hash(QStringLiteral("SECRET"))));
        counter.add(QStringLiteral("Samir"), Rights::Role::Agent, QStringLiteral("s1"));
        QCOMPARE(counter.settings().passwordHash(), QString());
        Records::UserData samir;
        bool found = false;
        QString refusal, error;
        // The lookup ignores the surrounding spaces and the letter case of the stored name.
        QVERIFY(Records::findUserByName(counter.db(), QStringLiteral(" SAMIR "), &samir, &found, &error));
        QVERIFY(found);
        QCOMPARE(samir.role, Rights::Role::Gerant);
        QVERIFY(samir.passwordHash.startsWith(QStringLiteral("$argon2id$")));

        // createUser returns true while the name is refused: the return value reports only errors,
        // and the rule that was broken comes back in refusal. The same holds for deactivating the
        // last active Gérant, which leaves the record active.
        QVERIFY(UserAccounts::createUser(counter.db(), &counter.settings(), QStringLiteral("samir"),
                                         Rights::Role::Agent, QStringLiteral("x"), &refusal, &error));
        QCOMPARE(refusal, QStringLiteral("Un utilisateur porte déjà ce nom."));
        QVERIFY(UserAccounts::setUserActive(counter.db(), &samir, false, &refusal, &error));
        QCOMPARE(refusal, QStringLiteral("Il faut au moins un gérant actif."));
        QVERIFY(samir.active);

        counter.add(QStringLiteral("Nadia"), Rights::Role::Agent, QStringLiteral("n1"));
        Records::UserData nadia;
        QVERIFY(Records::findUserByName(counter.db(), QStringLiteral("Nadia"), &nadia, &found, &error) &&
                found);
        QCOMPARE(nadia.role, Rights::Role::Agent);
        QVERIFY(UserAccounts::renameUser(counter.db(), &nadia, QStringLiteral("Nadia B"), &refusal, &error));
        QCOMPARE(refusal, QString());
        Session::User user;
        refusal.clear();
        // After the rename, the new name logs in in any case; the old name gets the same generic
        // refusal as a wrong password.
        QVERIFY(UserAccounts::checkLogin(counter.db(), QStringLiteral("nadia b"), QStringLiteral("n1"), &user,
                                         &refusal, &error));
        QCOMPARE(refusal, QString());
        QCOMPARE(user.name, QStringLiteral("Nadia B"));
        QVERIFY(UserAccounts::checkLogin(counter.db(), QStringLiteral("Nadia"), QStringLiteral("n1"), &user,
                                         &refusal, &error));
        QCOMPARE(refusal, QStringLiteral("Utilisateur ou mot de passe incorrect."));
    }

    // The users' screen: the first user made there is a Gérant; a refused entry says why.
    void usersScreen()
    {
        Counter counter;
        PromptRecorder prompts;
        TfrmUsers screen(&counter.settings());
        screen.show();
        child<QLineEdit>(&screen, "edNom")->setText(QStringLiteral("Samir"));
        child<QLineEdit>(&screen, "edPW")->setText(QStringLiteral("s1"));
        child<QPushButton>(&screen, "btnAjouter")->click();
        child<QLineEdit>(&screen, "edNom")->setText(QStringLiteral("Nadia"));
        // The second add has no password, because the screen empties the password field after a
        // successful add; it is refused and only the first user is listed.
        child<QPushButton>(&screen, "btnAjouter")->click();
        QCOMPARE(prompts.entries(), QStringList{"warning: Le mot de passe est obligatoire."});
        auto *grid = child<QTableWidget>(&screen, "grdUsers");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Samir"));
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Gérant"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Oui"));
        snapshot(&screen, QStringLiteral("users"));
    }

    // "Changer le mot de passe" of a user changes that user's own, after the current one.
    void ownPasswordChange()
    {
        Counter counter;
        counter.add(QStringLiteral("Samir"), Rights::Role::Gerant, QStringLiteral("s1"));
        counter.add(QStringLiteral("Nadia"), Rights::Role::Agent, QStringLiteral("n1"));
        RentDb::close();
        // The login uses a lowercase name. The queued inputs serve both calls: the first call
        // takes "faux", is refused and stops; the second takes the right current password, then
        // the new one twice.
        DialogScript script{{{"nadia", "n1"}}};
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        prompts.clear();
        for (const char *typed : {"faux", "n1", "n2", "n2"})
            prompts.answerInput(QLatin1String(typed));
        main.mnChangePWClick();
        main.mnChangePWClick();
        const QString caption = QStringLiteral("input: Changer le mot de passe / ");
        QCOMPARE(prompts.entries(),
                 (QStringList{caption + "Mot de passe actuel de Nadia :", "warning: Mot de passe incorrect !",
                              caption + "Mot de passe actuel de Nadia :", caption + "Nouveau mot de passe :",
                              caption + "Confirmez le nouveau mot de passe :",
                              "information: Votre mot de passe est changé."}));
        Session::User user;
        QString refusal, error;
        QVERIFY(UserAccounts::checkLogin(counter.db(), QStringLiteral("Nadia"), QStringLiteral("n2"), &user,
                                         &refusal, &error));
        QCOMPARE(refusal, QString());
        // The other user's password is untouched.
        QVERIFY(UserAccounts::checkLogin(counter.db(), QStringLiteral("Samir"), QStringLiteral("s1"), &user,
                                         &refusal, &error));
        QCOMPARE(refusal, QString());
    }

    // Once users exist the start asks for one; three refusals end the program, and the status
    // line names who is working and on which source.
    void loginAtStart_data()
    {
        QTest::addColumn<Attempts>("attempts");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("messages");
        const QString wrong = QStringLiteral("Utilisateur ou mot de passe incorrect.");
        const QString end = QStringLiteral("\nTrois essais refusés : le programme s'arrête.");
        QTest::newRow("right at once") << Attempts{{"nadia", "n1"}} << true << QStringList();
        // "nadja" is misspelt, so only the third attempt, with a different letter case, gets in
        // after two warnings. A third refusal is an error followed by the end line. Since users
        // exist, the old program password with an empty user is refused. A disabled user gets its
        // own message. With no attempts, the dialog is cancelled and the program quits silently.
        QTest::newRow("right at the third") << Attempts{{"nadia", "x"}, {"nadja", "n1"}, {"Nadia", "n1"}}
                                            << true << QStringList{"warning: " + wrong, "warning: " + wrong};
        QTest::newRow("three wrong") << Attempts{{"nadia", "x"}, {"nadia", "y"}, {"nadia", "z"}} << false
                                     << QStringList{"warning: " + wrong, "warning: " + wrong,
                                                    "error: " + wrong + end};
        QTest::newRow("old program password")
            << Attempts{{"", "SECRET"}, {"", "SECRET"}, {"", "SECRET"}} << false
            << QStringList{"warning: " + wrong, "warning: " + wrong, "error: " + wrong + end};
        const QString off = QStringLiteral("Cet utilisateur est désactivé : demandez au gérant.");
        QTest::newRow("disabled user")
            << Attempts{{"karim", "k1"}, {"karim", "k1"}, {"karim", "k1"}} << false
            << QStringList{"warning: " + off, "warning: " + off, "error: " + off + end};
        QTest::newRow("cancelled") << Attempts{} << false << QStringList();
    }
    void loginAtStart()
    {
        QFETCH(Attempts, attempts);
        QFETCH(bool, started);
        QFETCH(QStringList, messages);
        Counter counter;
        QVERIFY(counter.settings().setPasswordHash(Password::hash(QStringLiteral("SECRET"))));
        counter.add(QStringLiteral("Samir"), Rights::Role::Gerant, QStringLiteral("s1"));
        counter.add(QStringLiteral("Nadia"), Rights::Role::Agent, QStringLiteral("n1"));
        counter.add(QStringLiteral("Karim"), Rights::Role::Agent, QStringLiteral("k1"), false);
        RentDb::close();

        DialogScript script{attempts};
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), started ? TfrmMain::StartResult::Ready : TfrmMain::StartResult::Quit);
        // Exactly one login dialog in every row: the retries all happen within the same dialog.
        QCOMPARE(script.shown, 1);
        QStringList seen = prompts.entries();
        // A settings prompt that the start may also show is removed, so only login messages are
        // compared.
        seen.removeAll(QStringLiteral("error: Vous devez saisir vos paramétres !"));
        QCOMPARE(seen, messages);
        QCOMPARE(Session::current().has_value(), started);
        // After a login, panel 3 shows the user, the role and the source; without users,
        // noUserNoLogin checks that it shows only the source.
        if (started)
            QCOMPARE(main.statusPanel(3)->text(),
                     QStringLiteral("Nadia (Agent) - ") + DataSource::description(DataSource::current()));
    }

    // Without users the start asks nobody, as before.
    void noUserNoLogin()
    {
        Counter counter;
        RentDb::close();
        DialogScript script;
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        QCOMPARE(script.shown, 0);
        QVERIFY(!Session::current());
        QCOMPARE(main.statusPanel(3)->text(), DataSource::description(DataSource::current()));
        // With no session every command is allowed, so the users' menu stays open.
        QVERIFY(main.findChild<QAction *>(QStringLiteral("mnUsers"))->isEnabled());
    }

    // An Agent finds the Gérant's commands disabled, with the reason, and refused if reached.
    void agentCommands_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("gérant") << "Samir" << true;
        QTest::newRow("agent") << "Nadia" << false;
    }
    void agentCommands()
    {
        QFETCH(QString, user);
        QFETCH(bool, enabled);
        Counter counter;
        counter.add(QStringLiteral("Samir"), Rights::Role::Gerant, QStringLiteral("s1"));
        counter.add(QStringLiteral("Nadia"), Rights::Role::Agent, QStringLiteral("n1"));
        RentDb::close();
        // Each password is the lowercase first letter of the name followed by 1, so "Samir" gives
        // "s1" and "Nadia" gives "n1", matching the accounts made below.
        DialogScript script{{{user, user.left(1).toLower() + QStringLiteral("1")}}};
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        for (const char *name :
             {"mnUsers", "mnParam", "mnRestore", "mnReindex", "mnReindexation", "mnDashboard"}) {
            auto *action = main.findChild<QAction *>(QLatin1String(name));
            QVERIFY2(action, name);
            QCOMPARE(action->isEnabled(), enabled);
            if (!enabled)
                QCOMPARE(action->toolTip(), QStringLiteral("Réservé au gérant."));
        }
        for (const char *name : {"mnClient", "mnContrat", "mnSave", "mnChangePW"})
            QVERIFY2(main.findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(main.findChild<QToolButton *>(QStringLiteral("btnDashboard"))->isEnabled(), enabled);
        if (enabled)
            return;
        prompts.clear();
        script.shown = 0;
        // Calling the slots directly must still be refused with an error each, and no dialog may
        // be run.
        main.mnUsersClick();
        main.mnParamClick();
        main.mnRestoreClick();
        QCOMPARE(script.shown, 0);
        QCOMPARE(prompts.entries(), QStringList(3, QStringLiteral("error: Réservé au gérant.")));
    }

    // Ctrl+L covers every window until the user's own password is typed; wrong ones keep it
    // locked. The idle delay comes from the settings.
    void lockAndUnlock()
    {
        Counter counter;
        counter.add(QStringLiteral("Samir"), Rights::Role::Gerant, QStringLiteral("s1"));
        counter.add(QStringLiteral("Nadia"), Rights::Role::Agent, QStringLiteral("n1"));
        QVERIFY(counter.settings().setLockMinutes(2));
        RentDb::close();
        DialogScript script{{{"Nadia", "n1"}}};
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        main.show();
        CounterLock *lock = main.counterLock();
        QVERIFY(lock);
        // Two minutes from the settings gives 2 * 60 * 1000 = 120000 ms.
        QCOMPARE(lock->idleTimer().interval(), 2 * 60 * 1000);
        QVERIFY(lock->idleTimer().isActive());

        prompts.clear();
        // The other user's password and the wrong letter case are refused, and the user's own
        // password unlocks. Two dialogs run in all: the login at start and one lock dialog that
        // takes all three attempts. Only the main window was covered while the lock was shown, and
        // the cover is removed after unlocking.
        script.attempts = {{"", "s1"}, {"", "N1"}, {"", "n1"}};
        QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(script.shown, 2);
        QCOMPARE(script.coversSeen, QStringList{main.objectName()});
        QCOMPARE(
            prompts.entries(),
            QStringList(2, QStringLiteral("warning: Mot de passe incorrect : le poste reste verrouillé.")));
        QVERIFY(!lock->isLocked());
        QVERIFY(main.findChildren<QWidget *>(QStringLiteral("lockCover")).isEmpty());

        // Never unlocked: the windows stay covered.
        script.attempts = {{"", "faux"}};
        // With only a wrong attempt queued, the lock dialog returns while the counter is still
        // locked, so one cover stays; the window is hidden before the test ends.
        lock->lock();
        QVERIFY(lock->isLocked());
        QCOMPARE(main.findChildren<QWidget *>(QStringLiteral("lockCover")).size(), 1);
        main.hide();
    }

    // A lock delay of 0 minutes leaves the idle timer stopped, so the counter never locks by
    // itself.
    void noIdleLockWhenSetToZero()
    {
        Counter counter;
        counter.add(QStringLiteral("Samir"), Rights::Role::Gerant, QStringLiteral("s1"));
        QVERIFY(counter.settings().setLockMinutes(0));
        RentDb::close();
        DialogScript script{{{"samir", "s1"}}};
        setModalRunner([&](QDialog *d) { return script.run(d); });
        PromptRecorder prompts;
        TfrmMain main(counter.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
        QVERIFY(!main.counterLock()->idleTimer().isActive());
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
