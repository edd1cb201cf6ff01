/*
 * Reads and writes client drivers in FDRIVER, where a driver is keyed by its client and a
 * two-character code. driverRow maps DriverData to columns and LoadDriver maps them back. Saves go
 * through the record mapper, with the client's FCLD row as the parent that must still exist.
 * SaveNewDriver lets insertNewRecord draw the code from NextDriverCode. The other functions are
 * read-only queries and list-model sources bound to one client.
 */
#include "driverrecords.h"

#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "query.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/sqllistmodel.h"
#include "store/storage.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Records
{

namespace
{

// Table name shared by every load, save, insert and delete call in this file.
const QString Fdriver = QStringLiteral("FDRIVER");

// Both columns are needed because codes are numbered per client: NextDriverCode counts only within
// CLIENT.
Record driverKey(const QString &client, const QString &code)
{
    Record key;
    key.setText(QStringLiteral("Client"), client);
    key.setText(QStringLiteral("Code"), code);
    return key;
}

// Every column a save writes, the key columns included; SaveNewDriver strips Code from this before
// inserting.
Record driverRow(const DriverData &d)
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
    return r;
}

// The FCLD row whose Code is the driver's client; saves refuse with deletedClientMessage() when it
// is gone.
ParentRow clientOf(const QString &client)
{
    Record key;
    key.setText(QStringLiteral("Code"), client);
    return {QStringLiteral("FCLD"), key, deletedClientMessage()};
}

} // namespace

QString deletedClientMessage()
{
    return QStringLiteral("Ce client a été supprimé à un autre poste.");
}

// A missing row returns true with *found false, leaving the mapped fields of *d as they were.
bool LoadDriver(const QSqlDatabase &db, const QString &client, const QString &code, DriverData *d,
                bool *found, QString *error)
{
    Record r;
    // d->loaded is handed to loadRecord here and later passed back by SaveDriver as the comparison
    // base.
    if (!loadRecord(db, Fdriver, driverKey(client, code), &r, found, error, &d->loaded))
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

bool SaveDriver(const QSqlDatabase &db, DriverData *driver, QString *error)
{
    return saveChildRecord(db, Fdriver, {QStringLiteral("Client"), QStringLiteral("Code")},
                           driverRow(*driver), clientOf(driver->client), &driver->loaded, error);
}

bool SaveNewDriver(const QSqlDatabase &db, const DriverData &driver, QString *code, QString *error)
{
    Record r = driverRow(driver);
    // Code is removed so that insertNewRecord sets it from the CodeSource under the column named
    // "Code".
    r.remove(QStringLiteral("Code"));
    // insertNewRecord calls this for each candidate. An empty code means a query failure or no
    // free code, and yields false with NextDriverCode's message.
    const CodeSource next = [&db, client = driver.client](QString *candidate, QString *message) {
        *candidate = NextDriverCode(db, client, message);
        return !candidate->isEmpty();
    };
    const ParentRow parent = clientOf(driver.client);
    return insertNewRecord(db, Fdriver, QStringLiteral("Code"), r, next, code, error, &parent);
}

// Worked examples: a maximum of "07" gives 8 and then "08". With no driver, MAX yields NULL, toInt
// fails, the fallback 1 plus one gives 2, so the first code is "02".
QString NextDriverCode(const QSqlDatabase &db, const QString &client, QString *error)
{
    int next = 1;
    {
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT MAX(CODE) AS nMAX FROM FDRIVER WHERE CLIENT=:CLIENT"),
                 {{"CLIENT", client}}, error))
            return {};
        // A maximum that is not a number also fails toInt and takes the fallback of 1.
        QString max = q.next() ? SqlValues::toText(q.value(0)).trimmed() : QString();
        bool ok = false;
        const int value = max.toInt(&ok);
        // "42" gives 43 and then "43". "99" gives 100, which fails the range test and falls
        // through to the free-code scan.
        next = (ok ? value : 1) + 1;
    }
    // A result below 1, such as from a stored "-5" giving -4, also takes the scan.
    if (next >= 1 && next <= 99)
        return PadLeft(QString::number(next), QStringLiteral("0"), 2);

    // The next number no longer fits in the two characters: give back the lowest free one.
    QSet<QString> taken;
    {
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT CODE FROM FDRIVER WHERE CLIENT=:CLIENT"), {{"CLIENT", client}},
                 error))
            return {};
        while (q.next())
            taken.insert(SqlValues::toText(q.value(0)));
    }
    // Candidates are tried from "01" upward, so the lowest gap wins. For example, with every code
    // but "03" taken, "03" is returned.
    for (int i = 1; i <= 99; ++i) {
        const QString code = PadLeft(QString::number(i), QStringLiteral("0"), 2);
        if (!taken.contains(code))
            return code;
    }
    *error = QStringLiteral("Ce client a déjà 99 chauffeurs : plus aucun code libre !");
    // The empty return together with *error is what makes SaveNewDriver's code source report
    // false.
    return {};
}

// *used is set before any query, so it is defined even when the column check or the query fails.
bool DriverIsUsed(const QSqlDatabase &db, const QString &client, const QString &code, bool *used,
                  QString *error)
{
    *used = false;
    // An older table file may lack the driver columns: no rental names a driver there.
    if (!Storage::of(db).hasColumns(db, QStringLiteral("FCTR"),
                                    {QStringLiteral("DRIVER_1"), QStringLiteral("DRIVER_2")}))
        return true;
    // Each of the two placeholders gets its own binding of the same code.
    return exists(db,
                  QStringLiteral("SELECT NUMCTR FROM FCTR WHERE CLIENT=:CLIENT "
                                 "AND (DRIVER_1=:DRIVER_1 OR DRIVER_2=:DRIVER_2)"),
                  {{"CLIENT", client}, {"DRIVER_1", code}, {"DRIVER_2", code}}, used, error);
}

bool DeleteDriver(const QSqlDatabase &db, const QString &client, const QString &code, QString *error)
{
    // No use check is made here; DriverIsUsed is a separate call.
    return deleteRecords(db, Fdriver, driverKey(client, code), error);
}

// The reset leaves code2/name2 (or all four) empty when the client has fewer than two drivers or
// the query fails. Zero-padded two-character codes sort the same as text and as numbers, so these
// are the two lowest codes.
bool ClientDrivers(const QSqlDatabase &db, const QString &client, DriverPair *drivers, QString *error)
{
    *drivers = DriverPair();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODE, NOM FROM FDRIVER WHERE CLIENT = :CLIENT ORDER BY CODE"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.next()) {
        drivers->code1 = q.value(0).toString();
        drivers->name1 = q.value(1).toString();
    }
    if (q.next()) {
        drivers->code2 = q.value(0).toString();
        drivers->name2 = q.value(1).toString();
    }
    return true;
}

// Only whether a first row exists matters. *has is left untouched when the query fails.
bool ClientHasDrivers(const QSqlDatabase &db, const QString &client, bool *has, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODE FROM FDRIVER WHERE CLIENT = :CLIENT"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    *has = q.next();
    return true;
}

// Engine errors and unknown drivers both yield "-", so callers cannot tell them apart.
QString DriverName(const QSqlDatabase &db, const QString &client, const QString &driver)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT NOM FROM FDRIVER WHERE CLIENT = :CLIENT AND CODE = :CODE"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    q.bindValue(QStringLiteral(":CODE"), driver);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return QStringLiteral("-");
}

namespace
{

// A null client reads the drivers of every client, while a non-null one adds the WHERE filter. The
// LEFT JOIN keeps drivers whose client has no FCLD row.
bool readDriverSearchTexts(const QSqlDatabase &db, const QString &client, QVector<DriverSearchTexts> *drivers,
                           QString *error)
{
    drivers->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QStringLiteral(
        "SELECT A.CLIENT, A.CODE, A.NOM, B.NOM FROM FDRIVER A LEFT JOIN FCLD B ON B.CODE = A.CLIENT");
    if (!client.isNull())
        sql += QStringLiteral(" WHERE A.CLIENT = :CLIENT");
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    // The value is bound only when the WHERE clause, and so its placeholder, was added.
    if (!client.isNull())
        q.bindValue(QStringLiteral(":CLIENT"), client);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // Client and code are trimmed; the driver and client names are kept as stored.
    while (q.next())
        drivers->append({SqlValues::toText(q.value(0)).trimmed(), SqlValues::toText(q.value(1)).trimmed(),
                         SqlValues::toText(q.value(2)), SqlValues::toText(q.value(3))});
    return true;
}

} // namespace

bool ReadDriverSearchTexts(const QSqlDatabase &db, QVector<DriverSearchTexts> *drivers, QString *error)
{
    // A null QString is what selects every client in readDriverSearchTexts.
    return readDriverSearchTexts(db, QString(), drivers, error);
}

bool ReadDriverSearchTexts(const QSqlDatabase &db, const QString &client, QVector<DriverSearchTexts> *drivers,
                           QString *error)
{
    // Spaces around the caller's code do not reach the comparison with A.CLIENT.
    return readDriverSearchTexts(db, client.trimmed(), drivers, error);
}

void SetDriverListSource(MasterListModel *model, const QString &client)
{
    // The client is bound apart from the SQL text, so the same source text serves any client.
    model->setSource(QStringLiteral("SELECT CODE, NOM FROM FDRIVER WHERE CLIENT=:CLIENT"),
                     QStringLiteral("CODE"), QStringLiteral("NOM"), QStringLiteral("NOM"));
    model->setBinding(QStringLiteral(":CLIENT"), client);
}

void SetClientDriversSource(MasterListModel *model, const QString &client)
{
    // Unlike the driver list, the third column argument is left empty here.
    model->setSource(QStringLiteral("SELECT CLIENT, CODE, NOM, ADR FROM FDRIVER WHERE CLIENT=:CLIENT"),
                     QStringLiteral("CODE"), QString(), QStringLiteral("NOM"));
    model->setBinding(QStringLiteral(":CLIENT"), client);
}

} // namespace Records
