/*
 * Shows the login dialog used when the installation has users. UserAccounts::checkLogin has three
 * outcomes: it returns false on a technical error, returns true with an empty refusal on success
 * and fills m_user, or returns true with a refusal text. Successes and refusals are both recorded
 * through SessionEvents. Refusals are counted in the member m_refused, so the count belongs to
 * this dialog instance.
 */
#include "tfrmlogin.h"

#include "core/prompt.h"
#include "sessionevents.h"
#include "store/rentdb.h"
#include "useraccounts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The user name takes at most 20 characters. The password is masked but neither limited nor
// upper-cased, unlike the global password.
TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent), m_edUser(new QLineEdit(this)), m_edPW(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Connexion"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_edUser->setObjectName(QStringLiteral("edUser"));
    m_edUser->setMaxLength(20);
    m_edPW->setObjectName(QStringLiteral("edPW"));
    m_edPW->setEchoMode(QLineEdit::Password);

    auto *btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Utilisateur"), m_edUser);
    fields->addRow(QStringLiteral("Mot de passe"), m_edPW);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
    m_edUser->setFocus();
}

void TfrmLogin::btnOkClick()
{
    const QSqlDatabase db = RentDb::database();
    QString refusal;
    QString error;
    if (!UserAccounts::checkLogin(db, m_edUser->text(), m_edPW->text(), &m_user, &refusal, &error)) {
        // A database error is shown without counting a refusal, and the dialog stays open.
        ShowError(error);
        return;
    }
    if (refusal.isEmpty()) {
        // The event uses the name from the account that checkLogin filled in, not the raw text
        // typed.
        SessionEvents::loggedIn(db, m_user.name);
        accept();
        return;
    }
    // A refused login records the typed name, trimmed, since there may be no matching account.
    SessionEvents::loginRefused(db, m_edUser->text().trimmed());
    m_edPW->clear();
    // The count is raised before the test. With Tries = 3, refusals 1 and 2 warn and refocus the
    // password; the third shows the refusal with the stop message and rejects.
    if (++m_refused >= Tries) {
        prompt().error(refusal + QStringLiteral("\nTrois essais refusés : le programme s'arrête."));
        reject();
        return;
    }
    prompt().warning(refusal);
    m_edPW->setFocus();
}

void TfrmLogin::btnCancelClick()
{
    reject();
}
