/*
 * Builds the main window and runs the program's start-up and shut-down. The constructor only
 * creates menus, toolbars, the welcome picture and a four-panel status bar. FormCreate must run
 * next: it prepares data, asks the global password, connects, logs in and loads parameters, and it
 * returns Quit at the first failure. Actions that need a right are recorded in m_rightOf, and the
 * toolbar buttons that mirror an action are recorded in m_toolButtons, so applyRights can disable
 * both. Menu slots either run a MainCommands screen command or open a dialog. closeEvent lets
 * FormClose decide once whether the window may close.
 */
#include "tfrmmain.h"

#include "core/clock.h"
#include "core/companyparams.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/sharedvalues.h"
#include "password.h"
#include "records/companyparamrecords.h"
#include "records/userrecords.h"
#include "sessionevents.h"
#include "startup.h"
#include "store/datasource.h"
#include "store/rentdb.h"
#include "store/storage.h"
#include "tfrmchangeglobalpw.h"
#include "tfrmglobalpw.h"
#include "tfrmlogin.h"
#include "tfrmmaincommands.h"
#include "tfrmoption.h"
#include "tfrmrecherche.h"
#include "tfrmsource.h"
#include "tfrmsplashex.h"
#include "tfrmusers.h"
#include "useraccounts.h"
#include "widgetcounterlock.h"
#include "widgets/widgetmodal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace
{

// Draws the default welcome picture: a 695×480 vertical gradient with a title 60 pixels above
// centre and a subtitle 40 pixels below. It stays shown unless loadWelcomePicture or
// changeWelcomePicture replaces it.
QPixmap builtInPicture()
{
    QPixmap pixmap(695, 480);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, pixmap.height());
    gradient.setColorAt(0, QColor(20, 40, 90));
    gradient.setColorAt(1, QColor(90, 140, 200));
    p.fillRect(pixmap.rect(), gradient);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Sans"), 36, QFont::Bold);
    p.setFont(font);
    p.drawText(pixmap.rect().adjusted(0, -60, 0, -60), Qt::AlignCenter, QStringLiteral("Kalvis"));
    font.setPointSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(pixmap.rect().adjusted(0, 40, 0, 40), Qt::AlignCenter, QStringLiteral("Location de voitures"));
    return pixmap;
}

// Copies through QSaveFile, so the target is replaced only when commit succeeds. A failed open, a
// short write or a read error returns false without committing, and the old target is left as it
// was.
bool copyReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    // read returns 0 at the end and -1 on error; both end the loop, and the error case is caught
    // by the in.error() test below.
    for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;)
        if (out.write(buffer, n) != n)
            return false;
    return in.error() == QFileDevice::NoError && out.commit();
}

// The icon with a disabled state that reads as disabled: the themes' own disabled pictures of
// dark line icons look just like the enabled ones.
QIcon toolIcon(const QIcon &source, const QSize &size)
{
    // Builds an icon from the theme picture at the requested size.
    QPixmap normal = source.pixmap(size);
    // A theme with only a small picture gets it centred, so every caption sits at the same height.
    const QSize actual = normal.deviceIndependentSize().toSize();
    // Example: a 24×24 picture asked for at 32×32 is drawn at (4, 4) on a transparent 32×32
    // pixmap, scaled by the device pixel ratio so high-density screens keep their sharpness.
    if (!normal.isNull() && actual != size) {
        QPixmap padded(size * normal.devicePixelRatio());
        padded.setDevicePixelRatio(normal.devicePixelRatio());
        padded.fill(Qt::transparent);
        QPainter painter(&padded);
        painter.drawPixmap(QPoint((size.width() - actual.width()) / 2, (size.height() - actual.height()) / 2),
                           normal);
        painter.end();
        normal = padded;
    }
    // Each pixel becomes its grey value with 35% of its alpha, so an opaque pixel (alpha 255) ends
    // with alpha 255*35/100 = 89. The enabled picture is kept untouched.
    QImage faded = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 35 / 100);
        }
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}

} // namespace

// Only the interface is built here; no directory, database or session is touched until FormCreate.
TfrmMain::TfrmMain(const AppContext &context, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_settings(context.settingsFile()), m_image(new QLabel(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Gestion de la Location de voitures"));
    resize(695, 572);

    QMenu *fichier = menuBar()->addMenu(QStringLiteral("&Fichier"));
    // addScreenCommand leaves an action disabled when MainCommands has no command registered for
    // it, and its toolbar buttons copy that state.
    QAction *mnClient = addScreenCommand(fichier, ScreenCommand::Client, QStringLiteral("&Clients"),
                                         &TfrmMain::mnClientClick);
    QAction *mnCars =
        addScreenCommand(fichier, ScreenCommand::Cars, QStringLiteral("Véhicules"), &TfrmMain::mnCarsClick);
    fichier->addSeparator();
    addScreenCommand(fichier, ScreenCommand::Depense, QStringLiteral("Dépenses"), &TfrmMain::mnDepenseClick);
    fichier->addSeparator();
    addScreenCommand(fichier, ScreenCommand::Wilayas, QStringLiteral("Wilayas"), &TfrmMain::Wilayas1Click);
    fichier->addSeparator();
    addCommand(fichier, "mnChangePic", QStringLiteral("Changer l'image d'accueil"),
               &TfrmMain::mnChangePicClick);
    addCommand(fichier, "mnRestaurePic", QStringLiteral("Restaurer l'image d'accueil"),
               &TfrmMain::mnRestaurePicClick);
    fichier->addSeparator();
    QAction *quit = addCommand(fichier, "Quitter1", QStringLiteral("&Quitter"), &TfrmMain::Quitter1Click);
    quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *location = menuBar()->addMenu(QStringLiteral("&Location"));
    addScreenCommand(location, ScreenCommand::Reserve, QStringLiteral("Réservations"),
                     &TfrmMain::mnReserveClick);
    QAction *mnListReserve =
        addScreenCommand(location, ScreenCommand::ListReserve, QStringLiteral("Listing des réservations"),
                         &TfrmMain::mnListReserveClick);
    location->addSeparator();
    QAction *mnContrat = addScreenCommand(location, ScreenCommand::Contrat, QStringLiteral("Contrats"),
                                          &TfrmMain::mnContratClick);
    location->addSeparator();
    QAction *mnViewReserve =
        addScreenCommand(location, ScreenCommand::ViewReserve,
                         QStringLiteral("Consultation des réservations"), &TfrmMain::mnViewReserveClick);
    QAction *mnPlanning = addScreenCommand(location, ScreenCommand::Planning, QStringLiteral("Planning"),
                                           &TfrmMain::mnPlanningClick);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setToolTipsVisible(true);
    // Entries in m_rightOf are disabled by applyRights when the session lacks the right. Both
    // database commands share CheckAndReindex.
    m_rightOf.insert(addCommand(options, "mnParam", QStringLiteral("&Paramètres"), &TfrmMain::mnParamClick),
                     Rights::Command::CompanyParameters);
    options->addSeparator();
    addScreenCommand(options, ScreenCommand::Save, QStringLiteral("S&auvegarder"), &TfrmMain::mnSaveClick);
    m_rightOf.insert(addScreenCommand(options, ScreenCommand::Restore, QStringLiteral("Restaurer"),
                                      &TfrmMain::mnRestoreClick),
                     Rights::Command::Restore);
    options->addSeparator();
    m_rightOf.insert(addScreenCommand(options, ScreenCommand::Reindex, QStringLiteral("Réindexation"),
                                      &TfrmMain::mnReindexClick),
                     Rights::Command::CheckAndReindex);
    m_rightOf.insert(addScreenCommand(options, ScreenCommand::Reindexation,
                                      QStringLiteral("Contrôle de la base de données"),
                                      &TfrmMain::mnReindexationClick),
                     Rights::Command::CheckAndReindex);
    options->addSeparator();
    m_rightOf.insert(addCommand(options, "mnUsers", QStringLiteral("Utilisateurs"), &TfrmMain::mnUsersClick),
                     Rights::Command::Users);
    addCommand(options, "mnChangePW", QStringLiteral("Changer le mot de passe"), &TfrmMain::mnChangePWClick);
    options->addSeparator();
    addCommand(options, "mnSource", QStringLiteral("Source des données..."), &TfrmMain::mnSourceClick);

    QMenu *about = menuBar()->addMenu(QStringLiteral("&A propos"));
    addCommand(about, "Apropos1", QStringLiteral("A propos ..."), &TfrmMain::Apropos1Click);

    QToolBar *toolbar = newToolBar(QStringLiteral("pnlButton"), Qt::TopToolBarArea);
    // 43 pixels held the icons alone; the bar grows to show the captions under them.
    toolbar->setMinimumHeight(43);
    // Each button triggers an existing action. mnPlanning backs two buttons, btnSelectDossier and
    // btnPlan, and both are listed under it in m_toolButtons.
    addToolButton("btnSelectDossier", QStringLiteral("Planning"), QStringLiteral("Afficher le planning"),
                  mnPlanning, QStyle::SP_FileDialogDetailedView);
    addToolButton("btnClient", QStringLiteral("Clients"), QStringLiteral("Listing des clients"), mnClient,
                  QStyle::SP_DirHomeIcon);
    addToolButton("btnFact", QStringLiteral("Véhicules"), QStringLiteral("Saisie des véhicules"), mnCars,
                  QStyle::SP_DriveHDIcon);
    addToolButton("btnEmb_CL", QStringLiteral("Réservations"), QStringLiteral("Listing des réservations"),
                  mnListReserve, QStyle::SP_FileDialogListView);
    addToolButton("btnV_Comptoir", QStringLiteral("Contrats"), QStringLiteral("Listing des contrats"),
                  mnContrat, QStyle::SP_FileIcon);
    addToolButton("btnPlan", QStringLiteral("Planning rés."), QStringLiteral("Planning des réservations"),
                  mnPlanning, QStyle::SP_FileDialogContentsView);
    addToolButton("btnArticle", QStringLiteral("Consultation"),
                  QStringLiteral("Consultation des réservations"), mnViewReserve,
                  QStyle::SP_FileDialogInfoView);
    // Finding a free car (F6) and any record (Ctrl+F).
    location->addSeparator();
    // The action is created before its button because addToolButton copies the action's enabled
    // state at that moment.
    QAction *mnDispo = addScreenCommand(location, ScreenCommand::FreeCars,
                                        QStringLiteral("Véhicules disponibles"), &TfrmMain::mnDispoClick);
    mnDispo->setShortcut(QKeySequence(Qt::Key_F6));
    // The top bar is full at the window's width: the added buttons stand in a bar of their own on the left.
    QToolBar *addedBar = newToolBar(QStringLiteral("pnlAjouts"), Qt::LeftToolBarArea);
    addToolButton("btnDispo", QStringLiteral("Libres"), QStringLiteral("Véhicules disponibles (F6)"), mnDispo,
                  QStyle::SP_DialogApplyButton, addedBar);
    QAction *mnRecherche =
        addCommand(location, "mnRecherche", QStringLiteral("Rechercher..."), &TfrmMain::mnRechercheClick);
    mnRecherche->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // The owner's view: dashboard and alerts at the end of "Location", the dashboard on the bar.
    location->addSeparator();
    QAction *mnDashboard = addScreenCommand(location, ScreenCommand::Dashboard,
                                            QStringLiteral("Tableau de bord"), &TfrmMain::mnDashboardClick);
    m_rightOf.insert(mnDashboard, Rights::Command::Dashboard);
    addScreenCommand(location, ScreenCommand::Alerts, QStringLiteral("Alertes : assurance et entretien"),
                     &TfrmMain::mnAlertsClick);
    addToolButton("btnDashboard", QStringLiteral("Bilan"), QStringLiteral("Tableau de bord du gérant"),
                  mnDashboard, QStyle::SP_ComputerIcon, addedBar);
    // The expanding spacer pushes the quit button to the far right of the top bar.
    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    // The quit button has no action behind it, so it is not in m_toolButtons and applyRights never
    // disables it.
    auto *btnFermer = new QToolButton(toolbar);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    btnFermer->setToolTip(QStringLiteral("Quitter l'application"));
    setToolButtonLook(btnFermer, QStringLiteral("Quitter"), QStyle::SP_DialogCloseButton);
    toolbar->addWidget(btnFermer);
    connect(btnFermer, &QToolButton::clicked, this, &TfrmMain::btnFermerClick);

    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_image->setPixmap(builtInPicture());
    // The Ignored policy keeps the picture's size from dictating the window size; scaled contents
    // stretch it to fill the central area.
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setCentralWidget(m_image);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("stBar"));
    // Panels: date, year, version, then user and data source. Only the fourth is not centred, and
    // fillStatusBar may widen it.
    const int widths[4] = {100, 50, 150, 150};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("stBarPanel%1").arg(i + 1));
        m_panels[i]->setFixedWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        if (i < 3)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        bar->addWidget(m_panels[i]);
    }

    // F5 anywhere in this window runs FormShortCut.
    auto *calculator = new QShortcut(QKeySequence(Qt::Key_F5), this);
    calculator->setContext(Qt::WindowShortcut);
    connect(calculator, &QShortcut::activated, this, &TfrmMain::FormShortCut);
}

// Creates a plain menu command with a fixed object name. It is always enabled; any rights come
// through m_rightOf.
QAction *TfrmMain::addCommand(QMenu *menu, const char *objectName, const QString &caption,
                              void (TfrmMain::*slot)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction *TfrmMain::addScreenCommand(QMenu *menu, ScreenCommand command, const QString &caption,
                                    void (TfrmMain::*slot)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(screenCommandActionName(command));
    connect(action, &QAction::triggered, this, slot);
    // The command is tested as a boolean, so an empty MainCommands entry leaves the menu item
    // greyed out.
    action->setEnabled(bool(MainCommands::screenCommand(command)));
    return action;
}

// Makes a fixed toolbar with 32-pixel icons and a grey background, added to the given area of the
// window.
QToolBar *TfrmMain::newToolBar(const QString &objectName, Qt::ToolBarArea area)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setStyleSheet(QStringLiteral("QToolBar { background-color: rgb(228, 228, 228); }"));
    addToolBar(area, bar);
    return bar;
}

// standardIcon is passed as an int and cast back to QStyle::StandardPixmap; toolIcon gives it a
// distinct disabled look.
void TfrmMain::setToolButtonLook(QToolButton *button, const QString &caption, int standardIcon)
{
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setIcon(
        toolIcon(style()->standardIcon(QStyle::StandardPixmap(standardIcon)), button->iconSize()));
    button->setAutoRaise(true);
}

void TfrmMain::addToolButton(const char *objectName, const QString &caption, const QString &hint,
                             QAction *action, int standardIcon, QToolBar *bar)
{
    // Without an explicit bar, the button goes to the bar named "pnlButton", so that bar must be
    // created before any such call.
    auto *toolbar = bar ? bar : findChild<QToolBar *>(QStringLiteral("pnlButton"));
    auto *button = new QToolButton(toolbar);
    button->setObjectName(QLatin1String(objectName));
    button->setToolTip(hint);
    setToolButtonLook(button, caption, standardIcon);
    button->setEnabled(action->isEnabled());
    toolbar->addWidget(button);
    // Clicking the button triggers the action, so the same slot and the same rights check run as
    // from the menu.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // A list per action, since one action can back several buttons.
    m_toolButtons[action] << button;
}

// index must be 0 to 3, the four panels made in the constructor.
QLabel *TfrmMain::statusPanel(int index) const
{
    return m_panels[index];
}

// Runs the start-up steps in order and returns Quit at the first that fails. The steps are:
// directories, leftover work files, an interrupted restore, the data source, file tables, the
// global password, the connection, login, the status bar, company parameters, writable data files,
// and the welcome picture.
TfrmMain::StartResult TfrmMain::FormCreate()
{
    bool createdDataDir = false;
    if (!Startup::prepareDirectories(m_context, &createdDataDir))
        return StartResult::Quit;
    Startup::removeWorkFiles(m_context);
    Startup::finishInterruptedRestore(m_context);
    Startup::chooseSource(m_context);
    // On the agency server the tables are created there when the source opens.
    if (Storage::ofSource().tablesAreFiles()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool created = Startup::createDatabase(m_context.dataDir(), createdDataDir) &&
                             Startup::createUsersTable(m_context.dataDir());
        QApplication::restoreOverrideCursor();
        if (!created)
            return StartResult::Quit;
    }

    // Password is given the start-up form before the prompt, so the change dialog later compares
    // against it. An empty form means no global password and no prompt.
    const QString storedPassword = m_settings.passwordHash();
    Password::setStartupStoredForm(storedPassword);
    if (!storedPassword.isEmpty()) {
        TfrmGlobalPW passwordPrompt(storedPassword, this);
        if (passwordPrompt.exec() != QDialog::Accepted)
            return StartResult::Quit;
        // The earlier form is replaced once; if the settings cannot be written it is simply
        // tried again at the next start.
        const QString upgraded = passwordPrompt.upgradedForm();
        // Password takes the upgraded form only after the settings accepted it, so the two stay in
        // agreement.
        if (!upgraded.isEmpty() && m_settings.setPasswordHash(upgraded))
            Password::setStartupStoredForm(upgraded);
    }

    // The connection must exist before logIn, which reads the users through RentDb.
    if (!Startup::connectDatabase(m_context))
        return StartResult::Quit;
    if (!logIn())
        return StartResult::Quit;

    setWindowTitle(QStringLiteral("Location de voiture - Kalvis ") + Shared::versionText());
    Shared::setWorkYear(Clock::today().year());
    // Filled after logIn so the fourth panel can name the session's user.
    fillStatusBar();

    // Before anything prices or prints: on the agency server every counter takes the ones
    // stored there.
    m_parametersMissing = Records::loadCompanyParametersAtStart(
        RentDb::database(), m_context.paramsFilePath(), m_settings.companyName());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    Startup::makeDataFilesWritable(m_context.dataDir());
    loadWelcomePicture();
    QApplication::restoreOverrideCursor();
    // Lets pending paint events run so the window shows its picture before start-up returns.
    QApplication::processEvents();
    return StartResult::Ready;
}

// Fills the status bar. Without a session the last panel shows only the data source; with one it
// shows "name (role) - source". It is then allowed to grow to fit its text instead of keeping the
// fixed 150 pixels.
void TfrmMain::fillStatusBar()
{
    const QDate today = Clock::today();
    m_panels[0]->setText(today.toString(QStringLiteral("dd/MM/yyyy")));
    m_panels[1]->setText(QString::number(today.year()));
    m_panels[2]->setText(QStringLiteral("Kalvis ") + Shared::versionText());
    const QString source = DataSource::description(DataSource::current());
    const std::optional<Session::User> user = Session::current();
    if (!user) {
        m_panels[3]->setText(source);
        return;
    }
    m_panels[3]->setText(
        QStringLiteral("%1 (%2) - %3").arg(user->name, Rights::roleName(user->role), source));
    m_panels[3]->setMinimumWidth(m_panels[3]->sizeHint().width());
    m_panels[3]->setMaximumWidth(QWIDGETSIZE_MAX);
}

// Closes any session first. When the users table is empty it returns true with no session:
// applyRights is never called, so every action keeps its enabled state, and mnChangePWClick falls
// back to the global password dialog.
bool TfrmMain::logIn()
{
    Session::close();
    SessionEvents::userChanged(QString());
    bool any = false;
    QString error;
    if (!Records::hasUsers(RentDb::database(), &any, &error)) {
        ShowError(error);
        return false;
    }
    if (!any)
        return true;
    TfrmLogin login(this);
    // A refused or cancelled login returns false, which makes FormCreate return Quit.
    if (ExecModal(&login) != QDialog::Accepted)
        return false;
    const Session::User user = login.user();
    Session::open(user);
    SessionEvents::userChanged(user.name);
    applyRights();
    // The lock gets a function rather than a hash. Each call rereads the users and picks the one
    // with the logged-in code, so the lock checks the password stored at that moment. If the user
    // is missing or the read fails, it gets an empty string.
    const QString code = user.code;
    m_lock = new CounterLock(
        user.name,
        [code] {
            QVector<Records::UserData> users;
            QString readError;
            Records::readUsers(RentDb::database(), &users, &readError);
            for (const Records::UserData &u : users)
                if (u.code == code)
                    return u.passwordHash;
            return QString();
        },
        m_settings.lockMinutes(), this);
    // The user is captured by value so the lock event keeps the logged-in name.
    connect(m_lock, &CounterLock::lockedNow, this,
            [user] { SessionEvents::locked(RentDb::database(), user.name); });
    return true;
}

// Only disables: each action the session does not allow, and every button listed for it, is greyed
// out and given the refusal text as tooltip. Nothing is ever enabled here.
void TfrmMain::applyRights()
{
    for (auto it = m_rightOf.cbegin(); it != m_rightOf.cend(); ++it) {
        if (Session::allows(it.value()))
            continue;
        it.key()->setEnabled(false);
        it.key()->setToolTip(Rights::refusal(it.value()));
        for (QToolButton *button : m_toolButtons.value(it.key())) {
            button->setEnabled(false);
            button->setToolTip(Rights::refusal(it.value()));
        }
    }
}

// Checks the right again when the command runs and shows the refusal text when it is missing.
bool TfrmMain::permitted(Rights::Command command)
{
    if (Session::allows(command))
        return true;
    prompt().error(Rights::refusal(command));
    return false;
}

// The setting holds a file name inside the picture directory. An empty name keeps the built-in
// picture, and a failed load warns and keeps it too.
void TfrmMain::loadWelcomePicture()
{
    const QString name = m_settings.welcomePicture();
    if (name.isEmpty())
        return;
    QPixmap picture;
    if (!picture.load(m_context.pictureDir() + name)) {
        prompt().warning(QStringLiteral("Format d'image incorrect !"));
        return;
    }
    m_image->setPixmap(picture);
}

// Shows the chosen picture at once, copies it into the picture directory, then records its file
// name. Any failure clears the setting, so the next start uses the built-in picture, though the
// picture already shown stays for this run.
bool TfrmMain::changeWelcomePicture(const QString &chosenFile)
{
    QPixmap picture;
    const QFileInfo chosen(chosenFile);
    bool ok = picture.load(chosenFile);
    if (ok) {
        m_image->setPixmap(picture);
        QApplication::processEvents();
        const QString target = m_context.pictureDir() + chosen.fileName();
        // The chosen file may already be the one in the picture directory, reached through a
        // link or "..": it is never removed, and a copy replaces the target only once complete.
        if (chosen.canonicalFilePath() != QFileInfo(target).canonicalFilePath())
            ok = copyReplacing(chosenFile, target);
    }
    if (ok)
        ok = m_settings.setWelcomePicture(chosen.fileName());
    if (!ok) {
        m_settings.setWelcomePicture(QString());
        prompt().warning(QStringLiteral("Format d'image incorrect !"));
    }
    return ok;
}

void TfrmMain::mnChangePicClick()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Image d'accueil"), m_context.pictureDir(),
                                     QStringLiteral("Fichiers bitmap (*.bmp *.BMP)"));
    if (!file.isEmpty())
        changeWelcomePicture(file);
}

// Only the setting is cleared; the picture on screen stays until the next start, as the message
// says.
void TfrmMain::mnRestaurePicClick()
{
    m_settings.setWelcomePicture(QString());
    prompt().information(QStringLiteral("L'image sera active au prochain démarrage du programme"));
}

// Does nothing when no command is registered, matching the disabled menu item.
void TfrmMain::runScreenCommand(ScreenCommand which)
{
    const MainCommands::Command command = MainCommands::screenCommand(which);
    if (command)
        command(this);
}

void TfrmMain::mnClientClick()
{
    runScreenCommand(ScreenCommand::Client);
}
void TfrmMain::mnCarsClick()
{
    runScreenCommand(ScreenCommand::Cars);
}
void TfrmMain::mnDepenseClick()
{
    runScreenCommand(ScreenCommand::Depense);
}
void TfrmMain::Wilayas1Click()
{
    runScreenCommand(ScreenCommand::Wilayas);
}
void TfrmMain::mnReserveClick()
{
    runScreenCommand(ScreenCommand::Reserve);
}
void TfrmMain::mnListReserveClick()
{
    runScreenCommand(ScreenCommand::ListReserve);
}
void TfrmMain::mnContratClick()
{
    runScreenCommand(ScreenCommand::Contrat);
}
void TfrmMain::mnViewReserveClick()
{
    runScreenCommand(ScreenCommand::ViewReserve);
}
void TfrmMain::mnPlanningClick()
{
    runScreenCommand(ScreenCommand::Planning);
}
void TfrmMain::mnDispoClick()
{
    runScreenCommand(ScreenCommand::FreeCars);
}

// The search screen opens with no rights check.
void TfrmMain::mnRechercheClick()
{
    TfrmRecherche screen(this);
    screen.exec();
}
void TfrmMain::mnDashboardClick()
{
    if (!permitted(Rights::Command::Dashboard))
        return;
    runScreenCommand(ScreenCommand::Dashboard);
}
void TfrmMain::mnAlertsClick()
{
    runScreenCommand(ScreenCommand::Alerts);
}
void TfrmMain::mnSaveClick()
{
    runScreenCommand(ScreenCommand::Save);
}
void TfrmMain::mnRestoreClick()
{
    if (!permitted(Rights::Command::Restore))
        return;
    runScreenCommand(ScreenCommand::Restore);
}
void TfrmMain::mnReindexClick()
{
    if (!permitted(Rights::Command::CheckAndReindex))
        return;
    runScreenCommand(ScreenCommand::Reindex);
}
void TfrmMain::mnReindexationClick()
{
    if (!permitted(Rights::Command::CheckAndReindex))
        return;
    runScreenCommand(ScreenCommand::Reindexation);
}

void TfrmMain::mnParamClick()
{
    if (!permitted(Rights::Command::CompanyParameters))
        return;
    // The options screen works on the parameters file path from the application context.
    TfrmOption screen(m_context.paramsFilePath(), this);
    screen.exec();
}

void TfrmMain::mnSourceClick()
{
    TfrmSource screen(m_context.settingsFile(), m_context.dataDir(), this);
    screen.exec();
}

// Works once: the flag is cleared before opening, so later calls do nothing. The rights check in
// mnParamClick still applies.
void TfrmMain::openMissingParameters()
{
    if (!m_parametersMissing)
        return;
    m_parametersMissing = false;
    mnParamClick();
}

// With a logged-in user, each person changes their own password. Without users, the
// installation-wide password dialog is used instead.
void TfrmMain::mnChangePWClick()
{
    if (Session::current()) {
        changeOwnPassword();
        return;
    }
    TfrmChangeGlobalPW screen(&m_settings, this);
    screen.exec();
}

void TfrmMain::mnUsersClick()
{
    if (!permitted(Rights::Command::Users))
        return;
    TfrmUsers screen(&m_settings, this);
    ExecModal(&screen);
}

// Only called while a session exists, so the dereference below has a user. It reads the account
// fresh by name, treats a missing account like a wrong password, and asks for the new password
// twice. setUserPassword can fail with an error or refuse with a message; either stops before the
// success message.
void TfrmMain::changeOwnPassword()
{
    const Session::User user = *Session::current();
    const QString caption = QStringLiteral("Changer le mot de passe");
    QString former;
    if (!prompt().secretInput(caption, QStringLiteral("Mot de passe actuel de %1 :").arg(user.name), &former))
        return;
    const QSqlDatabase db = RentDb::database();
    Records::UserData stored;
    bool found = false;
    QString error;
    if (!Records::findUserByName(db, user.name, &stored, &found, &error)) {
        ShowError(error);
        return;
    }
    if (!found || !Password::matches(former, stored.passwordHash)) {
        prompt().warning(QStringLiteral("Mot de passe incorrect !"));
        return;
    }
    QString chosen;
    QString again;
    if (!prompt().secretInput(caption, QStringLiteral("Nouveau mot de passe :"), &chosen) ||
        !prompt().secretInput(caption, QStringLiteral("Confirmez le nouveau mot de passe :"), &again))
        return;
    if (chosen != again) {
        prompt().warning(QStringLiteral("Les deux saisies du nouveau mot de passe diffèrent."));
        return;
    }
    QString refusal;
    if (!UserAccounts::setUserPassword(db, &stored, chosen, &refusal, &error)) {
        ShowError(error);
        return;
    }
    if (!refusal.isEmpty()) {
        prompt().warning(refusal);
        return;
    }
    prompt().information(QStringLiteral("Votre mot de passe est changé."));
}

void TfrmMain::Apropos1Click()
{
    TfrmSplashEx about(this);
    about.exec();
}

void TfrmMain::Quitter1Click()
{
    close();
}

void TfrmMain::btnFermerClick()
{
    close();
}

// Tries each calculator in the listed order and stops at the first that is found and starts. If
// none starts, an error is shown.
void TfrmMain::FormShortCut()
{
    static const char *const calculators[] = {"gnome-calculator", "kcalc",         "galculator",
                                              "mate-calc",        "qalculate-gtk", "xcalc"};
    for (const char *program : calculators) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    ShowError(QStringLiteral("Le fichier : 'Calc.exe' est introuvable."));
}

// Closes the database and removes work files before asking about a backup. Choosing No, or a
// source that offers no exit backup, closes. Cancel, or a backup that returns false, keeps the
// window open and reconnects the database so work can go on.
bool TfrmMain::FormClose()
{
    RentDb::close();
    Startup::removeWorkFiles(m_context);
    // On the server only the counter named in its settings backs up at exit.
    const Prompt::Answer answer =
        DataSource::offersExitBackup(DataSource::current())
            ? prompt().confirmWithCancel(QStringLiteral("Voulez-vous faire une sauvegarde ?"))
            : Prompt::Answer::No;
    bool mayClose = answer != Prompt::Answer::Cancel;
    if (answer == Prompt::Answer::Yes) {
        // If no backup command is registered, a Yes answer still lets the window close.
        const auto backup = MainCommands::automaticBackup();
        if (backup)
            mayClose = backup(this);
    }
    if (!mayClose)
        Startup::connectDatabase(m_context);
    return mayClose;
}

// m_closing makes FormClose run only once. After it agrees, any later close event is accepted
// without asking again.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_closing || FormClose()) {
        m_closing = true;
        event->accept();
    } else {
        event->ignore();
    }
}
