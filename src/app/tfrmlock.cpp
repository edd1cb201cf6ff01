/*
 * Holds an application-modal lock on the counter until the logged-in user's password is typed.
 * Only OK leads to accept(), and only a non-empty entry that Password::matches against the stored
 * form given at construction. There is no attempt limit, and the overridden reject() does nothing,
 * so neither Escape nor the close event dismisses the dialog.
 */
#include "tfrmlock.h"

#include "core/prompt.h"
#include "password.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Unlike the other dialogs, the flags leave out the window close button.
TfrmLock::TfrmLock(const QString &userName, const QString &storedForm, QWidget *parent)
    : QDialog(parent), m_storedForm(storedForm), m_edPW(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmLock"));
    setWindowTitle(QStringLiteral("Poste verrouillé"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    // Application modality blocks input to every other window of the program while the lock is
    // shown.
    setWindowModality(Qt::ApplicationModal);
    auto *label =
        new QLabel(QStringLiteral("Poste verrouillé par %1.\nMot de passe de %1 :").arg(userName), this);
    m_edPW->setObjectName(QStringLiteral("edPW"));
    m_edPW->setEchoMode(QLineEdit::Password);
    auto *btnOk = new QPushButton(QStringLiteral("Déverrouiller"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edPW);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmLock::btnOkClick);
    m_edPW->setFocus();
}

void TfrmLock::btnOkClick()
{
    // An empty entry is refused before Password::matches is called.
    if (!m_edPW->text().isEmpty() && Password::matches(m_edPW->text(), m_storedForm)) {
        accept();
        return;
    }
    // The field is cleared after each wrong try so the next one starts fresh; nothing is counted.
    m_edPW->clear();
    prompt().warning(QStringLiteral("Mot de passe incorrect : le poste reste verrouillé."));
    m_edPW->setFocus();
}

void TfrmLock::reject()
{
    // Escape and the window's close button leave the counter locked.
}
