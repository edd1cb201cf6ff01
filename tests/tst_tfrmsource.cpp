/*
 * Tests the data-source screen, the connection test behind its Tester button, and how the stored
 * source acts at start and at exit. Widgets are found by object name through child(), and
 * typeServerFields fills the server fields the way a user would. PromptRecorder turns each prompt
 * into a "kind: text" entry and gives the answers, so no dialog blocks and each test compares the
 * recorded list. ServerWithoutTls is a loopback listener on its own thread that turns down
 * encryption, so both checkServer and the start can be seen reporting that refusal. Each test
 * writes its settings into its own TestProgramDir.
 */
#include "app/tfrmmain.h"
#include "app/tfrmsource.h"
#include "promptrecorder.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/serverconnection.h"
#include "testdirs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// Always on the test server: the connection test reaches it, the exit backup is decided there.
namespace
{

// The exact entry the recorder keeps when the exit asks about a backup; tests look for it in the
// list rather than at a fixed position.
const QString BackupQuestion = QStringLiteral("confirmWithCancel: Voulez-vous faire une sauvegarde ?");

// qFatal ends the whole run instead of failing one test, so a renamed widget stops everything at
// once rather than leading to a null dereference further on.
template <typename T> T *child(QWidget *screen, const char *name)
{
    T *w = screen->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

void typeServerFields(TfrmSource *screen, const ServerSettings &s, const QString &password)
{
    // The radio button is clicked first because the host field stays disabled while local files
    // are chosen, as the first test checks.
    child<QRadioButton>(screen, "rbServeur")->click();
    child<QLineEdit>(screen, "edHote")->setText(s.host);
    child<QLineEdit>(screen, "edPort")->setText(QString::number(s.port));
    child<QLineEdit>(screen, "edBase")->setText(s.database);
    child<QLineEdit>(screen, "edUtilisateur")->setText(s.user);
    child<QLineEdit>(screen, "edMotDePasse")->setText(password);
}

// A server without TLS as libpq meets it on 127.0.0.1: it answers "N" to the request for
// an encrypted connection, then waits for a plain start-up that never comes.
class ServerWithoutTls
{
public:
    ServerWithoutTls()
    {
        // The address is zeroed, so the port is 0 and the system picks a free one; getsockname
        // then reads back the port it chose.
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_socket, 4) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no loopback listener");
        m_port = ntohs(address.sin_port);
        // The 100 ms poll timeout lets the loop see m_stop at least that often, so the
        // destructor's join waits at most about one timeout.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd waiting{m_socket, POLLIN, 0};
                if (::poll(&waiting, 1, 100) <= 0)
                    continue;
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    continue;
                char request[8];
                // MSG_WAITALL waits for the whole fixed-size encryption request; only a complete
                // one gets "N". MSG_NOSIGNAL avoids SIGPIPE if the client has already gone. The
                // socket is then closed without ever reading a start-up.
                if (::recv(client, request, sizeof request, MSG_WAITALL) == sizeof request)
                    ::send(client, "N", 1, MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    // The order matters: stop, then join, then close. Closing first would leave the thread polling
    // a descriptor that is already closed.
    ~ServerWithoutTls()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    // Atomic because the test thread writes it while the listener thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestTfrmSource : public QObject
{
    Q_OBJECT
private slots:
    void savesTheSectionWithoutPassword();
    void testButtonSaysWhatFailed_data();
    void testButtonSaysWhatFailed();
    void requireAgainstAServerWithoutTls();
    void exitBackupOnOneCounterOfTheServer_data();
    void exitBackupOnOneCounterOfTheServer();
};

// Stores an unrelated key first, so the test can prove that saving the source keeps the rest of
// the file. The first OK is refused for the empty database name; the second is accepted with one
// information prompt about the next start.
void TestTfrmSource::savesTheSectionWithoutPassword()
{
    TestProgramDir dir;
    const QString file = dir.context().settingsFile();
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Agence/Nom"), QStringLiteral("LOCATION SAHEL"));
    }
    PromptRecorder prompts;
    TfrmSource screen(file, dir.context().dataDir());
    screen.show();
    QVERIFY(child<QRadioButton>(&screen, "rbFichiers")->isChecked());
    QVERIFY(!child<QLineEdit>(&screen, "edHote")->isEnabled());

    ServerSettings typed;
    typed.host = QStringLiteral("srv-agence");
    typed.port = 5433;
    // Left empty on purpose so that the first OK is refused.
    typed.database = QStringLiteral("");
    typed.user = QStringLiteral("comptoir");
    const QString password = QStringLiteral("Mdp-tres-secret-42");
    typeServerFields(&screen, typed, password);
    // Index 1 of the SSL combo is stored as "require", as checked further down.
    child<QComboBox>(&screen, "cbSSL")->setCurrentIndex(1);
    child<QCheckBox>(&screen, "chkSauvegardeAuto")->setChecked(true);
    QVERIFY(screen.isModified());

    // A missing field is named and nothing is written.
    child<QPushButton>(&screen, "btnOk")->click();
    QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: Indiquez la base de données.")});
    QCOMPARE(screen.focusWidget(), child<QLineEdit>(&screen, "edBase"));
    // Still local files: the refused OK wrote nothing.
    QVERIFY(!DataSource::read(file).useServer);

    prompts.clear();
    child<QLineEdit>(&screen, "edBase")->setText(QStringLiteral("agence"));
    child<QPushButton>(&screen, "btnOk")->click();
    QCOMPARE(prompts.entries().size(), 1);
    QVERIFY2(prompts.entries().first().contains(QStringLiteral("prochain démarrage")),
             qPrintable(prompts.entries().first()));
    QCOMPARE(screen.result(), int(QDialog::Accepted));

    const ServerSettings stored = DataSource::read(file);
    QVERIFY(stored.useServer);
    QCOMPARE(stored.host, typed.host);
    QCOMPARE(stored.port, 5433);
    QCOMPARE(stored.database, QStringLiteral("agence"));
    QCOMPARE(stored.user, typed.user);
    QCOMPARE(stored.sslMode, QStringLiteral("require"));
    QVERIFY(stored.autoBackup);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The typed password must not appear anywhere in the file, while the other values and the key
    // stored beforehand must.
    QVERIFY2(!text.contains(password.toUtf8()), text.constData());
    QVERIFY(text.contains("SauvegardeAuto=oui"));
    QVERIFY(text.contains("LOCATION SAHEL"));
    // The source of this run is left alone until the next start.
    QVERIFY(!DataSource::isServer());
}

// Four outcomes of the connection test. Port 1 has nothing listening, so the focus goes to the
// host. A missing database sends it to the database field. A database holding a foreign table is
// refused. An empty one succeeds, with no focus to check.
void TestTfrmSource::testButtonSaysWhatFailed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const ServerSettings server = TestServer::settings(QString());
    QTest::newRow("nothing listening on the port")
        << QStringLiteral("127.0.0.1") << 1 << QStringLiteral("postgres")
        << QStringLiteral("error: Le serveur 127.0.0.1 (port 1) ne répond pas") << QStringLiteral("edHote");
    QTest::newRow("database missing")
        << server.host << server.port << QStringLiteral("kalvis_absente")
        << QStringLiteral("error: La base kalvis_absente n'existe pas") << QStringLiteral("edBase");
    QTest::newRow("another program's database")
        << server.host << server.port << QStringLiteral("postgres:other")
        << QStringLiteral("n'est pas une base de ce programme") << QStringLiteral("edBase");
    QTest::newRow("empty database") << server.host << server.port << QStringLiteral("fresh")
                                    << QStringLiteral("information: Connexion réussie : la base")
                                    << QString();
}

void TestTfrmSource::testButtonSaysWhatFailed()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestProgramDir dir;
    QString created;
    // "fresh" and "postgres:other" are markers that are replaced by a database created for this
    // row; for the second, a table named autre is added so the base holds something this program
    // did not make.
    if (database == QLatin1String("fresh") || database == QLatin1String("postgres:other")) {
        created = TestServer::createDatabase();
        if (database != QLatin1String("fresh")) {
            ServerConnection c(TestServer::settings(created), QString());
            QSqlQuery q(c.database());
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE autre (x integer)")));
        }
        database = created;
    }
    // The guard drops the created database even when a QVERIFY or QCOMPARE returns early.
    const auto dropped = qScopeGuard([&] {
        if (!created.isEmpty())
            TestServer::dropDatabase(created);
    });
    PromptRecorder prompts;
    TfrmSource screen(dir.context().settingsFile(), dir.context().dataDir());
    screen.show();
    // The test server's user and password are kept, and only the host and port come from the row.
    ServerSettings s = TestServer::settings(database);
    s.host = host;
    s.port = port;
    typeServerFields(&screen, s, QString());
    child<QPushButton>(&screen, "btnTester")->click();
    QCOMPARE(prompts.entries().size(), 1);
    QVERIFY2(prompts.entries().first().contains(message), qPrintable(prompts.entries().first()));
    if (!focus.isEmpty())
        QCOMPARE(screen.focusWidget(), child<QLineEdit>(&screen, qPrintable(focus)));
    else
        QVERIFY(prompts.entries().first().contains(QStringLiteral("seront créées")));
}

// The server answers: it refuses encryption, which "ne répond pas" sent looking elsewhere.
void TestTfrmSource::requireAgainstAServerWithoutTls()
{
    // The same refusal is checked three times: by checkServer directly, through the screen's
    // Tester button, and by the program start, which must then quit.
    ServerWithoutTls server;
    ServerSettings s = TestServer::settings(QStringLiteral("kalvis"));
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.sslMode = QStringLiteral("require");
    const QString refused =
        QStringLiteral("Le serveur 127.0.0.1 (port %1) refuse les connexions chiffrées").arg(s.port);

    // Called without the screen to get the reference outcome and message that the screen and the
    // start must repeat word for word.
    const ServerCheckResult check = checkServer(s, QString());
    QCOMPARE(check.outcome, ServerCheck::NoEncryption);
    QVERIFY2(check.message.startsWith(refused), qPrintable(check.message));

    TestProgramDir dir;
    PromptRecorder prompts;
    TfrmSource screen(dir.context().settingsFile(), dir.context().dataDir());
    screen.show();
    typeServerFields(&screen, s, QString());
    child<QComboBox>(&screen, "cbSSL")->setCurrentIndex(1);
    child<QPushButton>(&screen, "btnTester")->click();
    QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: ") + check.message});
    // A refused encryption puts the focus on the SSL combo rather than on the host.
    QCOMPARE(screen.focusWidget(), child<QComboBox>(&screen, "cbSSL"));

    // The start says the same, and the program ends.
    s.useServer = true;
    QVERIFY(DataSource::write(dir.context().settingsFile(), s));
    prompts.clear();
    {
        // FormCreate may switch the process-wide source, so it is reset to default settings when
        // the block ends, whatever the outcome.
        const auto reset = qScopeGuard([] { DataSource::use(ServerSettings()); });
        TfrmMain main(dir.context());
        QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Quit);
    }
    QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: ") + check.message});
}

// Local files always ask about a backup at exit; on the server, only a counter whose own settings
// have autoBackup set asks.
void TestTfrmSource::exitBackupOnOneCounterOfTheServer_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("autoBackup");
    QTest::addColumn<bool>("asked");
    QTest::newRow("local files") << false << false << true;
    QTest::newRow("server, another counter backs up") << true << false << false;
    QTest::newRow("server, this counter backs up") << true << true << true;
}

void TestTfrmSource::exitBackupOnOneCounterOfTheServer()
{
    QFETCH(bool, server);
    QFETCH(bool, autoBackup);
    QFETCH(bool, asked);
    TestProgramDir dir;
    QString database;
    if (server)
        database = TestServer::createDatabase();
    // Cleanup closes the store and resets the source before dropping the database, so nothing is
    // still using the database when it is dropped.
    const auto dropped = qScopeGuard([&] {
        RentDb::close();
        DataSource::use(ServerSettings());
        if (!database.isEmpty())
            TestServer::dropDatabase(database);
    });
    // Default ServerSettings stand for local files, as the comparison with DataSource::isServer
    // shows.
    ServerSettings s = server ? TestServer::settings(database) : ServerSettings();
    s.autoBackup = autoBackup;
    QVERIFY(DataSource::write(dir.context().settingsFile(), s));

    PromptRecorder prompts;
    TfrmMain main(dir.context());
    QCOMPARE(main.FormCreate(), TfrmMain::StartResult::Ready);
    QCOMPARE(DataSource::isServer(), server);
    prompts.clear();
    // Answering No skips the backup itself; FormClose must still allow the exit, and the test only
    // checks whether the question was asked.
    prompts.answer(Prompt::Answer::No);
    QVERIFY(main.FormClose());
    QCOMPARE(prompts.entries().contains(BackupQuestion), asked);
}

QTEST_MAIN(TestTfrmSource)
#include "tst_tfrmsource.moc"
