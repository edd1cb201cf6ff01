#pragma once

#include "money.h"

#include <QMap>
#include <QString>

// The agency's particulars, its TVA rate, the extra-kilometre price and the stamp-duty formula.
struct CompanyParametersRecord {
    QString Statut;
    QString RC;
    QString RIB;
    QString MF;
    QString AI;
    QString Adr;
    QString Tel;
    QString Fax;
    QString Mob;
    QString Capital;
    QString Ville;
    Money PxKmSup;
    Money Tva;
    QString Formule;

    // What the parameters screen writes into a new file.
    static CompanyParametersRecord fileDefaults();
    // What the loader puts in memory when there is no file.
    static CompanyParametersRecord loaderDefaults();
};

// The 400-byte record file: length-prefixed Windows-1252 texts and little-endian
// 64-bit fixed-point numbers (value x 10000) at fixed offsets.
namespace CompanyParametersFile
{

constexpr int RecordSize = 400;

QByteArray encode(const CompanyParametersRecord &record);
bool decode(const QByteArray &bytes, CompanyParametersRecord *record);

// False with a French message when the file cannot be read or is shorter than one record.
bool read(const QString &path, CompanyParametersRecord *record, QString *error);
// Writes the whole file at once (a failed write leaves the former file whole).
bool write(const QString &path, const CompanyParametersRecord &record, QString *error);

QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

// The first character of text that Windows-1252 cannot hold (a whole character, even when it
// takes two UTF-16 units), or an empty string when the text can be stored as typed.
QString firstUnstorableCharacter(const QString &text);

// A text field of the record holding a character the file cannot store, checked in the order
// of the parameters screen so that the first one on screen is reported.
struct UnstorableText {
    QString CompanyParametersRecord::*field = nullptr;
    QString character;
    bool found() const { return field != nullptr; }
};
UnstorableText findUnstorableText(const CompanyParametersRecord &record);

// "Le champ « Activité » contient un caractère qui ne peut pas être enregistré : ب"
QString unstorableMessage(const QString &fieldCaption, const QString &character);

} // namespace CompanyParametersFile

// The parameters and the agency name as texts by key, where a database keeps them: each text
// field under its name, TVA and extra-kilometre price as ten-thousandths, the name under Nom.
namespace CompanyParameterValues
{

inline const QString NameKey = QStringLiteral("Nom");

QMap<QString, QString> fromRecord(const CompanyParametersRecord &record, const QString &companyName);
// False when values hold no parameters (at most a name): *record is then left as it is.
bool toRecord(const QMap<QString, QString> &values, CompanyParametersRecord *record);
// What a counter keeps in its own files: its parameters file when it can be read, and the name
// unless it is empty.
QMap<QString, QString> ofLocalFiles(const QString &paramsFilePath, const QString &companyName);

} // namespace CompanyParameterValues

// The parameters in memory, read by reports and pricing.
CompanyParametersRecord &CompanyParameters();
QString CompanyName();
void setCompanyName(const QString &name);
// Puts record in memory, bounded as LoadCompanyParameters bounds a file's.
void setCompanyParameters(CompanyParametersRecord record);

// Fills CompanyParameters from the file, bounding Tva (above 40 -> 0) and PxKmSup
// (above 1500 -> 15). No file: loader defaults and "Vous devez saisir vos paramétres !".
// An unreadable or short file: its error message, and the loader defaults.
void LoadCompanyParameters(const QString &path);
