#pragma once

#include <QSqlDatabase>
#include <QString>

// French order of names: letters compared without their accents and case (BÉCHAR with
// BECHAR, AÏN with AIN, Œ as OE); names equal that way are ordered by their characters, so
// the order is total. Only ever named in ORDER BY: table definitions and indexes never use
// it, so the table files stay readable by tools that do not know it.
namespace Collation
{

inline const QString French = QStringLiteral("FRENCH");

// Registers the collations on a connection (on the agency server: makes sure the database
// holds its ICU collation); false with a message when the engine refuses.
bool registerCollations(const QSqlDatabase &db, QString *error = nullptr);

// "FIELD COLLATE FRENCH", for an ORDER BY.
QString frenchOrder(const QString &field);

// The text as the collation compares it first: accents dropped, case folded.
QString frenchKey(const QString &text);

// <0, 0, >0 as the collation orders the two texts.
int frenchCompare(const QString &a, const QString &b);

} // namespace Collation
