/*
 * Small helpers for records: code incrementing, padding, numeric text checks, decimal truncation,
 * weekday renumbering and file deletion.
 */
#include "recordhelpers.h"

#include "sharedvalues.h"

#include <QDir>
#include <QLocale>

bool IncrementCode(QString *code)
{
    QString c = *code;
    // Walks from the right with a carry: "A9" becomes "B0", and an all-carry code such as "Z9"
    // wraps to "A0" without growing.
    for (int i = c.size() - 1; i >= 0; --i) {
        const QChar ch = c.at(i);
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('8')) ||
            (ch >= QLatin1Char('A') && ch <= QLatin1Char('Y'))) {
            c[i] = QChar(ch.unicode() + 1);
            *code = c;
            return true;
        }
        if (ch == QLatin1Char('9'))
            c[i] = QLatin1Char('0');
        else if (ch == QLatin1Char('Z'))
            c[i] = QLatin1Char('A');
        else
            return false;
    }
    *code = c;
    return true;
}

QString PadLeft(const QString &text, const QString &fill, int width)
{
    QString result = text;
    // Prepends fill once per missing character: ("7", "0", 3) gives "007".
    for (int i = text.size(); i < width; ++i)
        result.prepend(fill);
    return result;
}

QString NumericText(const QString &text)
{
    QString result;
    for (QChar c : text.trimmed())
        if (c == QLatin1Char('-') || c.isDigit() || c == QLatin1Char('.'))
            result += c;
    return result;
}

bool IsNumber(const QString &text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

double TruncDecimals(int n, double x)
{
    // Cuts the decimal text, not the value: x = 2.789 with n = 1 gives "2.7". Exponent notation is
    // left whole.
    QString text = QString::number(x, 'g', 15);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && !text.contains(QLatin1Char('e')))
        text = text.left(dot + 1 + qMax(0, n));
    return QLocale::c().toDouble(text);
}

int WeekdayIndex(int dayOfWeek)
{
    // Sunday (1) gives 1 + 7 - 1 = 7; Monday (2) gives 8, which wraps to 1.
    int index = dayOfWeek + Shared::WeekdayOffset - 1;
    if (index > 7)
        index -= 7;
    return index;
}

void DeleteFiles(const QString &directory, const QString &mask)
{
    QDir dir(directory);
    if (!dir.exists())
        return;
    // "*.*" means every file, as on the reference platform.
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    // Hidden and system files are listed too, and a failed remove is skipped.
    const QStringList names =
        dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        dir.remove(name);
}
