#include "globalsearch.h"

#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "records/rentalrecord.h"
#include "store/collation.h"

#include <algorithm>

namespace GlobalSearch
{

namespace
{

QString digitsOf(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("?");
}

} // namespace

QStringList rentalNumberCandidates(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 6 || t.contains(QLatin1Char(' ')))
        return {};
    QStringList numbers{t};
    bool digits = true;
    for (const QChar c : t)
        digits = digits && c.isDigit();
    if (digits)
        for (int width = 4; width <= 6; ++width)
            if (width > t.size())
                numbers << t.rightJustified(width, QLatin1Char('0'));
    return numbers;
}

bool Index::load(const QSqlDatabase &db, QString *error)
{
    m_clients.clear();
    m_drivers.clear();
    m_cars.clear();
    QVector<Records::ClientSearchTexts> clients;
    QVector<Records::DriverSearchTexts> drivers;
    QVector<Records::RentableCar> cars;
    if (!Records::ReadClientSearchTexts(db, &clients, error) ||
        !Records::ReadDriverSearchTexts(db, &drivers, error) || !Records::ReadRentableCars(db, &cars, error))
        return false;
    m_clients.reserve(clients.size());
    for (const Records::ClientSearchTexts &c : std::as_const(clients)) {
        Entry e;
        e.hit = {Kind::Client, c.code, c.code, c.name, QString()};
        QStringList shown{c.name};
        for (const QString &t : {c.phone, c.mobile})
            if (!t.trimmed().isEmpty()) {
                shown << QStringLiteral("tél. ") + t.trimmed();
                e.digits += digitsOf(t) + QLatin1Char(' ');
            }
        if (!c.numPiece.trimmed().isEmpty())
            shown << QStringLiteral("pièce ") + c.numPiece.trimmed();
        e.hit.text = shown.join(QStringLiteral(" - "));
        e.keys = {Collation::frenchKey(c.name), Collation::frenchKey(c.phone), Collation::frenchKey(c.mobile),
                  Collation::frenchKey(c.numPiece)};
        m_clients.append(e);
    }
    m_drivers.reserve(drivers.size());
    for (const Records::DriverSearchTexts &d : std::as_const(drivers)) {
        Entry e;
        e.hit = {Kind::Driver, d.code, d.client, d.clientName,
                 d.name + QStringLiteral(" (client ") + (d.clientName.isEmpty() ? d.client : d.clientName) +
                     QLatin1Char(')')};
        e.keys = {Collation::frenchKey(d.name)};
        m_drivers.append(e);
    }
    m_cars.reserve(cars.size());
    for (const Records::RentableCar &c : std::as_const(cars)) {
        Entry e;
        e.hit = {Kind::Car, c.code, QString(), QString(), c.designation + QStringLiteral(" - ") + c.plate};
        e.keys = {Collation::frenchKey(c.designation), Collation::frenchKey(c.plate)};
        m_cars.append(e);
    }
    return true;
}

bool Index::find(const QSqlDatabase &db, const QString &text, int cap, QVector<Group> *groups,
                 QString *error) const
{
    groups->clear();
    const QString key = Collation::frenchKey(text.trimmed());
    if (key.isEmpty())
        return true;
    // A telephone typed with other blanks or dashes than stored still matches by its digits.
    const QString digits = digitsOf(key);
    const bool byDigits = digits.size() >= 3 && digits.size() * 2 >= key.size();
    const auto collect = [&](const QVector<Entry> &entries, Kind kind, const QString &title) {
        Group g;
        g.kind = kind;
        g.title = title;
        for (const Entry &e : entries) {
            const bool match = std::any_of(e.keys.begin(), e.keys.end(),
                                           [&](const QString &k) { return k.contains(key); }) ||
                               (byDigits && e.digits.contains(digits));
            if (!match)
                continue;
            ++g.total;
            g.hits.append(e.hit);
        }
        if (g.total == 0)
            return;
        // The first rows in French order, as the lists show them.
        const auto before = [](const Hit &a, const Hit &b) {
            return Collation::frenchCompare(a.text, b.text) < 0;
        };
        if (g.hits.size() > cap) {
            std::partial_sort(g.hits.begin(), g.hits.begin() + cap, g.hits.end(), before);
            g.hits.resize(cap);
        } else {
            std::sort(g.hits.begin(), g.hits.end(), before);
        }
        groups->append(g);
    };
    collect(m_clients, Kind::Client, QStringLiteral("Clients"));
    collect(m_drivers, Kind::Driver, QStringLiteral("Chauffeurs"));
    collect(m_cars, Kind::Car, QStringLiteral("Véhicules"));

    QVector<Records::RentalSummary> rentals;
    if (!Records::findRentalsByNumber(db, rentalNumberCandidates(text), &rentals, error))
        return false;
    if (!rentals.isEmpty()) {
        Group g;
        g.kind = Kind::Rental;
        g.title = QStringLiteral("Locations");
        g.total = rentals.size();
        for (const Records::RentalSummary &r : std::as_const(rentals).mid(0, cap))
            g.hits.append({Kind::Rental, r.number, QString(), r.clientName,
                           QStringLiteral("N° ") + r.number +
                               (r.state == QLatin1String("C") ? QStringLiteral(" contrat - ")
                                                              : QStringLiteral(" réservation - ")) +
                               r.clientName + QStringLiteral(" - ") + r.carDesignation +
                               QStringLiteral(" du ") + dateText(r.dateD) + QStringLiteral(" au ") +
                               dateText(r.dateF)});
        groups->append(g);
    }
    return true;
}

} // namespace GlobalSearch
