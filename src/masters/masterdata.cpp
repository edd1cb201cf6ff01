/*
 * Reads dates typed in the short day/month/year form.
 */
#include "masterdata.h"

#include <QRegularExpression>

namespace Masters
{

QDate ParseShortDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    // QDate takes (year, month, day); 31/02/2024 matches the pattern but gives an invalid date.
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace Masters
