#pragma once

#include "core/appcontext.h"
#include "core/rights.h"
#include "installationsettings.h"
#include "widgets/screencommands.h"

#include <QHash>
#include <QMainWindow>

class CounterLock;
class QAction;
class QLabel;
class QToolButton;
class QToolBar;

// The main window: menu, tool bar, welcome picture and status bar; runs the start-up and exit steps.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(const AppContext &context, QWidget *parent = nullptr);

    enum class StartResult { Ready, Quit };
    // The start-up steps in order. Quit: the program must end (password refused, no connection).
    // Quit also when a directory or the database could not be made: the program ends after
    // its message, and the main window never opens before the password has been given.
    StartResult FormCreate();

    // Steps 2 to 5 of the picture change, for a file already chosen. False when the picture was refused.
    bool changeWelcomePicture(const QString &chosenFile);
    // Runs the exit steps; false when closing was abandoned (Cancel, or a failed backup).
    bool FormClose();

    QLabel *statusPanel(int index) const;
    // The lock of a user's session; none without users.
    CounterLock *counterLock() const { return m_lock; }

    // A start without company parameters: after its message, the parameters screen opens on
    // the shown main window, so the clerk sees where they are entered.
    void openMissingParameters();

public slots:
    void mnClientClick();
    void mnCarsClick();
    void mnDepenseClick();
    void Wilayas1Click();
    void mnChangePicClick();
    void mnRestaurePicClick();
    void Quitter1Click();
    void mnReserveClick();
    void mnListReserveClick();
    void mnContratClick();
    void mnViewReserveClick();
    void mnPlanningClick();
    void mnDashboardClick();
    void mnAlertsClick();
    void mnParamClick();
    void mnSaveClick();
    void mnRestoreClick();
    void mnReindexClick();
    void mnReindexationClick();
    void mnChangePWClick();
    void mnUsersClick();
    void mnSourceClick();
    void Apropos1Click();
    void btnFermerClick();
    void FormShortCut();
    void mnDispoClick();
    void mnRechercheClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addCommand(QMenu *menu, const char *objectName, const QString &caption,
                        void (TfrmMain::*slot)());
    QAction *addScreenCommand(QMenu *menu, ScreenCommand command, const QString &caption,
                              void (TfrmMain::*slot)());
    // A fixed grey bar of 32-pixel icons, the same look for the top bar and the added one.
    QToolBar *newToolBar(const QString &objectName, Qt::ToolBarArea area);
    void addToolButton(const char *objectName, const QString &caption, const QString &hint, QAction *action,
                       int standardIcon, QToolBar *bar = nullptr);
    // Caption under the icon, and an icon whose disabled state is plainly greyed.
    void setToolButtonLook(QToolButton *button, const QString &caption, int standardIcon);
    void runScreenCommand(ScreenCommand command);
    void loadWelcomePicture();
    void fillStatusBar();
    // With users: the login, three tries. False when the program must end.
    bool logIn();
    // The commands the session's role may not run: disabled, with the reason as their tooltip.
    void applyRights();
    // False, after the refusal box, when the session's role may not run the command.
    bool permitted(Rights::Command command);
    void changeOwnPassword();

    AppContext m_context;
    InstallationSettings m_settings;
    QLabel *m_image;
    QLabel *m_panels[4];
    QHash<QAction *, QList<QToolButton *>> m_toolButtons;
    QHash<QAction *, Rights::Command> m_rightOf;
    CounterLock *m_lock = nullptr;
    bool m_closing = false;
    bool m_parametersMissing = false;
};
