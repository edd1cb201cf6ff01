#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Finding any record from a part of a name, telephone, identity-document number, plate or
// designation, or a rental number. Accents and case are ignored as the French order of the
// lists ignores them. The names are read once into memory (load); each search then runs
// without the database, but for the rental numbers, looked up by their key.
namespace GlobalSearch
{

enum class Kind { Client, Driver, Car, Rental };

struct Hit {
    Kind kind = Kind::Client;
    QString key;    // client, driver, car or rental code
    QString client; // a driver's client
    QString clientName;
    QString text; // the line shown
};

struct Group {
    Kind kind = Kind::Client;
    QString title;     // "Clients", "Chauffeurs", "Véhicules", "Locations"
    int total = 0;     // every match, beyond the rows kept
    QVector<Hit> hits; // at most the cap, in the store's French order of their lines
};

class Index
{
public:
    // Reads the clients, drivers and cars; false with the engine's message.
    bool load(const QSqlDatabase &db, QString *error);

    // The groups that have a match, in the order clients, drivers, cars, rentals, each with at
    // most cap hits. A blank text finds nothing. False with the engine's message.
    bool find(const QSqlDatabase &db, const QString &text, int cap, QVector<Group> *groups,
              QString *error) const;

private:
    struct Entry {
        Hit hit;
        QStringList keys; // folded texts looked through
        QString digits;   // a telephone's digits, blanks and dashes dropped
    };
    QVector<Entry> m_clients, m_drivers, m_cars;
};

// The stored numbers a typed rental number may stand for: itself, and for digits the same
// number written on 4 to 6 characters with leading zeros ("12" gives "0012", "00012",
// "000012"). Empty when the text cannot be a number.
QStringList rentalNumberCandidates(const QString &text);

} // namespace GlobalSearch
