/*
 * Shows a fixed-size about dialog: the style's computer icon next to the version text in a bold
 * font two points larger than the default, then a credits label and an OK button that closes the
 * dialog with accept.
 */
#include "tfrmsplashex.h"

#include "core/sharedvalues.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TfrmSplashEx::TfrmSplashEx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSplashEx"));
    setWindowTitle(QStringLiteral("A propos de Kalvis"));
    // These flags keep the title bar, system menu and close button. The fixed-size hint stops the
    // dialog from being resized on Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(353, 180);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto *version = new QLabel(QStringLiteral("Kalvis - ") + Shared::versionText(), this);
    version->setObjectName(QStringLiteral("lVersion"));
    QFont bold = version->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    version->setFont(bold);
    auto *credit = new QLabel(QStringLiteral("Gestion de la location de voitures\n"
                                             "Réalisé par l'équipe Kalvis\n"
                                             "Assistance : support@kalvis.dz"),
                              this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    // The stretch factor of 1 gives the version label all the width the icon leaves free.
    top->addWidget(version, 1);
    layout->addLayout(top);
    layout->addWidget(credit);
    layout->addWidget(buttons);
}
