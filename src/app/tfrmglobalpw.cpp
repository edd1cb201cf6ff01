/*
 * Asks for the global password at start-up and compares the typed text with the stored form given
 * to the constructor, using Password::matches. Wrong entries are counted in
 * Password::counters().prompt, which lives outside the dialog. When the stored form is an older
 * kind, a correct entry also records the typed password rehashed; the caller reads it with
 * upgradedForm() after Accepted and is the one that stores it.
 */
#include "tfrmglobalpw.h"

#include "widgets/widgetuppercaseedit.h"

#include "core/prompt.h"
#include "password.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The stored form is kept as given. The entry is masked, bold, limited to 10 characters and
// upper-cased like the fields of the change dialog.
TfrmGlobalPW::TfrmGlobalPW(const QString &storedForm, QWidget *parent)
    : QDialog(parent), m_storedForm(storedForm), m_edPW(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmGlobalPW"));
    setWindowTitle(QStringLiteral("Mot de passe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    auto *label = new QLabel(QStringLiteral("Mot de passe"), this);
    m_edPW->setObjectName(QStringLiteral("edPW"));
    m_edPW->setEchoMode(QLineEdit::Password);
    m_edPW->setMaxLength(10);
    QFont bold = m_edPW->font();
    bold.setBold(true);
    m_edPW->setFont(bold);
    makeUpperCaseEdit(m_edPW);

    auto *btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *fields = new QVBoxLayout;
    fields->addWidget(label);
    fields->addWidget(m_edPW);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    fields->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(fields);

    connect(btnOk, &QPushButton::clicked, this, &TfrmGlobalPW::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGlobalPW::btnCancelClick);
    m_edPW->setFocus();
}

// The counter is raised before the comparison. Wrong entries on presses 1 to 3 warn and keep focus
// in the field; a wrong entry on press 4 or later rejects.
void TfrmGlobalPW::btnOkClick()
{
    int &attempts = Password::counters().prompt;
    ++attempts;
    if (Password::matches(m_edPW->text(), m_storedForm)) {
        // The hash is built from the typed text only after it matched, so the upgraded form stands
        // for the same password. Nothing is written here.
        if (Password::needsUpgrade(m_storedForm))
            m_upgradedForm = Password::hash(m_edPW->text());
        accept();
        return;
    }
    if (attempts <= 3) {
        prompt().warning(QStringLiteral("Mot de passe incorrect !"));
        m_edPW->setFocus();
        return;
    }
    reject();
}

void TfrmGlobalPW::btnCancelClick()
{
    reject();
}
