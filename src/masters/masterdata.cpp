#include "masterdata.h"

#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sqlvalues.h"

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

QVariant text(const QString &value)
{
    return QVariant(value);
}

} // namespace

QDate ParseShortDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QString ShortDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool IsSqlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// ---- clients

bool LoadClient(const QSqlDatabase &db, const QString &code, ClientData *client, bool *found, QString *error)
{
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT CODE, NOM, ADR, WIL, TEL, ID_PIECE, NUM_PIECE, DATE_PIECE, AUTORITE_PIECE, "
                            "BLACKLIST FROM FCLD WHERE CODE=:CODE"),
             {{"CODE", code}}, error))
        return false;
    *found = q.next();
    if (!*found)
        return true;
    client->code = SqlValues::toText(q.value(0));
    client->name = SqlValues::toText(q.value(1));
    client->address = SqlValues::toText(q.value(2));
    client->wilaya = SqlValues::toText(q.value(3));
    client->phone = SqlValues::toText(q.value(4));
    client->idPiece = SqlValues::toText(q.value(5));
    client->numPiece = SqlValues::toText(q.value(6));
    client->datePiece = SqlValues::toDate(q.value(7));
    client->authority = SqlValues::toText(q.value(8));
    client->blackList = SqlValues::toBool(q.value(9));
    return true;
}

bool SaveClient(const QSqlDatabase &db, const ClientData &c, QString *error)
{
    bool found = false;
    if (!exists(db, QStringLiteral("SELECT CODE FROM FCLD WHERE CODE=:CODE"), {{"CODE", c.code}}, &found, error))
        return false;
    const QString sql = found
        ? QStringLiteral("UPDATE FCLD SET NOM=:NOM, ADR=:ADR, TEL=:TEL, WIL=:WIL, ID_PIECE=:ID_PIECE, "
                         "NUM_PIECE=:NUM_PIECE, DATE_PIECE=:DATE_PIECE, AUTORITE_PIECE=:AUTORITE_PIECE, "
                         "BLACKLIST=:BLACKLIST WHERE CODE=:CODE")
        : QStringLiteral("INSERT INTO FCLD (CODE, NOM, ADR, TEL, WIL, ID_PIECE, NUM_PIECE, DATE_PIECE, "
                         "AUTORITE_PIECE, BLACKLIST) VALUES (:CODE, :NOM, :ADR, :TEL, :WIL, :ID_PIECE, :NUM_PIECE, "
                         ":DATE_PIECE, :AUTORITE_PIECE, :BLACKLIST)");
    QSqlQuery q(db);
    return run(q, sql,
               {{"CODE", text(c.code)},
                {"NOM", text(c.name)},
                {"ADR", text(c.address)},
                {"TEL", text(c.phone)},
                {"WIL", text(c.wilaya)},
                {"ID_PIECE", text(c.idPiece)},
                {"NUM_PIECE", text(c.numPiece)},
                {"DATE_PIECE", SqlValues::fromDate(c.datePiece)},
                {"AUTORITE_PIECE", text(c.authority)},
                {"BLACKLIST", SqlValues::fromBool(c.blackList)}},
               error);
}

bool ClientHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    return exists(db, QStringLiteral("SELECT CLIENT FROM FCTR WHERE CLIENT=:CLIENT"), {{"CLIENT", code}}, has, error);
}

bool DeleteClient(const QSqlDatabase &db, const QString &code, QString *error)
{
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        *error = conn.lastError().text();
        return false;
    }
    bool ok;
    {
        QSqlQuery q(db);
        ok = run(q, QStringLiteral("DELETE FROM FDRIVER WHERE CLIENT=:CLIENT"), {{"CLIENT", code}}, error)
             && run(q, QStringLiteral("DELETE FROM FCLD WHERE CODE=:CODE"), {{"CODE", code}}, error);
    }
    if (ok && !conn.commit()) {
        *error = conn.lastError().text();
        ok = false;
    }
    if (!ok)
        conn.rollback();
    return ok;
}

// ---- drivers

bool LoadDriver(const QSqlDatabase &db, const QString &client, const QString &code, DriverData *d, bool *found,
                QString *error)
{
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT CLIENT, CODE, NOM, DN, LN, ADR, TEL, NATIONALITE, NUM_PERMIS, DATE_PERMIS, "
                            "AUTORITE_PERMIS, NUM_PSP, DATE_PSP, AUTORITE_PSP FROM FDRIVER "
                            "WHERE CLIENT=:CLIENT AND CODE=:CODE"),
             {{"CLIENT", client}, {"CODE", code}}, error))
        return false;
    *found = q.next();
    if (!*found)
        return true;
    d->client = SqlValues::toText(q.value(0));
    d->code = SqlValues::toText(q.value(1));
    d->name = SqlValues::toText(q.value(2));
    d->birthDate = SqlValues::toDate(q.value(3));
    d->birthPlace = SqlValues::toText(q.value(4));
    d->address = SqlValues::toText(q.value(5));
    d->phone = SqlValues::toText(q.value(6));
    d->nationality = SqlValues::toText(q.value(7));
    d->numPermis = SqlValues::toText(q.value(8));
    d->datePermis = SqlValues::toDate(q.value(9));
    d->authorityPermis = SqlValues::toText(q.value(10));
    d->numPsp = SqlValues::toText(q.value(11));
    d->datePsp = SqlValues::toDate(q.value(12));
    d->authorityPsp = SqlValues::toText(q.value(13));
    return true;
}

bool SaveDriver(const QSqlDatabase &db, const DriverData &d, QString *error)
{
    bool found = false;
    if (!exists(db, QStringLiteral("SELECT CODE FROM FDRIVER WHERE CLIENT=:CLIENT AND CODE=:CODE"),
                {{"CLIENT", d.client}, {"CODE", d.code}}, &found, error))
        return false;
    const QString sql = found
        ? QStringLiteral("UPDATE FDRIVER SET NOM=:NOM, DN=:DN, LN=:LN, ADR=:ADR, TEL=:TEL, NUM_PERMIS=:NUM_PERMIS, "
                         "DATE_PERMIS=:DATE_PERMIS, AUTORITE_PERMIS=:AUTORITE_PERMIS, NUM_PSP=:NUM_PSP, "
                         "DATE_PSP=:DATE_PSP, AUTORITE_PSP=:AUTORITE_PSP, NATIONALITE=:NATIONALITE "
                         "WHERE CLIENT=:CLIENT AND CODE=:CODE")
        : QStringLiteral("INSERT INTO FDRIVER (CLIENT, CODE, NOM, DN, LN, ADR, TEL, NUM_PERMIS, DATE_PERMIS, "
                         "AUTORITE_PERMIS, NUM_PSP, DATE_PSP, AUTORITE_PSP, NATIONALITE) VALUES (:CLIENT, :CODE, "
                         ":NOM, :DN, :LN, :ADR, :TEL, :NUM_PERMIS, :DATE_PERMIS, :AUTORITE_PERMIS, :NUM_PSP, "
                         ":DATE_PSP, :AUTORITE_PSP, :NATIONALITE)");
    QSqlQuery q(db);
    return run(q, sql,
               {{"CLIENT", text(d.client)},
                {"CODE", text(d.code)},
                {"NOM", text(d.name)},
                {"DN", SqlValues::fromDate(d.birthDate)},
                {"LN", text(d.birthPlace)},
                {"ADR", text(d.address)},
                {"TEL", text(d.phone)},
                {"NUM_PERMIS", text(d.numPermis)},
                {"DATE_PERMIS", SqlValues::fromDate(d.datePermis)},
                {"AUTORITE_PERMIS", text(d.authorityPermis)},
                {"NUM_PSP", text(d.numPsp)},
                {"DATE_PSP", SqlValues::fromDate(d.datePsp)},
                {"AUTORITE_PSP", text(d.authorityPsp)},
                {"NATIONALITE", text(d.nationality)}},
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
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM FDRIVER WHERE (CLIENT=:CLIENT) AND (CODE=:CODE)"),
               {{"CLIENT", client}, {"CODE", code}}, error);
}

// ---- cars

bool LoadCar(const QSqlDatabase &db, const QString &code, CarData *car, bool *found, QString *error)
{
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM, NO_POLICE, DATE_D, DATE_F "
                            "FROM FCARS WHERE CODE=:CODE"),
             {{"CODE", code}}, error))
        return false;
    *found = q.next();
    if (!*found)
        return true;
    car->code = SqlValues::toText(q.value(0));
    car->designation = SqlValues::toText(q.value(1));
    car->plate = SqlValues::toText(q.value(2));
    car->make = SqlValues::toText(q.value(3));
    car->serial = SqlValues::toText(q.value(4));
    car->rate = SqlValues::toMoney(q.value(5));
    car->kmPerDay = q.value(6).toInt();
    car->policy = SqlValues::toText(q.value(7));
    car->policyStart = SqlValues::toDate(q.value(8));
    car->policyEnd = SqlValues::toDate(q.value(9));
    return true;
}

bool SaveCar(const QSqlDatabase &db, const CarData &car, QString *error)
{
    bool found = false;
    if (!exists(db, QStringLiteral("SELECT CODE FROM FCARS WHERE CODE=:CODE"), {{"CODE", car.code}}, &found, error))
        return false;
    QSqlQuery q(db);
    if (found) {
        // An empty policy date leaves the stored one as it is.
        QString sql = QStringLiteral("UPDATE FCARS SET DESIG=:DESIG, IMMAT=:IMMAT, MARQUE=:MARQUE, NOSERIE=:NOSERIE, "
                                     "TARIF=:TARIF, KM=:KM, NO_POLICE=:NO_POLICE");
        if (car.policyStart.isValid())
            sql += QStringLiteral(", DATE_D=:DATE_D");
        if (car.policyEnd.isValid())
            sql += QStringLiteral(", DATE_F=:DATE_F");
        sql += QStringLiteral(" WHERE CODE=:CODE");
        if (!q.prepare(sql)) {
            *error = q.lastError().text();
            return false;
        }
    } else if (!q.prepare(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM, "
                                         "NO_POLICE, DATE_D, DATE_F) VALUES (:CODE, :DESIG, :IMMAT, :MARQUE, "
                                         ":NOSERIE, :TARIF, :KM, :NO_POLICE, :DATE_D, :DATE_F)"))) {
        *error = q.lastError().text();
        return false;
    }
    q.bindValue(QStringLiteral(":CODE"), car.code);
    q.bindValue(QStringLiteral(":DESIG"), car.designation);
    q.bindValue(QStringLiteral(":IMMAT"), car.plate);
    q.bindValue(QStringLiteral(":MARQUE"), car.make);
    q.bindValue(QStringLiteral(":NOSERIE"), car.serial);
    q.bindValue(QStringLiteral(":TARIF"), SqlValues::fromMoney(car.rate));
    q.bindValue(QStringLiteral(":KM"), car.kmPerDay);
    q.bindValue(QStringLiteral(":NO_POLICE"), car.policy);
    if (!found || car.policyStart.isValid())
        q.bindValue(QStringLiteral(":DATE_D"), SqlValues::fromDate(car.policyStart));
    if (!found || car.policyEnd.isValid())
        q.bindValue(QStringLiteral(":DATE_F"), SqlValues::fromDate(car.policyEnd));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool CarHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    return exists(db, QStringLiteral("SELECT CAR FROM FCTR WHERE CAR=:CAR"), {{"CAR", code}}, has, error);
}

bool DeleteCar(const QSqlDatabase &db, const QString &code, QString *error)
{
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM FCARS WHERE CODE=:CODE"), {{"CODE", code}}, error);
}

// ---- expenses

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *e, bool *found, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT CODE, DATEDEP, LIBELLE, MONTANT FROM FDEP WHERE CODE=:CODE"),
             {{"CODE", code}}, error))
        return false;
    *found = q.next();
    if (!*found)
        return true;
    e->code = SqlValues::toText(q.value(0));
    e->date = SqlValues::toDate(q.value(1));
    e->label = SqlValues::toText(q.value(2));
    e->amount = SqlValues::toMoney(q.value(3));
    return true;
}

bool SaveExpense(const QSqlDatabase &db, const ExpenseData &e, QString *error)
{
    bool found = false;
    if (!exists(db, QStringLiteral("SELECT CODE FROM FDEP WHERE CODE=:CODE"), {{"CODE", e.code}}, &found, error))
        return false;
    const QString sql = found
        ? QStringLiteral("UPDATE FDEP SET LIBELLE=:LIBELLE, DATEDEP=:DATEDEP, MONTANT=:MONTANT WHERE CODE=:CODE")
        : QStringLiteral("INSERT INTO FDEP (CODE, LIBELLE, DATEDEP, MONTANT) VALUES (:CODE, :LIBELLE, :DATEDEP, "
                         ":MONTANT)");
    QSqlQuery q(db);
    return run(q, sql,
               {{"CODE", text(e.code)},
                {"LIBELLE", text(e.label)},
                {"DATEDEP", SqlValues::fromDate(e.date)},
                {"MONTANT", SqlValues::fromMoney(e.amount)}},
               error);
}

bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error)
{
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM FDEP WHERE CODE=:CODE"), {{"CODE", code}}, error);
}

// ---- reference lists

QString FirstFreeCode(const QSqlDatabase &db, const QString &table, const QString &listId, int width)
{
    if (!IsSqlName(table)) {
        ShowError(QStringLiteral("Nom de table incorrect : ") + table);
        return {};
    }
    QSet<QString> taken;
    {
        QSqlQuery q(db);
        QString error;
        if (!run(q, QStringLiteral("SELECT CODE FROM %1 WHERE ID_REF=:ID_REF").arg(table), {{"ID_REF", listId}},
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
    if (!IsSqlName(table)) {
        *error = QStringLiteral("Nom de table incorrect : ") + table;
        return false;
    }
    bool found = false;
    if (!exists(db, QStringLiteral("SELECT CODE FROM %1 WHERE ID_REF=:ID_REF AND CODE=:CODE").arg(table),
                {{"ID_REF", listId}, {"CODE", code}}, &found, error))
        return false;
    const QString sql = found
        ? QStringLiteral("UPDATE %1 SET LIBELLE=:LIBELLE WHERE ID_REF=:ID_REF AND CODE=:CODE").arg(table)
        : QStringLiteral("INSERT INTO %1 (ID_REF, CODE, LIBELLE) VALUES (:ID_REF, :CODE, :LIBELLE)").arg(table);
    QSqlQuery q(db);
    return run(q, sql, {{"ID_REF", listId}, {"CODE", code}, {"LIBELLE", label}}, error);
}

bool DeleteRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    QString *error)
{
    if (!IsSqlName(table)) {
        *error = QStringLiteral("Nom de table incorrect : ") + table;
        return false;
    }
    QSqlQuery q(db);
    return run(q, QStringLiteral("DELETE FROM %1 WHERE ID_REF=:ID_REF AND CODE=:CODE").arg(table),
               {{"ID_REF", listId}, {"CODE", code}}, error);
}

} // namespace Masters
