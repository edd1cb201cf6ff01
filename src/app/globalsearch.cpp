/*
 * Builds an in-memory index of clients, drivers and cars for one search box and answers a typed
 * text with groups of hits. Index::load reads the three lists once, and refreshClient,
 * refreshDrivers and refreshCar replace one record's entries after it changes. find ranks each
 * entry against the text's collation key, plate and telephone digits, and keeps the best cap hits
 * per group. It then asks the database for rentals the text may number.
 */
#include "globalsearch.h"

#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "records/rentalrecord.h"
#include "store/collation.h"

#include <QRegularExpression>

#include <algorithm>

namespace GlobalSearch
{

namespace
{

// Keeps only the digit characters, so "0550 12-34-56" gives "0550123456".
QString digitsOf(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

// A plate compared as the clerk may type it: "12345 116 16", "12345-116-16" or "1234511616".
QString compactPlate(const QString &folded)
{
    QString compact = folded;
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return compact;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("?");
}

Index::Entry clientEntry(const Records::ClientSearchTexts &c)
{
    // The hit's key and client are both the client code, so refreshClient finds it by key and
    // refreshDrivers never does. Each nonblank telephone is shown, kept as its digits in phones,
    // and appended to digits followed by a space, so a digit search cannot run across two numbers.
    Index::Entry e;
    e.hit = {Kind::Client, c.code, c.code, c.name, QString()};
    QStringList shown{c.name};
    for (const QString &t : {c.phone, c.mobile})
        if (!t.trimmed().isEmpty()) {
            shown << QStringLiteral("tél. ") + t.trimmed();
            e.phones << digitsOf(t);
            e.digits += e.phones.last() + QLatin1Char(' ');
        }
    if (!c.numPiece.trimmed().isEmpty())
        shown << QStringLiteral("pièce ") + c.numPiece.trimmed();
    e.hit.text = shown.join(QStringLiteral(" - "));
    // Blank fields still get a key; an empty key neither contains nor equals the nonempty text key
    // that find searches with.
    e.keys = {Collation::frenchKey(c.name.trimmed()), Collation::frenchKey(c.phone.trimmed()),
              Collation::frenchKey(c.mobile.trimmed()), Collation::frenchKey(c.numPiece.trimmed())};
    return e;
}

Index::Entry driverEntry(const Records::DriverSearchTexts &d)
{
    Index::Entry e;
    // The shown text names the client, by its code when the name is empty; only the driver's own
    // name is searchable.
    e.hit = {Kind::Driver, d.code, d.client, d.clientName,
             d.name + QStringLiteral(" (client ") + (d.clientName.isEmpty() ? d.client : d.clientName) +
                 QLatin1Char(')')};
    e.keys = {Collation::frenchKey(d.name.trimmed())};
    return e;
}

Index::Entry carEntry(const Records::RentableCar &c)
{
    Index::Entry e;
    e.hit = {Kind::Car, c.code, QString(), QString(), c.designation + QStringLiteral(" - ") + c.plate};
    const QString plate = Collation::frenchKey(c.plate.trimmed());
    e.keys = {Collation::frenchKey(c.designation.trimmed()), plate};
    // Only car entries get a plate, so the plate test in find never fires for clients or drivers.
    // plateFirst is the first nonempty part of the plate key split on blanks and dashes: for
    // "12345 116 16" it is "12345".
    e.plate = compactPlate(plate);
    static const QRegularExpression separator(QStringLiteral("[ -]"));
    e.plateFirst = plate.section(separator, 0, 0, QString::SectionSkipEmpty);
    return e;
}

template <typename IsGone> void dropEntries(QVector<Index::Entry> *entries, IsGone isGone)
{
    entries->erase(std::remove_if(entries->begin(), entries->end(), isGone), entries->end());
}

} // namespace

// The text itself when it has at most six characters, and for an all-digit text its significant
// digits padded with zeros to widths four to six. "42" gives "42", "0042", "00042", "000042";
// "0000042" gives the same four but not itself; "1234567" and any text with a space give none.
QStringList rentalNumberCandidates(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char(' ')))
        return {};
    QStringList numbers;
    if (t.size() <= 6)
        numbers << t;
    if (!std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return numbers;
    QString significant = t;
    // Stops at one character, so "000" leaves "0".
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    if (significant.size() > 6)
        return numbers;
    for (int width = significant.size(); width <= 6; ++width)
        if (width >= 4 || width == significant.size()) {
            const QString number = significant.rightJustified(width, QLatin1Char('0'));
            if (!numbers.contains(number))
                numbers << number;
        }
    return numbers;
}

bool Index::load(const QSqlDatabase &db, QString *error)
{
    // Clearing first means a failed read leaves the index empty, and m_loads counts only
    // successful loads.
    m_clients.clear();
    m_drivers.clear();
    m_cars.clear();
    QVector<Records::ClientSearchTexts> clients;
    QVector<Records::DriverSearchTexts> drivers;
    QVector<Records::RentableCar> cars;
    if (!Records::ReadClientSearchTexts(db, &clients, error) ||
        !Records::ReadDriverSearchTexts(db, &drivers, error) || !Records::ReadRentableCars(db, &cars, error))
        return false;
    ++m_loads;
    m_clients.reserve(clients.size());
    for (const Records::ClientSearchTexts &c : std::as_const(clients))
        m_clients.append(clientEntry(c));
    m_drivers.reserve(drivers.size());
    for (const Records::DriverSearchTexts &d : std::as_const(drivers))
        m_drivers.append(driverEntry(d));
    m_cars.reserve(cars.size());
    for (const Records::RentableCar &c : std::as_const(cars))
        m_cars.append(carEntry(c));
    return true;
}

bool Index::refreshClient(const QSqlDatabase &db, const QString &code, QString *error)
{
    QVector<Records::ClientSearchTexts> clients;
    if (!Records::ReadClientSearchTexts(db, code, &clients, error))
        return false;
    const QString key = code.trimmed();
    // The client's entry is rebuilt only when it is still read, so a deleted client drops out; its
    // drivers are refreshed too, since their text shows the client's name.
    dropEntries(&m_clients, [&](const Entry &e) { return e.hit.key == key; });
    for (const Records::ClientSearchTexts &c : std::as_const(clients))
        m_clients.append(clientEntry(c));
    return refreshDrivers(db, code, error);
}

bool Index::refreshDrivers(const QSqlDatabase &db, const QString &client, QString *error)
{
    QVector<Records::DriverSearchTexts> drivers;
    if (!Records::ReadDriverSearchTexts(db, client, &drivers, error))
        return false;
    const QString key = client.trimmed();
    // Drivers are matched by their client, so all of one client's drivers are replaced at once.
    dropEntries(&m_drivers, [&](const Entry &e) { return e.hit.client == key; });
    for (const Records::DriverSearchTexts &d : std::as_const(drivers))
        m_drivers.append(driverEntry(d));
    return true;
}

bool Index::refreshCar(const QSqlDatabase &db, const QString &code, QString *error)
{
    QVector<Records::RentableCar> cars;
    if (!Records::ReadRentableCars(db, code, &cars, error))
        return false;
    const QString key = code.trimmed();
    dropEntries(&m_cars, [&](const Entry &e) { return e.hit.key == key; });
    for (const Records::RentableCar &c : std::as_const(cars))
        m_cars.append(carEntry(c));
    return true;
}

bool Index::find(const QSqlDatabase &db, const QString &text, int cap, QVector<Group> *groups,
                 QString *error) const
{
    groups->clear();
    const QString key = Collation::frenchKey(text.trimmed());
    // An empty key gives no groups and no error.
    if (key.isEmpty())
        return true;
    // A telephone typed with other blanks or dashes than stored still matches by its digits.
    const QString digits = digitsOf(key);
    // Digits count when there are at least three and they make up at least half the key: "0550 12
    // 34" qualifies, "rue 12" does not.
    const bool byDigits = digits.size() >= 3 && digits.size() * 2 >= key.size();
    const QString plate = compactPlate(key);
    // True when the key holds nothing but digits, blanks, dashes and dots, so a full telephone
    // equal to a stored one can rank Exact.
    const bool wholeNumber = byDigits && QString(plate).remove(QLatin1Char('.')) == digits;
    // Most entries do not match: they cost one pass of searches, as before ranking.
    const auto rankOf = [&](const Entry &e, Rank *rank) {
        // A compact plate equal to the car's ranks Record, one equal to its first part Exact;
        // other texts fall through to the key and digit tests.
        if (!plate.isEmpty() && !e.plate.isEmpty() && (e.plate == plate || e.plateFirst == plate)) {
            *rank = e.plate == plate ? Rank::Record : Rank::Exact;
            return true;
        }
        // A key containing the text, or a phone digit run containing its digits, makes a hit; a
        // key equal to the text, or an identical phone under wholeNumber, makes it Exact,
        // otherwise Partial.
        if (!std::any_of(e.keys.begin(), e.keys.end(), [&](const QString &k) { return k.contains(key); }) &&
            !(byDigits && e.digits.contains(digits)))
            return false;
        *rank =
            e.keys.contains(key) || (wholeNumber && e.phones.contains(digits)) ? Rank::Exact : Rank::Partial;
        return true;
    };
    // Within a rank, the first rows in French order, as the lists show them.
    const auto before = [](const Hit &a, const Hit &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return Collation::frenchCompare(a.text, b.text) < 0;
    };
    const auto collect = [&](const QVector<Entry> &entries, Kind kind, const QString &title) {
        Group g;
        g.kind = kind;
        g.title = title;
        for (const Entry &e : entries) {
            Rank rank = Rank::Partial;
            if (!rankOf(e, &rank))
                continue;
            // total counts every match while hits is later cut to cap, so total can exceed the
            // hits kept.
            ++g.total;
            g.hits.append(e.hit);
            g.hits.last().rank = rank;
        }
        if (g.total == 0)
            return;
        if (g.hits.size() > cap) {
            // Orders only the best cap hits by rank, then French text, without sorting all the
            // matches.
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
        // Rentals keep the order findRentalsByNumber returns, all ranked Record; total is every
        // rental found, hits only the first cap.
        g.total = rentals.size();
        for (const Records::RentalSummary &r : std::as_const(rentals).mid(0, cap))
            g.hits.append({Kind::Rental, r.number, QString(), r.clientName,
                           QStringLiteral("N° ") + r.number +
                               (r.state == QLatin1String("C") ? QStringLiteral(" contrat - ")
                                                              : QStringLiteral(" réservation - ")) +
                               r.clientName + QStringLiteral(" - ") + r.carDesignation +
                               QStringLiteral(" du ") + dateText(r.dateD) + QStringLiteral(" au ") +
                               dateText(r.dateF),
                           Rank::Record});
        groups->append(g);
    }
    // The group of the best hit first: what Enter opens.
    std::stable_sort(groups->begin(), groups->end(), [](const Group &a, const Group &b) {
        // Each group's first hit is its best, since its hits are sorted by rank; stable_sort keeps
        // clients, drivers, cars and rentals in that order among equal ranks.
        return a.hits.first().rank < b.hits.first().rank;
    });
    return true;
}

} // namespace GlobalSearch
