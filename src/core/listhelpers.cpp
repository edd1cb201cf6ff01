/*
 * Formats dates for display as day/month/year and checks that a name is a plain SQL identifier.
 */
#include "listhelpers.h"

#include <QRegularExpression>

QString ShortDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool IsSqlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}
