/*
 * Holds the company parameters in memory and converts them between the 400-byte binary file and a
 * key-to-text map for a database. A table of text slots pairs each byte offset and capacity with a
 * record member, so encode and decode walk the same layout; texts are Windows-1252, with
 * Cp1252High covering bytes 0x80-0x9F. LoadCompanyParameters falls back to the loader defaults and
 * shows an error when the file is missing or unreadable, and setCompanyParameters bounds Tva and
 * PxKmSup before storing. In the map, both numbers are kept as their raw fixed-point integers.
 */
#include "companyparams.h"

#include "prompt.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace
{

const QString DefaultTown = QStringLiteral("ALGER");

// A slot is one length byte at offset followed by up to capacity text bytes, so Statut spans bytes
// 0 to 60 and RC starts at 61.
struct TextSlot {
    int offset;
    int capacity;
    QString CompanyParametersRecord::*field;
};

// Ville ends at byte 350, the two 64-bit numbers take 352-359 and 360-367, and Formule follows
// them at 368.
const TextSlot TextSlots[] = {
    {0, 60, &CompanyParametersRecord::Statut},  {61, 25, &CompanyParametersRecord::RC},
    {87, 25, &CompanyParametersRecord::RIB},    {113, 20, &CompanyParametersRecord::MF},
    {134, 15, &CompanyParametersRecord::AI},    {150, 60, &CompanyParametersRecord::Adr},
    {211, 25, &CompanyParametersRecord::Tel},   {237, 15, &CompanyParametersRecord::Fax},
    {253, 25, &CompanyParametersRecord::Mob},   {279, 30, &CompanyParametersRecord::Capital},
    {310, 40, &CompanyParametersRecord::Ville}, {368, 15, &CompanyParametersRecord::Formule},
};
constexpr int PxKmSupOffset = 352;
constexpr int TvaOffset = 360;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
const char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Function-local statics give the loader defaults and the name "KALVIS" until a file or a setter
// replaces them.
CompanyParametersRecord &memoryRecord()
{
    static CompanyParametersRecord record = CompanyParametersRecord::loaderDefaults();
    return record;
}

QString &memoryCompanyName()
{
    static QString name = QStringLiteral("KALVIS");
    return name;
}

} // namespace

CompanyParametersRecord CompanyParametersRecord::fileDefaults()
{
    CompanyParametersRecord r;
    r.Statut = QStringLiteral("LOCATION DE VEHICULE");
    r.RC = r.RIB = r.MF = r.AI = QStringLiteral("00000");
    r.Adr = QStringLiteral("Adresse");
    r.Tel = r.Fax = r.Mob = QStringLiteral("00000");
    r.Ville = DefaultTown;
    r.PxKmSup = Money::fromUnits(15);
    r.Tva = Money::fromUnits(19);
    return r;
}

CompanyParametersRecord CompanyParametersRecord::loaderDefaults()
{
    CompanyParametersRecord r;
    r.Statut = QStringLiteral("LOCATION DE VEHICULE");
    r.RC = QStringLiteral("R.C : 00000");
    r.RIB = QStringLiteral("C.B : 00000");
    r.MF = QStringLiteral("M.F : 00000");
    r.AI = QStringLiteral("A.I : 00000");
    r.Adr = QStringLiteral("Adresse");
    r.Tel = r.Fax = r.Mob = QStringLiteral("00000");
    r.Ville = DefaultTown;
    r.Tva = Money::fromUnits(19);
    r.PxKmSup = Money::fromUnits(15);
    r.Formule = QStringLiteral("0");
    return r;
}

namespace CompanyParametersFile
{

namespace
{

bool isWindows1252(char32_t u)
{
    // ASCII and 0xA0-0xFF map to the same byte; a character in the 0x80-0x9F range is accepted
    // only when the table holds it, and the 0xFFFD holes never match.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    for (char16_t mapped : Cp1252High)
        if (mapped == u && mapped != 0xFFFD)
            return true;
    return false;
}

} // namespace

QString firstUnstorableCharacter(const QString &text)
{
    // toUcs4 joins surrogate pairs, so a character outside the BMP is returned whole.
    for (const char32_t u : text.toUcs4())
        if (!isWindows1252(u))
            return QString::fromUcs4(&u, 1);
    return QString();
}

UnstorableText findUnstorableText(const CompanyParametersRecord &record)
{
    using R = CompanyParametersRecord;
    // This order follows the screen, not the file's slot order.
    static constexpr QString R::*ScreenOrder[] = {&R::Statut, &R::Capital, &R::Adr, &R::Ville,
                                                  &R::Fax,    &R::Tel,     &R::Mob, &R::RC,
                                                  &R::MF,     &R::RIB,     &R::AI,  &R::Formule};
    for (QString R::*field : ScreenOrder) {
        const QString character = firstUnstorableCharacter(record.*field);
        if (!character.isEmpty())
            return {field, character};
    }
    return {};
}

QString unstorableMessage(const QString &fieldCaption, const QString &character)
{
    return QStringLiteral("Le champ « ") + fieldCaption +
           QStringLiteral(" » contient un caractère qui ne peut pas être enregistré : ") + character;
}

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The loop works on UTF-16 units, so a character outside Windows-1252 becomes '?', and a
        // surrogate pair becomes two.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char mapped = '?';
        // The u != 0xFFFD test keeps the replacement character from being written as one of the
        // undefined bytes.
        for (int i = 0; i < 32; ++i)
            if (Cp1252High[i] == u && u != 0xFFFD)
                mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // A byte in 0x80-0x9F with no Windows-1252 character reads back as U+FFFD.
        out += (u >= 0x80 && u < 0xA0) ? QChar(Cp1252High[u - 0x80]) : QChar(u);
    }
    return out;
}

QByteArray encode(const CompanyParametersRecord &record)
{
    QByteArray bytes(RecordSize, '\0');
    for (const TextSlot &slot : TextSlots) {
        // Encoding comes before the cut, so capacity counts bytes; a 70-character Statut keeps its
        // first 60, and the length byte is at most the capacity.
        const QByteArray text = toWindows1252(record.*slot.field).left(slot.capacity);
        bytes[slot.offset] = char(text.size());
        // Bytes after a shorter text stay zero from the initial fill.
        bytes.replace(slot.offset + 1, text.size(), text);
    }
    // The numbers are stored as their raw fixed-point value in little-endian order, whatever the
    // host's byte order.
    qToLittleEndian<qint64>(record.PxKmSup.raw(), bytes.data() + PxKmSupOffset);
    qToLittleEndian<qint64>(record.Tva.raw(), bytes.data() + TvaOffset);
    return bytes;
}

bool decode(const QByteArray &bytes, CompanyParametersRecord *record)
{
    // Input shorter than one record fails before *record is touched; bytes beyond RecordSize are
    // ignored.
    if (bytes.size() < RecordSize)
        return false;
    for (const TextSlot &slot : TextSlots) {
        // The length byte is capped at the slot's capacity, so a damaged byte cannot read into the
        // next slot.
        const int length = qMin(int(static_cast<unsigned char>(bytes.at(slot.offset))), slot.capacity);
        record->*slot.field = fromWindows1252(bytes.mid(slot.offset + 1, length));
    }
    record->PxKmSup = Money::fromRaw(qFromLittleEndian<qint64>(bytes.constData() + PxKmSupOffset));
    record->Tva = Money::fromRaw(qFromLittleEndian<qint64>(bytes.constData() + TvaOffset));
    return true;
}

bool read(const QString &path, CompanyParametersRecord *record, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossible de lire le fichier des paramètres : ") + path +
                 QLatin1Char('\n') + file.errorString();
        return false;
    }
    // At most one record is read; a shorter file is refused by decode.
    const QByteArray bytes = file.read(RecordSize);
    if (!decode(bytes, record)) {
        *error = QStringLiteral("Le fichier des paramètres est incomplet : ") + path;
        return false;
    }
    return true;
}

bool write(const QString &path, const CompanyParametersRecord &record, QString *error)
{
    QSaveFile file(path);
    // A failed open, a short write or a failed commit all give the same message with the file's
    // error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(encode(record)) != RecordSize || !file.commit()) {
        *error = QStringLiteral("Impossible d'écrire le fichier des paramètres : ") + path +
                 QLatin1Char('\n') + file.errorString();
        return false;
    }
    return true;
}

} // namespace CompanyParametersFile

CompanyParametersRecord &CompanyParameters()
{
    return memoryRecord();
}

QString CompanyName()
{
    return memoryCompanyName();
}

void setCompanyName(const QString &name)
{
    memoryCompanyName() = name;
}

void LoadCompanyParameters(const QString &path)
{
    CompanyParametersRecord &params = memoryRecord();
    // A missing file is not passed to read; the user is asked to enter the parameters instead.
    if (!QFile::exists(path)) {
        params = CompanyParametersRecord::loaderDefaults();
        ShowError(QStringLiteral("Vous devez saisir vos paramétres !"));
        return;
    }
    CompanyParametersRecord record;
    QString error;
    if (!CompanyParametersFile::read(path, &record, &error)) {
        params = CompanyParametersRecord::loaderDefaults();
        ShowError(error);
        return;
    }
    // Going through setCompanyParameters applies the same bounds as storing a record from the
    // screen.
    setCompanyParameters(record);
}

void setCompanyParameters(CompanyParametersRecord record)
{
    // Values equal to a bound are kept, so a Tva of 40 and a PxKmSup of 1500 pass unchanged.
    if (record.Tva > Money::fromUnits(40))
        record.Tva = Money();
    if (record.PxKmSup > Money::fromUnits(1500))
        record.PxKmSup = Money::fromUnits(15);
    memoryRecord() = record;
}

namespace CompanyParameterValues
{

namespace
{

const QString TvaKey = QStringLiteral("Tva");
const QString PxKmSupKey = QStringLiteral("PxKmSup");

struct NamedText {
    const char *key;
    QString CompanyParametersRecord::*field;
};

// Keys are the record's member names; the QMap orders them by key, not by this table.
const NamedText NamedTexts[] = {
    {"Statut", &CompanyParametersRecord::Statut}, {"RC", &CompanyParametersRecord::RC},
    {"RIB", &CompanyParametersRecord::RIB},       {"MF", &CompanyParametersRecord::MF},
    {"AI", &CompanyParametersRecord::AI},         {"Adr", &CompanyParametersRecord::Adr},
    {"Tel", &CompanyParametersRecord::Tel},       {"Fax", &CompanyParametersRecord::Fax},
    {"Mob", &CompanyParametersRecord::Mob},       {"Capital", &CompanyParametersRecord::Capital},
    {"Ville", &CompanyParametersRecord::Ville},   {"Formule", &CompanyParametersRecord::Formule},
};

// Text that is not a whole integer, such as "19.5" or an empty value, falls back to otherwise.
Money moneyOf(const QString &text, Money otherwise)
{
    bool ok = false;
    const qint64 raw = text.toLongLong(&ok);
    return ok ? Money::fromRaw(raw) : otherwise;
}

} // namespace

QMap<QString, QString> fromRecord(const CompanyParametersRecord &record, const QString &companyName)
{
    QMap<QString, QString> values;
    for (const NamedText &text : NamedTexts)
        values.insert(QLatin1String(text.key), record.*text.field);
    // Storing the raw integer as text makes the round trip through toRecord exact.
    values.insert(TvaKey, QString::number(record.Tva.raw()));
    values.insert(PxKmSupKey, QString::number(record.PxKmSup.raw()));
    values.insert(NameKey, companyName);
    return values;
}

bool toRecord(const QMap<QString, QString> &values, CompanyParametersRecord *record)
{
    if (!values.contains(TvaKey))
        return false;
    const CompanyParametersRecord defaults = CompanyParametersRecord::loaderDefaults();
    // Missing text keys read as empty strings, not as loader defaults; only the two numbers fall
    // back to defaults.
    for (const NamedText &text : NamedTexts)
        record->*text.field = values.value(QLatin1String(text.key));
    record->Tva = moneyOf(values.value(TvaKey), defaults.Tva);
    record->PxKmSup = moneyOf(values.value(PxKmSupKey), defaults.PxKmSup);
    return true;
}

QMap<QString, QString> ofLocalFiles(const QString &paramsFilePath, const QString &companyName)
{
    QMap<QString, QString> values;
    CompanyParametersRecord record;
    QString error;
    // An unreadable file leaves no parameters in the map, and its error text is dropped.
    if (QFile::exists(paramsFilePath) && CompanyParametersFile::read(paramsFilePath, &record, &error))
        values = fromRecord(record, companyName);
    // fromRecord always inserts Nom, so an empty name has to be removed here.
    if (companyName.isEmpty())
        values.remove(NameKey);
    else
        values.insert(NameKey, companyName);
    return values;
}

} // namespace CompanyParameterValues
