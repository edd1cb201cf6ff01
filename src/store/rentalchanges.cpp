/*
 * Relays rental saves between counters on the server. announce sends the rental's number as the
 * payload of a notification on one channel. Each RentalChangeListener subscribes its connection's
 * driver to that channel and emits rentalSaved for notices from other sessions. Subscriptions are
 * counted per driver in a mutex-guarded shared hash, so only the last listener on a connection
 * unsubscribes. On other engines the listener does nothing, and announce does nothing and reports
 * success.
 */
#include "rentalchanges.h"

#include "engine.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

const QString Channel = QStringLiteral("kalvis_rentals");

// Listeners per connection: the planning grid and the monthly view may both listen on
// "RentDB", and the first one closed must not stop the other's notices.
QMutex listenersMutex;
QHash<const QSqlDriver *, int> listeners;

} // namespace

RentalChangeListener::RentalChangeListener(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    if (!Engine::isServer(m_db) || !m_db.driver())
        return;
    {
        const QMutexLocker lock(&listenersMutex);
        // operator[] inserts a zero count for a driver not seen yet; the entry is removed again
        // below if subscribing fails.
        int &count = listeners[m_db.driver()];
        m_listening = m_db.driver()->subscribedToNotifications().contains(Channel) ||
                      m_db.driver()->subscribeToNotification(Channel);
        if (m_listening)
            ++count;
        else
            listeners.remove(m_db.driver());
    }
    if (!m_listening)
        return;
    // The lambda runs with this as context, so the connection ends when the listener is destroyed.
    connect(m_db.driver(), &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                // This counter's own saves already show on its screens.
                if (name == Channel && source == QSqlDriver::OtherSource)
                    emit rentalSaved(payload.toString());
            });
}

RentalChangeListener::~RentalChangeListener()
{
    if (!m_listening || !m_db.driver())
        return;
    const QMutexLocker lock(&listenersMutex);
    // While other listeners share this driver, the channel stays subscribed.
    if (--listeners[m_db.driver()] > 0)
        return;
    listeners.remove(m_db.driver());
    // Unsubscribing needs an open connection; a closed one is only dropped from the count.
    if (m_db.isOpen())
        m_db.driver()->unsubscribeFromNotification(Channel);
}

namespace RentalChanges
{

bool announce(const QSqlDatabase &db, const QString &number, QString *error)
{
    if (!Engine::isServer(db))
        return true;
    QSqlQuery q(db);
    // Channel and number are both bound as values, so a rental number is never pasted into the SQL
    // text.
    q.prepare(QStringLiteral("SELECT pg_notify(:CHANNEL, :NUMBER)"));
    q.bindValue(QStringLiteral(":CHANNEL"), Channel);
    q.bindValue(QStringLiteral(":NUMBER"), number);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace RentalChanges
