#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// Rentals saved at another counter, as the agency server announces them (LISTEN/NOTIFY):
// the planning grid and the monthly view connect rentalSaved to their redraw. On the local
// files there is no other counter and nothing is ever announced.
class RentalChangeListener : public QObject
{
    Q_OBJECT

public:
    // Listens on the connection (normally "RentDB") for as long as the listener lives.
    explicit RentalChangeListener(const QSqlDatabase &db, QObject *parent = nullptr);
    ~RentalChangeListener() override;

    bool isListening() const { return m_listening; }

signals:
    // The number of the rental record written or deleted at another counter.
    void rentalSaved(const QString &number);

private:
    QSqlDatabase m_db;
    bool m_listening = false;
};

namespace RentalChanges
{

// Tells the other counters that a rental record changed; on the server it is delivered when
// the caller's transaction commits, and not at all if it is rolled back.
bool announce(const QSqlDatabase &db, const QString &number, QString *error);

} // namespace RentalChanges
