#include "rentalchanges.h"

#include "engine.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString Channel = QStringLiteral("kalvis_rentals");

} // namespace

RentalChangeListener::RentalChangeListener(const QSqlDatabase &db, QObject *parent) : QObject(parent), m_db(db)
{
    if (!Engine::isServer(m_db) || !m_db.driver())
        return;
    m_listening = m_db.driver()->subscribeToNotification(Channel);
    connect(m_db.driver(), &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                // This counter's own saves already show on its screens.
                if (name == Channel && source == QSqlDriver::OtherSource)
                    emit rentalSaved(payload.toString());
            });
}

RentalChangeListener::~RentalChangeListener()
{
    if (m_listening && m_db.isOpen() && m_db.driver())
        m_db.driver()->unsubscribeFromNotification(Channel);
}

namespace RentalChanges {

bool announce(const QSqlDatabase &db, const QString &number, QString *error)
{
    if (!Engine::isServer(db))
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_notify(:CHANNEL, :NUMBER)"));
    q.bindValue(QStringLiteral(":CHANNEL"), Channel);
    q.bindValue(QStringLiteral(":NUMBER"), number);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace RentalChanges
