#pragma once

#include <QDate>
#include <QString>

// Text forms shared by the master screens; the tables themselves are read and written
// through records/.
namespace Masters
{

// A date typed in the short format ("dd/MM/yyyy", day and month also on one digit); an
// invalid QDate for anything else, an empty text included.
QDate ParseShortDate(const QString &text);

} // namespace Masters
