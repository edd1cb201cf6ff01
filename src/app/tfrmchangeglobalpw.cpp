/*
 * Replaces the installation-wide password from a small dialog. A press on OK first checks the new
 * password's characters with Password::isAllowed. It then checks the old password against
 * Password::startupStoredForm, asks for confirmation and writes the new hash through the
 * InstallationSettings it was given. Wrong old passwords are counted in
 * Password::counters().change, which is held by Password and not by the dialog, so closing and
 * reopening the dialog does not reset the count.
 */
#include "tfrmchangeglobalpw.h"

#include "widgets/widgetuppercaseedit.h"

#include "core/prompt.h"
#include "installationsettings.h"
#include "password.h"
#include "tfrmglobalpw.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

// Both fields take at most 10 characters and are turned to upper case by makeUpperCaseEdit; only
// the old password is masked.
TfrmChangeGlobalPW::TfrmChangeGlobalPW(InstallationSettings *settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_edPW(new QLineEdit(this)), m_edNewPW(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmChangeGlobalPW"));
    setWindowTitle(QStringLiteral("Changement du Mot de passe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    m_edPW->setObjectName(QStringLiteral("edPW"));
    m_edPW->setEchoMode(QLineEdit::Password);
    m_edPW->setMaxLength(10);
    makeUpperCaseEdit(m_edPW);
    m_edNewPW->setObjectName(QStringLiteral("edNewPW"));
    // The new password is left in clear so the user can read what will be stored; the confirmation
    // message repeats it.
    m_edNewPW->setMaxLength(10);
    makeUpperCaseEdit(m_edNewPW);

    auto *btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Ancien Mot de passe"), this), 0, 0);
    grid->addWidget(m_edPW, 1, 0);
    grid->addWidget(btnOk, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nouveau Mot de passe"), this), 2, 0);
    grid->addWidget(m_edNewPW, 3, 0);
    grid->addWidget(btnCancel, 3, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(grid);

    connect(btnOk, &QPushButton::clicked, this, &TfrmChangeGlobalPW::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmChangeGlobalPW::btnCancelClick);
    m_edPW->setFocus();
}

// The character check comes before the attempt is counted, so a new password with a refused
// character costs no attempt.
void TfrmChangeGlobalPW::btnOkClick()
{
    const QString newPassword = m_edNewPW->text().trimmed();
    if (!Password::isAllowed(newPassword)) {
        prompt().warning(QStringLiteral("Caractère incorrect dans le nouveau mot de passe !\n"
                                        "Seuls les caractères 0 à 9 et A à Z sont autorisés."));
        m_edNewPW->setFocus();
        return;
    }
    // Every press that passes the character check is counted, right or wrong, and the count is
    // raised before the comparison. Presses 1 to 3 with a wrong old password only warn; a wrong
    // one on press 4 or later closes the dialog as rejected.
    int &attempts = Password::counters().change;
    ++attempts;
    if (!Password::matches(m_edPW->text(), Password::startupStoredForm())) {
        if (attempts <= 3) {
            prompt().warning(QStringLiteral("Mot de passe incorrect !"));
            m_edPW->setFocus();
        } else {
            reject();
        }
        return;
    }
    // Answering no leaves the dialog open with both fields as typed; the attempt has already been
    // counted.
    if (!prompt().confirm(QStringLiteral("Confirmez le changement de votre mot de passe Mot de passe : ") +
                          m_edNewPW->text()))
        return;
    // An empty hash of a non-empty password would silently remove the protection.
    const QString storedForm = Password::hash(newPassword);
    // If the settings cannot be written, or the hash comes back empty, the error is shown and the
    // dialog stays open with nothing changed.
    if ((storedForm.isEmpty() && !newPassword.isEmpty()) || !m_settings->setPasswordHash(storedForm)) {
        ShowError(QStringLiteral("Impossible d'enregistrer le nouveau mot de passe."));
        return;
    }
    // The dialog is accepted only once the new hash has been written.
    accept();
}

void TfrmChangeGlobalPW::btnCancelClick()
{
    reject();
}
