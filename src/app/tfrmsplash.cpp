#include "tfrmsplash.h"

#include "core/sharedvalues.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(362, 111);
    setStyleSheet(QStringLiteral("TfrmSplash { background-color: rgb(20, 40, 90); }"));
    setAttribute(Qt::WA_StyledBackground);

    auto *banner = new QLabel(QStringLiteral("Kalvis - Location de voitures"), this);
    banner->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: bold;"));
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
}
