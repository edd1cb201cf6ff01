/*
 * Lays out the borderless, always-on-top progress window of maintenance: a centred label over a
 * gauge drawn white on grey with a black chunk. closeEvent ignores every close, so the window goes
 * only when its owner hides or destroys it.
 */
#include "tfrmprogress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmProgress::TfrmProgress(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_lblProgress(new QLabel(this)), m_gauge(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmProgress"));
    resize(588, 67);
    m_lblProgress->setObjectName(QStringLiteral("lblProgress"));
    m_lblProgress->setAlignment(Qt::AlignCenter);
    m_gauge->setObjectName(QStringLiteral("MyGauge"));
    m_gauge->setAlignment(Qt::AlignCenter);
    m_gauge->setStyleSheet(
        QStringLiteral("QProgressBar { color: white; font-weight: bold; background: #808080; }"
                       "QProgressBar::chunk { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblProgress, 1);
    layout->addWidget(m_gauge);
    // Centred from its own rect after the resize, so the size set above decides where it lands on
    // the primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmProgress::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
