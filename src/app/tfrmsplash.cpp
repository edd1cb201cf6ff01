/*
 * Builds a fixed-size, borderless splash window with a dark background and three centred labels: a
 * title, the shared version text and a red loading notice. All of it is set up in the constructor.
 * The only computed step is the title's font size, which is fitted to the window's width.
 */
#include "tfrmsplash.h"

#include "core/sharedvalues.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(362, 111);
    setStyleSheet(QStringLiteral("TfrmSplash { background-color: rgb(20, 40, 90); }"));
    // Without this attribute, a plain QWidget subclass does not paint the background set by its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);

    auto *banner = new QLabel(QStringLiteral("Kalvis - Location de voitures"), this);
    banner->setStyleSheet(QStringLiteral("color: white;"));
    banner->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(Shared::versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion1"));
    version->setStyleSheet(QStringLiteral("color: white;"));
    version->setAlignment(Qt::AlignCenter);
    auto *loading = new QLabel(QStringLiteral("Chargement en cours..."), this);
    loading->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    loading->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(version);
    layout->addWidget(loading);

    // The window keeps its size: the title's font shrinks from 18 points until the title fits.
    const QMargins margins = layout->contentsMargins();
    // The width left for the title is the fixed 362 pixels minus the layout's left and right
    // margins.
    const int room = width() - margins.left() - margins.right();
    QFont title = banner->font();
    title.setBold(true);
    title.setPointSize(18);
    // The size drops one point at a time while the title is wider than that room, and stops at 8
    // points even if the title still does not fit.
    while (title.pointSize() > 8 && QFontMetrics(title).horizontalAdvance(banner->text()) > room)
        title.setPointSize(title.pointSize() - 1);
    banner->setFont(title);
}
