/*
 * Lets the user choose between the local files and a server as the program's data source, and
 * writes that choice to the settings file. FormShow loads the stored settings into the fields.
 * fieldSettings reads them back, with no password among them. checkServerFields must pass before
 * the connection test, the transfer or a server-mode save goes ahead. The test and the table
 * transfer run their work through runInBackground while the window is disabled and shows a wait
 * cursor. The transfer feeds its row counts to the label and progress bar through an
 * ArchiveProgress. Saving writes the file and closes the dialog with accept only once the write
 * succeeded.
 */
#include "tfrmsource.h"

#include "core/appcontext.h"
#include "core/companyparams.h"
#include "core/prompt.h"
#include "installationsettings.h"
#include "maintenance/backgroundwork.h"
#include "store/serverconnection.h"
#include "store/servertransfer.h"
#include "store/storage.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetfielderror.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace
{

// The bar counts in thousandths of the work, so the fraction done can be shown exactly; for
// example, 250 of 1000 rows shows as 250.
constexpr int ProgressSteps = 1000;

} // namespace

TfrmSource::TfrmSource(const QString &settingsFile, const QString &dataDir, QWidget *parent)
    : EntryScreen(parent), m_settingsFile(settingsFile), m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("frmSource"));
    setWindowTitle(QStringLiteral("Source des données"));

    m_rbFichiers = new QRadioButton(QStringLiteral("Fichiers locaux"), this);
    m_rbFichiers->setObjectName(QStringLiteral("rbFichiers"));
    m_rbServeur = new QRadioButton(QStringLiteral("Serveur de l'agence"), this);
    m_rbServeur->setObjectName(QStringLiteral("rbServeur"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_rbFichiers);
    group->addButton(m_rbServeur);
    auto *sourceBox = new QGroupBox(QStringLiteral("Source"), this);
    auto *sourceLayout = new QHBoxLayout(sourceBox);
    sourceLayout->addWidget(m_rbFichiers);
    sourceLayout->addWidget(m_rbServeur);
    sourceLayout->addStretch();

    m_edHote = newLineEdit(this, "edHote");
    m_edPort = newLineEdit(this, "edPort", 5);
    // The validator limits the typed text to whole numbers from 1 to 65535, but the field can
    // still be left empty, so fieldSettings and checkServerFields check the port again.
    m_edPort->setValidator(new QIntValidator(1, 65535, m_edPort));
    m_edPort->setMaximumWidth(80);
    m_edBase = newLineEdit(this, "edBase");
    m_edUtilisateur = newLineEdit(this, "edUtilisateur");
    m_edMotDePasse = newLineEdit(this, "edMotDePasse");
    m_edMotDePasse->setEchoMode(QLineEdit::Password);
    m_edMotDePasse->setPlaceholderText(QStringLiteral("jamais enregistré"));
    m_cbSSL = new QComboBox(this);
    m_cbSSL->setObjectName(QStringLiteral("cbSSL"));
    // The item data ("prefer" or "require") is what goes into sslMode; the visible text is only a
    // label. FormShow looks up the stored mode by this data.
    m_cbSSL->addItem(QStringLiteral("prefer : chiffrée si le serveur le propose"), QStringLiteral("prefer"));
    m_cbSSL->addItem(QStringLiteral("require : toujours chiffrée"), QStringLiteral("require"));
    m_chkSauvegardeAuto =
        new QCheckBox(QStringLiteral("Ce poste fait la sauvegarde automatique à la sortie"), this);
    m_chkSauvegardeAuto->setObjectName(QStringLiteral("chkSauvegardeAuto"));

    auto *serverBox = new QGroupBox(QStringLiteral("Serveur de l'agence"), this);
    serverBox->setObjectName(QStringLiteral("gbServeur"));
    auto *form = new QFormLayout(serverBox);
    form->addRow(QStringLiteral("Serveur : "), m_edHote);
    form->addRow(QStringLiteral("Port : "), m_edPort);
    form->addRow(QStringLiteral("Base : "), m_edBase);
    form->addRow(QStringLiteral("Utilisateur : "), m_edUtilisateur);
    form->addRow(QStringLiteral("Mot de passe : "), m_edMotDePasse);
    form->addRow(QStringLiteral("Connexion (SSL) : "), m_cbSSL);
    form->addRow(m_chkSauvegardeAuto);

    m_btnTester = newButton(this, "btnTester", QStringLiteral("Tester la connexion"));
    m_btnTransferer =
        newButton(this, "btnTransferer", QStringLiteral("Transférer les fichiers locaux vers le serveur"));
    auto *serverButtons = new QHBoxLayout;
    serverButtons->addWidget(m_btnTester);
    serverButtons->addWidget(m_btnTransferer);
    serverButtons->addStretch();
    form->addRow(serverButtons);

    m_lProgress = new QLabel(this);
    m_lProgress->setObjectName(QStringLiteral("lProgress"));
    m_pBar = new QProgressBar(this);
    m_pBar->setObjectName(QStringLiteral("pBar"));
    m_pBar->setRange(0, ProgressSteps);
    m_pBar->setValue(0);
    form->addRow(m_lProgress);
    form->addRow(m_pBar);

    m_btnOk = newButton(this, "btnOk", QStringLiteral("Enregistrer"));
    m_btnCancel = newButton(this, "btnCancel", QStringLiteral("Fermer"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sourceBox);
    layout->addWidget(serverBox);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // The password field is left out of the watched fields, as it is never written to the
    // settings.
    watchFields({m_rbFichiers, m_rbServeur, m_edHote, m_edPort, m_edBase, m_edUtilisateur, m_cbSSL,
                 m_chkSauvegardeAuto});
    enableWhenModified({m_btnOk});
    enterMovesOn({m_edHote, m_edPort, m_edBase, m_edUtilisateur, m_edMotDePasse});
    // Only the files radio is connected: in an exclusive button group, checking either radio
    // toggles this one, so both switches reach rbSourceClick.
    connect(m_rbFichiers, &QRadioButton::toggled, this, &TfrmSource::rbSourceClick);
    connect(m_btnTester, &QPushButton::clicked, this, &TfrmSource::btnTesterClick);
    connect(m_btnTransferer, &QPushButton::clicked, this, &TfrmSource::btnTransfererClick);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmSource::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmSource::btnCancelClick);
}

void TfrmSource::FormShow()
{
    {
        // The braces end LoadScope once the fields are filled; the enabling and the progress reset
        // below run after it.
        LoadScope loading(this);
        const ServerSettings s = DataSource::read(m_settingsFile);
        (s.useServer ? m_rbServeur : m_rbFichiers)->setChecked(true);
        m_edHote->setText(s.host);
        m_edPort->setText(QString::number(s.port));
        m_edBase->setText(s.database);
        m_edUtilisateur->setText(s.user);
        // findData gives -1 when the stored mode matches neither item, for example when it is
        // empty; qMax turns that into 0, the "prefer" item.
        m_cbSSL->setCurrentIndex(qMax(0, m_cbSSL->findData(s.sslMode)));
        m_chkSauvegardeAuto->setChecked(s.autoBackup);
        // The password typed at this run's start serves here too; it is never read from a file.
        m_edMotDePasse->setText(Storage::ofSource().takesPassword() ? DataSource::password() : QString());
    }
    // Called directly because setChecked emits no toggled when the files radio was already
    // checked, which would leave the server widgets in their previous state.
    rbSourceClick();
    m_lProgress->clear();
    m_pBar->setValue(0);
}

ServerSettings TfrmSource::fieldSettings() const
{
    ServerSettings s;
    s.useServer = m_rbServeur->isChecked();
    s.host = m_edHote->text().trimmed();
    bool ok = false;
    // toInt fails on empty or non-numeric text, and the port then becomes 0. checkServerFields
    // rejects that value, and save replaces it with 5432.
    const int port = m_edPort->text().trimmed().toInt(&ok);
    s.port = ok ? port : 0;
    s.database = m_edBase->text().trimmed();
    s.user = m_edUtilisateur->text().trimmed();
    s.sslMode = m_cbSSL->currentData().toString();
    s.autoBackup = m_chkSauvegardeAuto->isChecked();
    return s;
}

void TfrmSource::rbSourceClick()
{
    // The server's fields stay readable on the files, so a counter can be switched back.
    const bool server = m_rbServeur->isChecked();
    // Both server buttons are disabled along with the fields, so neither the test nor the transfer
    // can start while the files are chosen.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_edHote, m_edPort, m_edBase, m_edUtilisateur, m_edMotDePasse,
                                          m_cbSSL, m_chkSauvegardeAuto, m_btnTester, m_btnTransferer})
        w->setEnabled(server);
}

// Checks host, port, database and user in that order and stops at the first failure. The password
// is not checked, so an empty one still reaches the server test.
bool TfrmSource::checkServerFields()
{
    const ServerSettings s = fieldSettings();
    if (s.host.isEmpty()) {
        ShowFieldError(QStringLiteral("Indiquez le serveur (nom, adresse ou dossier de socket)."), m_edHote);
        return false;
    }
    if (s.port < 1 || s.port > 65535) {
        ShowFieldError(QStringLiteral("Le port doit être un nombre de 1 à 65535."), m_edPort);
        return false;
    }
    if (s.database.isEmpty()) {
        ShowFieldError(QStringLiteral("Indiquez la base de données."), m_edBase);
        return false;
    }
    if (s.user.isEmpty()) {
        ShowFieldError(QStringLiteral("Indiquez l'utilisateur."), m_edUtilisateur);
        return false;
    }
    return true;
}

void TfrmSource::btnTesterClick()
{
    if (!checkServerFields())
        return;
    const ServerSettings settings = fieldSettings();
    const QString password = m_edMotDePasse->text();
    // result is captured by reference and read right after runInBackground returns, so that call
    // must have finished the check before returning.
    ServerCheckResult result;
    // An unreachable server answers only after the connection's timeout: the window stays painted.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty ArchiveProgress is passed because a connection check reports no row counts. The
    // lambda always returns true, so the outcome comes from result alone.
    runInBackground(
        [&](const ArchiveProgress &) {
            result = checkServer(settings, password);
            return true;
        },
        ArchiveProgress());
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // Ready and EmptyDatabase are plain information. Each failure puts its message on the field
    // the user would correct, and any unlisted outcome is shown on the host field.
    switch (result.outcome) {
    case ServerCheck::Ready:
    case ServerCheck::EmptyDatabase:
        prompt().information(result.message);
        break;
    case ServerCheck::WrongPassword:
        ShowFieldError(result.message, m_edMotDePasse);
        break;
    case ServerCheck::MissingDatabase:
    case ServerCheck::ForeignDatabase:
        ShowFieldError(result.message, m_edBase);
        break;
    case ServerCheck::NoEncryption:
        ShowFieldError(result.message, m_cbSSL);
        break;
    default:
        ShowFieldError(result.message, m_edHote);
        break;
    }
}

void TfrmSource::btnTransfererClick()
{
    if (!checkServerFields())
        return;
    const ServerSettings s = fieldSettings();
    // %1 takes the database and %2 the host, in the order of the arg call.
    if (!prompt().confirm(
            QStringLiteral("Copier toutes les tables des fichiers locaux dans la base %1 du serveur %2 ?\n"
                           "Les fichiers locaux ne sont pas modifiés.")
                .arg(s.database, s.host)))
        return;
    // The transfer goes through the same runSave wrapper as the save button.
    runSave([this] { transfer(); });
}

void TfrmSource::transfer()
{
    const ServerSettings s = fieldSettings();
    const QString password = m_edMotDePasse->text();
    // A local copy that the background lambda captures by reference along with s and password.
    const QString dataDir = m_dataDir;
    setEnabled(false);
    // The scope guards re-enable the window and restore the cursor if the code leaves early. After
    // the background work they are dismissed and the same steps are done by hand, so the result
    // messages below appear on an enabled window.
    auto enable = qScopeGuard([this] { setEnabled(true); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_lProgress->setText(QStringLiteral("Transfert en cours ..."));
    m_pBar->setValue(0);

    qint64 total = 0;
    qint64 done = 0;
    ArchiveProgress progress;
    // total is set once from notifyTotal; advanced adds each delta to done. For example, with
    // total 20000 and done 5000, the bar is at 5000*1000/20000 = 250. A total of 0 shows a full
    // bar. The product is computed in qint64, so large row counts do not overflow before the
    // division.
    progress.total = [&](qint64 rows) { total = rows; };
    progress.advanced = [&](qint64 rows) {
        done += rows;
        m_pBar->setValue(total > 0 ? int(done * ProgressSteps / total) : ProgressSteps);
        m_lProgress->setText(
            QStringLiteral("Transfert en cours : %1 / %2 lignes")
                .arg(QLocale(QLocale::French).toString(done), QLocale(QLocale::French).toString(total)));
    };
    // The agency's parameters and name as this counter keeps them go onto the server with the tables.
    const InstallationSettings installation(m_settingsFile);
    // The parameters are read here, before the background work starts, from the params file in the
    // settings file's directory. An empty company name is passed when the installation has none
    // set.
    const QMap<QString, QString> parameters = CompanyParameterValues::ofLocalFiles(
        AppContext::forDirectory(QFileInfo(m_settingsFile).absolutePath()).paramsFilePath(),
        installation.companyNameIsSet() ? installation.companyName() : QString());
    ServerTransfer::Result result;
    QString error;
    const bool ok = runInBackground(
        [&](const ArchiveProgress &notices) {
            // ServerTransfer reports cumulative counts, and sent keeps the last one so that only
            // the increase is passed on. For example, reports of 0, 400 and 1000 out of 1000 give
            // advances of 0, 400 and 600. The report at 0 rows is also the one that announces the
            // total.
            qint64 sent = 0;
            return ServerTransfer::run(
                dataDir, s, password,
                [&](qint64 rowsDone, qint64 rowsTotal) {
                    if (rowsDone == 0)
                        notices.notifyTotal(rowsTotal);
                    notices.notifyAdvanced(rowsDone - sent);
                    sent = rowsDone;
                },
                &result, &error, parameters);
        },
        progress);
    restoreCursor.dismiss();
    QApplication::restoreOverrideCursor();
    enable.dismiss();
    setEnabled(true);
    // On failure the bar is reset and the transfer's error message is shown. On success the bar is
    // set full whatever the counts were, and the summary of the result is displayed.
    if (!ok) {
        m_lProgress->setText(QStringLiteral("Transfert échoué."));
        m_pBar->setValue(0);
        ShowError(error);
        return;
    }
    m_pBar->setValue(ProgressSteps);
    m_lProgress->setText(QStringLiteral("Transfert terminé."));
    prompt().information(ServerTransfer::summary(result));
}

void TfrmSource::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmSource::save()
{
    // The server fields are checked only when the server is chosen. With the files chosen,
    // whatever was typed is saved as it stands.
    if (m_rbServeur->isChecked() && !checkServerFields())
        return;
    ServerSettings s = fieldSettings();
    // On the files the server's fields are kept as typed, for a later switch.
    if (s.port < 1 || s.port > 65535)
        s.port = 5432;
    if (!DataSource::write(m_settingsFile, s)) {
        ShowError(QStringLiteral("Impossible d'écrire le fichier des réglages : ") + m_settingsFile);
        return;
    }
    // The modified flag is cleared only after the file was written, just before the dialog closes.
    setModified(false);
    prompt().information(
        QStringLiteral("Réglages enregistrés. Ils prendront effet au prochain démarrage du programme."));
    accept();
}

void TfrmSource::btnCancelClick()
{
    // The dialog closes only if mayDropChanges agrees.
    if (mayDropChanges())
        reject();
}
