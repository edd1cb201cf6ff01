#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Locks the counter on Ctrl+L, from any window, and after a delay without a key or a click:
// every open window is covered (screens stay open with what was typed) until the current
// user's password is given again.
class CounterLock : public QObject
{
    Q_OBJECT
public:
    // storedForm: the current user's password as stored, read when the lock asks for it.
    CounterLock(const QString &userName, std::function<QString()> storedForm, int idleMinutes,
                QObject *parent = nullptr);
    ~CounterLock() override;

    void lock();
    bool isLocked() const { return m_locked; }
    const QTimer &idleTimer() const { return m_idle; }

signals:
    void lockedNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cover();
    void uncover();

    QString m_userName;
    std::function<QString()> m_storedForm;
    QTimer m_idle;
    bool m_locked = false;
    QList<QPointer<QWidget>> m_covers;
};
