/*
 * Locks the counter on Ctrl+L or when a single-shot idle timer runs out, with key presses and
 * mouse clicks restarting that timer. Locking lays a grey child widget over each visible top-level
 * window, emits lockedNow, then runs a modal password dialog built from the user name and the
 * stored password. Only an accepted dialog removes the covers and re-arms the timer.
 */
#include "widgetcounterlock.h"

#include "tfrmlock.h"
#include "widgets/widgetmodal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

CounterLock::CounterLock(const QString &userName, std::function<QString()> storedForm, int idleMinutes,
                         QObject *parent)
    : QObject(parent), m_userName(userName), m_storedForm(std::move(storedForm))
{
    m_idle.setSingleShot(true);
    // An idleMinutes of zero or less leaves the interval at 0, which every later check reads as no
    // idle lock; 5 minutes gives 300000 ms.
    if (idleMinutes > 0) {
        m_idle.setInterval(idleMinutes * 60 * 1000);
        m_idle.start();
    }
    connect(&m_idle, &QTimer::timeout, this, &CounterLock::lock);
    // Filtering on the application sees events for every object, so Ctrl+L works in any window.
    qApp->installEventFilter(this);
}

CounterLock::~CounterLock()
{
    qApp->removeEventFilter(this);
    uncover();
}

bool CounterLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Modifiers must equal Ctrl exactly, so Ctrl+Shift+L does not lock; returning true
        // swallows the key.
        if (!m_locked && key->key() == Qt::Key_L && key->modifiers() == Qt::ControlModifier) {
            lock();
            return true;
        }
        // Any other key press goes on to restart the idle timer like a click.
        [[fallthrough]];
    }
    case QEvent::MouseButtonPress:
        if (!m_locked && m_idle.interval() > 0)
            m_idle.start();
        break;
    case QEvent::Resize:
        // Covers are children of their window, so a resized window's cover is stretched to its new
        // rect.
        for (const QPointer<QWidget> &c : std::as_const(m_covers))
            if (c && c->parentWidget() == watched)
                c->setGeometry(c->parentWidget()->rect());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CounterLock::cover()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        auto *c = new QWidget(window);
        c->setObjectName(QStringLiteral("lockCover"));
        c->setAutoFillBackground(true);
        QPalette palette = c->palette();
        palette.setColor(QPalette::Window, QColor(60, 60, 60));
        c->setPalette(palette);
        c->setGeometry(window->rect());
        c->show();
        c->raise();
        m_covers << c;
    }
}

void CounterLock::uncover()
{
    // A cover deleted along with its window leaves a null QPointer, and deleting null does
    // nothing.
    for (const QPointer<QWidget> &c : std::as_const(m_covers))
        delete c.data();
    m_covers.clear();
}

void CounterLock::lock()
{
    // Guards against a second lock from the timer or Ctrl+L while the dialog is already running.
    if (m_locked)
        return;
    m_locked = true;
    m_idle.stop();
    cover();
    emit lockedNow();
    // The stored password is read now, so a change made since construction is honoured.
    TfrmLock dialog(m_userName, m_storedForm());
    // The dialog ends only on the right password; anything else (the program closing) leaves
    // the counter covered.
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    uncover();
    m_locked = false;
    if (m_idle.interval() > 0)
        m_idle.start();
}
