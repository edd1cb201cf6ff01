/*
 * Holds the table descriptor as text, parses it into Table records with their fields and indexes,
 * and maps field types to SQL declared types and back. tables() parses the built-in text on its
 * first call and adds FCTR's extra columns. findTable and fieldIndex search that result by name
 * without regard to case. The pointers and references they return point into a function-local
 * static, so they stay valid for the rest of the run.
 */
#include "schema.h"

#include <QRegularExpression>

namespace Schema
{

namespace
{

// One object…end block per table file: the object line names the file, field lines hold six parts
// split by ';' and index lines sixteen, which parse turns into Field and Index.
const char *const DescriptorText = R"(object Table: FREF.DB
  field(Id_Ref;Id_Ref;1;0;10;0)
  field(Code;Code;1;0;4;0)
  field(Libelle;Libelle;1;0;50;0)
end
object Table: FDEP.DB
  field(Code;Code;1;0;6;0)
  field(DateDep;DateDep;2;0;1;0)
  field(Libelle;Libelle;1;0;40;0)
  field(Montant;Montant;7;21;1;0)
end
object Table: FUSERS.DB
  field(Code;Code;1;0;3;0)
  field(Nom;Nom;1;0;20;0)
  field(Role;Role;1;0;1;0)
  field(Actif;Actif;4;0;1;0)
  field(MotDePasse;MotDePasse;1;0;120;0)
  index(;;1;1;1;1;0;1;0;0;0;;;0;;)
end
object Table: FENTRETIEN.db
  field(CarId;CarId;1;0;3;0)
  field(DateExpAss;DateExpAss;2;0;1;0)
  field(Km_Vdg_Moteur;Km_Vdg_Moteur;6;0;1;0)
  field(Km_Vdg_Boite;Km_Vdg_Boite;6;0;1;0)
  field(Km_Flt_Huile;Km_Flt_Huile;6;0;1;0)
  field(Km_Flt_Carb;Km_Flt_Carb;6;0;1;0)
  index(;;1;1;1;1;0;1;0;0;0;;;0;;)
end
object Table: FCARS.DB
  field(Code;Code;1;0;3;0)
  field(Desig;Desig;1;0;30;0)
  field(Immat;Immat;1;0;15;0)
  field(Marque;Marque;1;0;20;0)
  field(NoSerie;NoSerie;1;0;30;0)
  field(Tarif;Tarif;7;21;1;0)
  field(Km;Km;5;0;1;0)
  field(No_Police;No_Police;1;0;20;0)
  field(Date_D;Date_D;2;0;1;0)
  field(Date_F;Date_F;2;0;1;0)
  index(;;1;1;1;1;0;1;0;0;0;;;0;;)
end
object Table: FDRIVER.DB
  field(Client;Client;1;0;4;0)
  field(Code;Code;1;0;2;0)
  field(Nom;Nom;1;0;40;0)
  field(Dn;Dn;2;0;1;0)
  field(LN;LN;1;0;20;0)
  field(Adr;Adr;1;0;40;0)
  field(Tel;Tel;1;0;20;0)
  field(Nationalite;Nationalite;1;0;20;0)
  field(Num_Permis;Num_Permis;1;0;20;0)
  field(Date_Permis;Date_Permis;2;0;1;0)
  field(Autorite_Permis;Autorite_Permis;1;0;30;0)
  field(Num_Psp;Num_Psp;1;0;20;0)
  field(Date_Psp;Date_Psp;2;0;1;0)
  field(Autorite_Psp;Autorite_Psp;1;0;30;0)
end
object Table: FCLD.DB
  field(Code;Code;1;0;4;0)
  field(Nom;Nom;1;0;40;0)
  field(DN;DN;2;0;1;0)
  field(LN;LN;1;0;20;0)
  field(Adr;Adr;1;0;40;0)
  field(Wil;Wil;1;0;3;0)
  field(Tel;Tel;1;0;20;0)
  field(Mob;Mob;1;0;20;0)
  field(Id_Piece;Id_Piece;1;0;1;0)
  field(Num_Piece;Num_Piece;1;0;20;0)
  field(Date_Piece;Date_Piece;2;0;1;0)
  field(Autorite_Piece;Autorite_Piece;1;0;30;0)
  field(BlackList;BlackList;4;0;1;0)
  field(DateC;DateC;2;0;1;0)
  field(DateM;DateM;2;0;1;0)
  field(User;User;1;0;20;0)
  index(;;1;1;1;1;0;1;0;0;0;;;0;;)
end
object Table: DRIVER.db
  field(Client;Client;1;0;4;0)
  field(DriverId;DriverId;1;0;2;0)
  field(Nom;Nom;1;0;40;0)
  field(Adr;Adr;1;0;40;0)
  field(Num_Permis;Num_Permis;1;0;20;0)
  field(Date_Permis;Date_Permis;2;0;1;0)
  field(Autorite_Permis;Autorite_Permis;1;0;30;0)
end
object Table: FFACT.DB
  field(NumCtr;NumCtr;1;0;6;0)
  field(Code;Code;1;0;2;0)
  field(Desig;Desig;1;0;60;0)
  field(Qte;Qte;7;21;1;0)
  field(Tarif;Tarif;7;21;1;0)
  field(Tva;Tva;7;21;1;0)
  field(Tot;Tot;7;21;1;0)
  index(iNumCtr;;2;1,2;0;0;0;1;0;0;0;;;0;;)
  index(iCode;;1;2;0;0;0;1;0;0;0;;;0;;)
  index(iNumCtrTot;;2;1,7;0;0;0;1;0;0;0;;;0;;)
end
object Table: FCTR.DB
  field(NumCTR;NumCTR;1;0;6;0)
  field(Annee;Annee;1;0;4;0)
  field(DateCtr;DateCtr;2;0;1;0)
  field(Etat;Etat;1;0;1;0)
  field(Client;Client;1;0;5;0)
  field(Car;Car;1;0;3;0)
  field(DateD_Ctr;DateD_Ctr;2;0;1;0)
  field(HreD_Ctr;HreD_Ctr;10;0;1;0)
  field(DateF_Ctr;DateF_Ctr;2;0;1;0)
  field(HreF_Ctr;HreF_Ctr;10;0;1;0)
  field(Tarif;Tarif;7;21;1;0)
  field(KmSup;KmSup;5;0;1;0)
  field(TarifKmSup;TarifKmSup;7;21;1;0)
  field(Tva;Tva;7;21;1;0)
  field(Remise;Remise;7;21;1;0)
  field(Avance;Avance;7;21;1;0)
  field(Caution;Caution;7;21;1;0)
  field(Domage;Domage;7;21;1;0)
  field(MP;MP;1;0;1;0)
  field(RefMP;RefMP;1;0;20;0)
  field(KmDp;KmDp;6;0;1;0)
  field(KmAr;KmAr;6;0;1;0)
  field(NB;NB;1;0;150;0)
  index(;;1;1;1;1;0;1;0;0;0;;;0;;)
  index(iClient;;1;5;0;0;0;1;1;0;0;;;0;;)
  index(iCarPeriod;;4;6,4,9,7;0;0;0;1;0;0;0;;;0;;)
  index(iDateD;;2;7,1;0;0;0;1;0;0;0;;;0;;)
  index(iDateF;;2;9,7;0;0;0;1;0;0;0;;;0;;)
  index(iDateDF;;6;7,9,4,6,8,10;0;0;0;1;0;0;0;;;0;;)
  index(iDateCtr;;8;3,1,4,5,6,19,14,15;0;0;0;1;0;0;0;;;0;;)
  index(iCaution;;2;17,1;0;0;0;1;0;0;0;;;0;;)
  index(iDateFCtr;;2;9,1;0;0;0;1;0;0;0;;;0;;)
  index(iHreD;;2;8,1;0;0;0;1;0;0;0;;;0;;)
  index(iHreF;;2;10,1;0;0;0;1;0;0;0;;;0;;)
  index(iClientCtr;;2;5,1;0;0;0;1;0;0;0;;;0;;)
  index(iCarKm;;2;6,22;0;0;0;1;0;0;0;;;0;;)
  index(iClientDate;;2;5,3;0;0;0;1;0;0;0;;;0;;)
end
)";

// Upper-cased first word, cut at the first blank or '(': "  field(Code;..." gives "FIELD", and a
// bare "end" gives "END".
QString firstWord(const QString &line)
{
    static const QRegularExpression sep(QStringLiteral("[\\s(]"));
    const QString t = line.trimmed();
    const int end = t.indexOf(sep);
    return (end < 0 ? t : t.left(end)).toUpper();
}

// Text between the first '(' and the last ')', or empty when either is missing; the empty parts at
// the end of an index line are kept, and parse counts them.
QString inner(const QString &line)
{
    const int open = line.indexOf(QLatin1Char('('));
    const int close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return line.mid(open + 1, close - open - 1);
}

// The part is trimmed first; an empty or non-numeric part returns false, which parse reports as a
// malformed line.
bool toInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Searches only the descriptor fields, not addedColumns, so DRIVER_1 on FCTR gives -1; knownColumn
// looks at both.
int Table::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QStringList &descriptorLines()
{
    // The text ends with a newline, so the last line is empty; parse skips blank lines.
    static const QStringList lines = QString::fromLatin1(DescriptorText).split(QLatin1Char('\n'));
    return lines;
}

bool parse(const QStringList &lines, QVector<Table> *tables, QString *error)
{
    // Built in a local list and copied out only at the end, so a failed parse leaves *tables as it
    // was.
    QVector<Table> result;
    Table *current = nullptr;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString word = firstWord(line);
        if (word == QLatin1String("OBJECT")) {
            // simplified() collapses the spacing, so "object Table: FREF.DB" gives three words;
            // the third is the file name, and the part before its first dot is the table name, as
            // FENTRETIEN.db gives FENTRETIEN.
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() < 3) {
                *error = QStringLiteral("Ligne de description incorrecte : ") + line;
                return false;
            }
            Table table;
            table.fileName = words.at(2);
            table.name = table.fileName.section(QLatin1Char('.'), 0, 0);
            result.append(table);
            // The pointer is taken again after each append, which may move the list; only an
            // object line appends, so current stays valid until the next one.
            current = &result.last();
        } else if (word == QLatin1String("FIELD") && current) {
            const QStringList v = inner(line).split(QLatin1Char(';'));
            Field f;
            // "field(Code;Code;1;0;4;0)" gives name Code, type 1, subtype 0, size 4 and decimals
            // 0; the second part is never read.
            if (v.size() != 6 || !toInt(v[2], &f.type) || !toInt(v[3], &f.subtype) || !toInt(v[4], &f.size) ||
                !toInt(v[5], &f.decimals)) {
                *error = QStringLiteral("Ligne de description incorrecte : ") + line;
                return false;
            }
            f.name = v.at(0).trimmed();
            current->fields.append(f);
        } else if (word == QLatin1String("INDEX") && current) {
            const QStringList v = inner(line).split(QLatin1Char(';'));
            if (v.size() != 16) {
                *error = QStringLiteral("Ligne de description incorrecte : ") + line;
                return false;
            }
            Index idx;
            idx.name = v.at(0).trimmed();
            // The fourth part lists 1-based positions among this table's fields:
            // "iDateD;;2;7,1;..." on FCTR gives keys 7 and 1. A position past the fields read so
            // far fails, so fields must come before indexes.
            for (const QString &n : v.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                int k = 0;
                if (!toInt(n, &k) || k < 1 || k > current->fields.size()) {
                    *error = QStringLiteral("Ligne de description incorrecte : ") + line;
                    return false;
                }
                idx.keyFields.append(k);
            }
            // Only "1" sets a flag: for "index(;;1;1;1;1;0;1;0;...)" primary and unique are set,
            // descending and caseInsensitive are not.
            idx.primary = v.at(4).trimmed() == QLatin1String("1");
            idx.unique = v.at(5).trimmed() == QLatin1String("1");
            idx.descending = v.at(6).trimmed() == QLatin1String("1");
            idx.caseInsensitive = v.at(8).trimmed() == QLatin1String("1");
            current->indexes.append(idx);
        } else if (word == QLatin1String("END")) {
            current = nullptr;
        } else {
            *error = QStringLiteral("Ligne de description incorrecte : ") + line;
            return false;
        }
    }
    *tables = result;
    return true;
}

const QVector<Table> &tables()
{
    // C++ runs this initialiser only once, even when several threads make the first call together.
    static const QVector<Table> parsed = [] {
        QVector<Table> t;
        QString error;
        parse(descriptorLines(), &t, &error);
        Q_ASSERT(error.isEmpty());
        // The rental record's two drivers came after the descriptor was fixed; they stay out of
        // it so that stored descriptors and archives keep matching.
        for (Table &table : t)
            if (table.name == QLatin1String("FCTR"))
                table.addedColumns = {{QStringLiteral("DRIVER_1"), QStringLiteral("CHAR(2)")},
                                      {QStringLiteral("DRIVER_2"), QStringLiteral("CHAR(2)")}};
        return t;
    }();
    return parsed;
}

const Table *findTable(const QString &name)
{
    // "fctr" finds FCTR; the pointer stays valid because the list is never changed after it is
    // built.
    for (const Table &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString declaredType(const Field &field)
{
    // An Alpha field of size 50 gives VARCHAR(50); any type not listed falls through to BLOB
    // below.
    switch (field.type) {
    case Alpha:
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case Date:
        return QStringLiteral("DATE");
    case Logical:
        return QStringLiteral("BOOLEAN");
    case Short:
        return QStringLiteral("SMALLINT");
    case Long:
        return QStringLiteral("INTEGER");
    case MoneyType:
        return QStringLiteral("MONEY");
    case Time:
        return QStringLiteral("TIME");
    }
    return QStringLiteral("BLOB");
}

bool fieldFromDeclaredType(const QString &declared, Field *field)
{
    static const QRegularExpression alpha(QStringLiteral("^(?:VARCHAR|CHAR)\\((\\d+)\\)$"));
    const QString t = declared.trimmed().toUpper();
    // Subtype, size and decimals are reset first, so nothing of the caller's field carries over;
    // on false, type keeps its old value while these are already reset.
    field->subtype = 0;
    field->size = 1;
    field->decimals = 0;
    // Matched on the upper-cased text: "char(2)", as declared for DRIVER_1, gives Alpha with size
    // 2; "VARCHAR()" does not match and, matching no other name, returns false.
    const auto m = alpha.match(t);
    if (m.hasMatch()) {
        field->type = Alpha;
        field->size = m.captured(1).toInt();
        return true;
    }
    // The names checked here are those declaredType returns, except BLOB, its fallback, which
    // gives false here.
    if (t == QLatin1String("DATE"))
        field->type = Date;
    else if (t == QLatin1String("BOOLEAN"))
        field->type = Logical;
    else if (t == QLatin1String("SMALLINT"))
        field->type = Short;
    else if (t == QLatin1String("INTEGER"))
        field->type = Long;
    else if (t == QLatin1String("MONEY")) {
        field->type = MoneyType;
        field->subtype = 21;
    } else if (t == QLatin1String("TIME"))
        field->type = Time;
    else
        return false;
    return true;
}

} // namespace Schema
