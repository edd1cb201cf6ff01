#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Finding any record from a part of a name, telephone, identity-document number, plate or
// designation, or a rental number. Accents and case are ignored as the French order of the
// lists ignores them. The names are read once into memory (load) and kept up to date one record
// at a time (refresh...); each search then runs without the database, but for the rental
// numbers, looked up by their key.
namespace GlobalSearch
{

enum class Kind { Client, Driver, Car, Rental };

// How closely a hit matches, best first: the text is the record's own number or plate; a
// whole field equals the text; the text is a part of a field.
enum class Rank { Record, Exact, Partial };

struct Hit {
    Kind kind = Kind::Client;
    QString key;    // client, driver, car or rental code
    QString client; // a driver's client
    QString clientName;
    QString text; // the line shown
    Rank rank = Rank::Partial;
};

struct Group {
    Kind kind = Kind::Client;
    QString title;     // "Clients", "Chauffeurs", "Véhicules", "Locations"
    int total = 0;     // every match, beyond the rows kept
    QVector<Hit> hits; // at most the cap, best rank first, then in the French order of their lines
};

class Index
{
public:
    // Reads the clients, drivers and cars; false with the engine's message.
    bool load(const QSqlDatabase &db, QString *error);

    // After a record was opened from a search: reads that client again with its drivers (whose
    // lines show its name), that client's drivers, or that car. A record gone leaves the index.
    bool refreshClient(const QSqlDatabase &db, const QString &code, QString *error);
    bool refreshDrivers(const QSqlDatabase &db, const QString &client, QString *error);
    bool refreshCar(const QSqlDatabase &db, const QString &code, QString *error);

    // How many times the whole index was read.
    int loads() const { return m_loads; }

    // One record as the search looks through it.
    struct Entry {
        Hit hit;
        QStringList keys;   // folded texts looked through
        QStringList phones; // each telephone's digits, blanks and dashes dropped
        QString digits;     // the same in one text, for a part of one
        QString plate;      // folded, blanks and dashes dropped
        QString plateFirst; // its first group, the serial number a car is called by
    };

    // The groups that have a match, each with at most cap hits: the group holding the best
    // ranked hit first, kinds of equal rank in the order clients, drivers, cars, rentals. A
    // blank text finds nothing. False with the engine's message.
    bool find(const QSqlDatabase &db, const QString &text, int cap, QVector<Group> *groups,
              QString *error) const;

private:
    QVector<Entry> m_clients, m_drivers, m_cars;
    int m_loads = 0;
};

// The stored numbers a typed rental number may stand for: itself, and for digits the same
// number without its leading zeros written again on 4 to 6 characters ("12" and "0000012"
// give "0012", "00012", "000012"). Empty when the text cannot be a number.
QStringList rentalNumberCandidates(const QString &text);

} // namespace GlobalSearch
