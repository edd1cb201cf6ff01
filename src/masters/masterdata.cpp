#include "masterdata.h"

#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "store/recordmapper.h"
#include "store/schema.h"
#include "store/transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <initializer_list>
#include <utility>

namespace Masters {

namespace {

using Binding = std::pair<const char *, QVariant>;

bool run(QSqlQuery &q, const QString &sql, std::initializer_list<Binding> values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (const Binding &b : values)
        q.bindValue(QLatin1Char(':') + QLatin1String(b.first), b.second);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool exists(const QSqlDatabase &db, const QString &sql, std::initializer_list<Binding> values, bool *found,
            QString *error)
{
    QSqlQuery q(db);
    if (!run(q, sql, values, error))
        return false;
    *found = q.next();
    return true;
}

Record keyOf(std::initializer_list<std::pair<const char *, QString>> values)
{
    Record key;
    for (const auto &v : values)
        key.setText(QLatin1String(v.first), v.second);
    return key;
}

// Reads the row of that key; true with *found false when there is none.
bool load(const QSqlDatabase &db, const char *table, const Record &key, Record *row, bool *found, QString *error)
{
    return Records::loadRecord(db, QLatin1String(table), key, row, found, error);
}

// Tables whose rows point at an entry of a reference list, and by which column.
struct RefUser {
    const char *refTable;
    const char *listId;
    const char *table;
    const char *column;
};
constexpr RefUser RefUsers[] = {{"FREF", "WILAYA", "FCLD", "Wil"}};

} // namespace

QDate ParseShortDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// ---- clients

bool LoadClient(const QSqlDatabase &db, const QString &code, ClientData *client, bool *found, QString *error)
{
    Record r;
    if (!load(db, "FCLD", keyOf({{"Code", code}}), &r, found, error))
        return false;
    if (!*found)
        return true;
    client->code = r.text(QStringLiteral("Code"));
    client->name = r.text(QStringLiteral("Nom"));
    client->address = r.text(QStringLiteral("Adr"));
    client->wilaya = r.text(QStringLiteral("Wil"));
    client->phone = r.text(QStringLiteral("Tel"));
    client->idPiece = r.text(QStringLiteral("Id_Piece"));
    client->numPiece = r.text(QStringLiteral("Num_Piece"));
    client->datePiece = r.date(QStringLiteral("Date_Piece"));
    client->authority = r.text(QStringLiteral("Autorite_Piece"));
    client->blackList = r.boolean(QStringLiteral("BlackList"));
    return true;
}

bool SaveClient(const QSqlDatabase &db, const ClientData &c, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Code"), c.code);
    r.setText(QStringLiteral("Nom"), c.name);
    r.setText(QStringLiteral("Adr"), c.address);
    r.setText(QStringLiteral("Tel"), c.phone);
    r.setText(QStringLiteral("Wil"), c.wilaya);
    r.setText(QStringLiteral("Id_Piece"), c.idPiece);
    r.setText(QStringLiteral("Num_Piece"), c.numPiece);
    r.setDate(QStringLiteral("Date_Piece"), c.datePiece);
    r.setText(QStringLiteral("Autorite_Piece"), c.authority);
    r.setBoolean(QStringLiteral("BlackList"), c.blackList);
    return Records::saveRecord(db, QStringLiteral("FCLD"), {QStringLiteral("Code")}, r, error);
}

bool ClientHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    return exists(db, QStringLiteral("SELECT CLIENT FROM FCTR WHERE CLIENT=:CLIENT"), {{"CLIENT", code}}, has, error);
}

bool DeleteClient(const QSqlDatabase &db, const QString &code, QString *error)
{
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    return Records::deleteRecords(db, QStringLiteral("FDRIVER"), keyOf({{"Client", code}}), error)
           && Records::deleteRecords(db, QStringLiteral("FCLD"), keyOf({{"Code", code}}), error)
           && transaction.commit(error);
}

// ---- drivers

bool LoadDriver(const QSqlDatabase &db, const QString &client, const QString &code, DriverData *d, bool *found,
                QString *error)
{
    Record r;
    if (!load(db, "FDRIVER", keyOf({{"Client", client}, {"Code", code}}), &r, found, error))
        return false;
    if (!*found)
        return true;
    d->client = r.text(QStringLiteral("Client"));
    d->code = r.text(QStringLiteral("Code"));
    d->name = r.text(QStringLiteral("Nom"));
    d->birthDate = r.date(QStringLiteral("Dn"));
    d->birthPlace = r.text(QStringLiteral("LN"));
    d->address = r.text(QStringLiteral("Adr"));
    d->phone = r.text(QStringLiteral("Tel"));
    d->nationality = r.text(QStringLiteral("Nationalite"));
    d->numPermis = r.text(QStringLiteral("Num_Permis"));
    d->datePermis = r.date(QStringLiteral("Date_Permis"));
    d->authorityPermis = r.text(QStringLiteral("Autorite_Permis"));
    d->numPsp = r.text(QStringLiteral("Num_Psp"));
    d->datePsp = r.date(QStringLiteral("Date_Psp"));
    d->authorityPsp = r.text(QStringLiteral("Autorite_Psp"));
    return true;
}

bool SaveDriver(const QSqlDatabase &db, const DriverData &d, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Client"), d.client);
    r.setText(QStringLiteral("Code"), d.code);
    r.setText(QStringLiteral("Nom"), d.name);
    r.setDate(QStringLiteral("Dn"), d.birthDate);
    r.setText(QStringLiteral("LN"), d.birthPlace);
    r.setText(QStringLiteral("Adr"), d.address);
    r.setText(QStringLiteral("Tel"), d.phone);
    r.setText(QStringLiteral("Num_Permis"), d.numPermis);
    r.setDate(QStringLiteral("Date_Permis"), d.datePermis);
    r.setText(QStringLiteral("Autorite_Permis"), d.authorityPermis);
    r.setText(QStringLiteral("Num_Psp"), d.numPsp);
    r.setDate(QStringLiteral("Date_Psp"), d.datePsp);
    r.setText(QStringLiteral("Autorite_Psp"), d.authorityPsp);
    r.setText(QStringLiteral("Nationalite"), d.nationality);
    return Records::saveRecord(db, QStringLiteral("FDRIVER"), {QStringLiteral("Client"), QStringLiteral("Code")}, r,
                               error);
}

bool CountDrivers(const QSqlDatabase &db, const QString &client, int *count, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT COUNT(*) FROM FDRIVER WHERE CLIENT=:CLIENT"), {{"CLIENT", client}}, error))
        return false;
    *count = q.next() ? q.value(0).toInt() : 0;
    return true;
}

QString NextDriverCode(const QSqlDatabase &db, const QString &client, QString *error)
{
    int next = 1;
    {
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT MAX(CODE) AS nMAX FROM FDRIVER WHERE CLIENT=:CLIENT"),
                 {{"CLIENT", client}}, error))
            return {};
        QString max = q.next() ? SqlValues::toText(q.value(0)).trimmed() : QString();
        bool ok = false;
        const int value = max.toInt(&ok);
        next = (ok ? value : 1) + 1;
    }
    if (next >= 1 && next <= 99)
        return PadLeft(QString::number(next), QStringLiteral("0"), 2);

    // The next number no longer fits in the two characters: give back the lowest free one.
    QSet<QString> taken;
    {
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT CODE FROM FDRIVER WHERE CLIENT=:CLIENT"), {{"CLIENT", client}}, error))
            return {};
        while (q.next())
            taken.insert(SqlValues::toText(q.value(0)));
    }
    for (int i = 1; i <= 99; ++i) {
        const QString code = PadLeft(QString::number(i), QStringLiteral("0"), 2);
        if (!taken.contains(code))
            return code;
    }
    *error = QStringLiteral("Ce client a déjà 99 chauffeurs : plus aucun code libre !");
    return {};
}

bool DriverIsUsed(const QSqlDatabase &db, const QString &client, const QString &code, bool *used, QString *error)
{
    *used = false;
    const QSqlRecord fctr = db.record(QStringLiteral("FCTR"));
    if (fctr.indexOf(QStringLiteral("DRIVER_1")) < 0 || fctr.indexOf(QStringLiteral("DRIVER_2")) < 0)
        return true;
    return exists(db,
                  QStringLiteral("SELECT NUMCTR FROM FCTR WHERE CLIENT=:CLIENT "
                                 "AND (DRIVER_1=:DRIVER_1 OR DRIVER_2=:DRIVER_2)"),
                  {{"CLIENT", client}, {"DRIVER_1", code}, {"DRIVER_2", code}}, used, error);
}

bool DeleteDriver(const QSqlDatabase &db, const QString &client, const QString &code, QString *error)
{
    return Records::deleteRecords(db, QStringLiteral("FDRIVER"), keyOf({{"Client", client}, {"Code", code}}), error);
}

// ---- cars

bool LoadCar(const QSqlDatabase &db, const QString &code, CarData *car, bool *found, QString *error)
{
    Record r;
    if (!load(db, "FCARS", keyOf({{"Code", code}}), &r, found, error))
        return false;
    if (!*found)
        return true;
    car->code = r.text(QStringLiteral("Code"));
    car->designation = r.text(QStringLiteral("Desig"));
    car->plate = r.text(QStringLiteral("Immat"));
    car->make = r.text(QStringLiteral("Marque"));
    car->serial = r.text(QStringLiteral("NoSerie"));
    car->rate = r.money(QStringLiteral("Tarif"));
    car->kmPerDay = r.integer(QStringLiteral("Km"));
    car->policy = r.text(QStringLiteral("No_Police"));
    car->policyStart = r.date(QStringLiteral("Date_D"));
    car->policyEnd = r.date(QStringLiteral("Date_F"));
    return true;
}

bool SaveCar(const QSqlDatabase &db, const CarData &car, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Code"), car.code);
    r.setText(QStringLiteral("Desig"), car.designation);
    r.setText(QStringLiteral("Immat"), car.plate);
    r.setText(QStringLiteral("Marque"), car.make);
    r.setText(QStringLiteral("NoSerie"), car.serial);
    r.setMoney(QStringLiteral("Tarif"), car.rate);
    r.setInteger(QStringLiteral("Km"), car.kmPerDay);
    r.setText(QStringLiteral("No_Police"), car.policy);
    // An empty policy date leaves the stored one as it is (a new car has none).
    if (car.policyStart.isValid())
        r.setDate(QStringLiteral("Date_D"), car.policyStart);
    if (car.policyEnd.isValid())
        r.setDate(QStringLiteral("Date_F"), car.policyEnd);
    return Records::saveRecord(db, QStringLiteral("FCARS"), {QStringLiteral("Code")}, r, error);
}

bool CarHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    return exists(db, QStringLiteral("SELECT CAR FROM FCTR WHERE CAR=:CAR"), {{"CAR", code}}, has, error);
}

bool DeleteCar(const QSqlDatabase &db, const QString &code, QString *error)
{
    return Records::deleteRecords(db, QStringLiteral("FCARS"), keyOf({{"Code", code}}), error);
}

// ---- expenses

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *e, bool *found, QString *error)
{
    Record r;
    if (!load(db, "FDEP", keyOf({{"Code", code}}), &r, found, error))
        return false;
    if (!*found)
        return true;
    e->code = r.text(QStringLiteral("Code"));
    e->date = r.date(QStringLiteral("DateDep"));
    e->label = r.text(QStringLiteral("Libelle"));
    e->amount = r.money(QStringLiteral("Montant"));
    return true;
}

bool SaveExpense(const QSqlDatabase &db, const ExpenseData &e, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Code"), e.code);
    r.setText(QStringLiteral("Libelle"), e.label);
    r.setDate(QStringLiteral("DateDep"), e.date);
    r.setMoney(QStringLiteral("Montant"), e.amount);
    return Records::saveRecord(db, QStringLiteral("FDEP"), {QStringLiteral("Code")}, r, error);
}

bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error)
{
    return Records::deleteRecords(db, QStringLiteral("FDEP"), keyOf({{"Code", code}}), error);
}

// ---- reference lists

QString FirstFreeCode(const QSqlDatabase &db, const QString &table, const QString &listId, int width)
{
    const Schema::Table *t = Schema::findTable(table);
    if (!t) {
        ShowError(QStringLiteral("Nom de table incorrect : ") + table);
        return {};
    }
    QSet<QString> taken;
    {
        QSqlQuery q(db);
        QString error;
        if (!run(q, QStringLiteral("SELECT CODE FROM %1 WHERE ID_REF=:ID_REF").arg(t->name), {{"ID_REF", listId}},
                 &error)) {
            ShowError(error);
            return {};
        }
        while (q.next())
            taken.insert(SqlValues::toText(q.value(0)));
    }
    const QString first = PadLeft(QStringLiteral("1"), QStringLiteral("0"), width);
    QString code = first;
    while (taken.contains(code)) {
        if (!IncrementCode(&code)) {
            ShowError(QStringLiteral("Code Incorrect ! ") + code);
            return {};
        }
        if (code == first) {
            ShowError(QStringLiteral("Plus aucun code libre dans cette liste !"));
            return {};
        }
    }
    return code;
}

bool SaveRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                  const QString &label, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Id_Ref"), listId);
    r.setText(QStringLiteral("Code"), code);
    r.setText(QStringLiteral("Libelle"), label);
    return Records::saveRecord(db, table, {QStringLiteral("Id_Ref"), QStringLiteral("Code")}, r, error);
}

QString RefEntryInUseMessage(const QString &listId)
{
    if (listId.compare(QLatin1String("WILAYA"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Cette wilaya est utilisée par des clients !");
    return QStringLiteral("Cet élément est utilisé : suppression impossible !");
}

bool RefEntryIsUsed(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code, bool *used,
                    QString *error)
{
    *used = false;
    for (const RefUser &user : RefUsers) {
        if (table.compare(QLatin1String(user.refTable), Qt::CaseInsensitive) != 0
            || listId.compare(QLatin1String(user.listId), Qt::CaseInsensitive) != 0)
            continue;
        const Schema::Table *t = Schema::findTable(QLatin1String(user.table));
        const int field = t ? t->fieldIndex(QLatin1String(user.column)) : -1;
        if (field < 0) {
            *error = QStringLiteral("Champ inconnu : %1.%2").arg(QLatin1String(user.table), QLatin1String(user.column));
            return false;
        }
        const QString column = t->fields.at(field).name;
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2=:CODE").arg(t->name, column), {{"CODE", code}}, error))
            return false;
        if (q.next()) {
            *used = true;
            return true;
        }
    }
    return true;
}

bool DeleteRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    QString *error)
{
    bool used = false;
    if (!RefEntryIsUsed(db, table, listId, code, &used, error))
        return false;
    if (used) {
        *error = RefEntryInUseMessage(listId);
        return false;
    }
    return Records::deleteRecords(db, table, keyOf({{"Id_Ref", listId}, {"Code", code}}), error);
}

} // namespace Masters
