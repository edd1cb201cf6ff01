/*
 * Counts and cuts text by characters rather than UTF-16 units: a high surrogate followed by a low
 * one counts as one character and is never split, while a lone surrogate counts as one by itself.
 */
#include "characterlimit.h"

namespace
{

// Length in UTF-16 units of the character that ends just before `end`.
int unitsBefore(const QString &text, int end)
{
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return 2;
    return 1;
}

// Length in UTF-16 units of the character that starts at `start`.
int unitsAt(const QString &text, int start)
{
    if (start + 1 < text.size() && text.at(start).isHighSurrogate() && text.at(start + 1).isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

int characterCount(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString leftCharacters(const QString &text, int limit)
{
    int end = 0;
    for (int kept = 0; kept < limit && end < text.size(); ++kept)
        end += unitsAt(text, end);
    return text.left(end);
}

QString withinCharacterLimit(const QString &text, int limit, int *position)
{
    // Example: limit 5, a text of 7 characters and position 4 remove the two characters before
    // position 4, leaving position 2.
    int excess = characterCount(text) - limit;
    if (excess <= 0)
        return text;
    QString result = text;
    // The position is clamped into the text before removing backwards from it.
    int pos = qBound(0, *position, int(result.size()));
    while (excess > 0 && pos > 0) {
        const int units = unitsBefore(result, pos);
        pos -= units;
        result.remove(pos, units);
        --excess;
    }
    *position = pos;
    // When the position reached the start before enough was removed, the remaining excess is cut
    // from the end.
    if (excess > 0)
        result = leftCharacters(result, limit);
    *position = qMin(*position, int(result.size()));
    return result;
}
