/*
 * Supplies French day and month names by one-based index, the version text and the working year.
 * The working year is today's year until setWorkYear sets a positive one.
 */
#include "sharedvalues.h"

#include "clock.h"

#include <QStringList>

namespace Shared
{

namespace
{
// Zero or negative means unset, so setWorkYear(0) brings back today's year.
int startYear = 0;

QString pick(const QStringList &names, int oneBased)
{
    // Out-of-range indexes, including 0, give an empty string instead of failing at().
    return oneBased >= 1 && oneBased <= names.size() ? names.at(oneBased - 1) : QString();
}
} // namespace

QString dayName(int day)
{
    // Index 1 is Sunday, the same numbering WeekdayIndex converts from.
    static const QStringList names = {QStringLiteral("Dimanche"), QStringLiteral("Lundi"),
                                      QStringLiteral("Mardi"),    QStringLiteral("Mercredi"),
                                      QStringLiteral("Jeudi"),    QStringLiteral("Vendredi"),
                                      QStringLiteral("Samedi")};
    return pick(names, day);
}

QString dayAbbrev(int day)
{
    static const QStringList names = {QStringLiteral("Dim"), QStringLiteral("Lun"), QStringLiteral("Mar"),
                                      QStringLiteral("Mer"), QStringLiteral("Jeu"), QStringLiteral("Ven"),
                                      QStringLiteral("Sam")};
    return pick(names, day);
}

QString monthName(int month)
{
    static const QStringList names = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return pick(names, month);
}

QString versionText()
{
    return QStringLiteral("v ") + QStringLiteral(KALVIS_VERSION);
}

int workYear()
{
    // While the year is unset, Clock is asked on every call rather than once.
    return startYear > 0 ? startYear : Clock::today().year();
}

void setWorkYear(int year)
{
    startYear = year;
}

} // namespace Shared
