#pragma once

#include <QString>
#include <QStringView>

// Characters as a text column counts them: the two halves of a surrogate pair are one.
int characterCount(QStringView text);

// The first `limit` characters of the text; a pair is never cut in two.
QString leftCharacters(const QString &text, int limit);

// The text with the characters beyond `limit` removed just before `position` (where an
// insertion ends), else from the end; `position` follows the removal.
QString withinCharacterLimit(const QString &text, int limit, int *position);
