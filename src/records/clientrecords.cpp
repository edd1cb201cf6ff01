/*
 * Loads, saves, deletes and searches the clients of table FCLD. LoadClient and SaveClient map
 * ClientData to the FCLD columns through the record mapper, keyed on Code, and they track the
 * loaded row. Both new-client paths take four-character codes from NextCodeSource: SaveNewClient
 * through insertNewRecord, and the quick named client through insertWithNewCode. Deleting a client
 * removes its FDRIVER rows in the same transaction.
 */
#include "clientrecords.h"

#include "codes.h"
#include "core/sqlvalues.h"
#include "query.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/sqllistmodel.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Records
{

namespace
{

const QString Fcld = QStringLiteral("FCLD");

} // namespace

bool LoadClient(const QSqlDatabase &db, const QString &code, ClientData *client, bool *found, QString *error)
{
    Record key;
    key.setText(QStringLiteral("Code"), code);
    Record r;
    // loadRecord fills client->loaded; a missing row returns true with *found false and the other
    // fields untouched.
    if (!loadRecord(db, Fcld, key, &r, found, error, &client->loaded))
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

namespace
{

Record clientRow(const ClientData &c)
{
    Record r;
    r.setText(QStringLiteral("Code"), c.code);
    r.setText(QStringLiteral("Nom"), c.name);
    r.setText(QStringLiteral("Adr"), c.address);
    r.setText(QStringLiteral("Tel"), c.phone);
    r.setText(QStringLiteral("Wil"), c.wilaya);
    r.setText(QStringLiteral("Id_Piece"), c.idPiece);
    r.setText(QStringLiteral("Num_Piece"), c.numPiece);
    // Every field is written on each save, and the identity document date is written even when
    // invalid, unlike the car row, which skips invalid policy dates.
    r.setDate(QStringLiteral("Date_Piece"), c.datePiece);
    r.setText(QStringLiteral("Autorite_Piece"), c.authority);
    r.setBoolean(QStringLiteral("BlackList"), c.blackList);
    return r;
}

CodeSource nextClientCode(const QSqlDatabase &db)
{
    // Each call builds a fresh generator asking NextCode for codes four characters wide.
    return NextCodeSource(db, Fcld, QStringLiteral("CODE"), 4);
}

} // namespace

bool SaveClient(const QSqlDatabase &db, ClientData *client, QString *error)
{
    return saveRecord(db, Fcld, {QStringLiteral("Code")}, clientRow(*client), &client->loaded, error);
}

bool SaveNewClient(const QSqlDatabase &db, const ClientData &client, QString *code, QString *error)
{
    Record r = clientRow(client);
    // Code is dropped so that insertNewRecord writes the generated code in its place.
    r.remove(QStringLiteral("Code"));
    return insertNewRecord(db, Fcld, QStringLiteral("Code"), r, nextClientCode(db), code, error);
}

bool InsertNewNamedClient(const QSqlDatabase &db, const QString &name, QString *code, QString *error)
{
    Record r;
    // Only Nom is set; the other FCLD columns get whatever the insert leaves them.
    r.setText(QStringLiteral("Nom"), name);
    // This uses insertWithNewCode rather than insertNewRecord and opens no transaction here.
    return insertWithNewCode(db, Fcld, QStringLiteral("Code"), r, nextClientCode(db), code, error);
}

bool ClientHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error)
{
    return exists(db, QStringLiteral("SELECT CLIENT FROM FCTR WHERE CLIENT=:CLIENT"), {{"CLIENT", code}}, has,
                  error);
}

bool ClientIsBlackListed(const QSqlDatabase &db, const QString &code, bool *listed, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT BLACKLIST FROM FCLD WHERE CODE = :CODE"));
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    *listed = q.next() && q.value(0).toInt() != 0;
    return true;
}

bool DeleteClient(const QSqlDatabase &db, const QString &code, QString *error)
{
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        // When the transaction cannot start, its error text replaces *error and nothing is
        // deleted.
        return false;
    }
    Record drivers;
    drivers.setText(QStringLiteral("Client"), code);
    Record client;
    client.setText(QStringLiteral("Code"), code);
    // The client row goes first and its drivers second; the chain stops at the first failure,
    // before the commit.
    return deleteRecords(db, Fcld, client, error) &&
           deleteRecords(db, QStringLiteral("FDRIVER"), drivers, error) && transaction.commit(error);
}

namespace
{

bool readClientSearchTexts(const QSqlDatabase &db, const QString &code, QVector<ClientSearchTexts> *clients,
                           QString *error)
{
    // The list is cleared before the query, so a failure leaves no stale entries.
    clients->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!runForCode(q, QStringLiteral("SELECT CODE, NOM, TEL, MOB, NUM_PIECE FROM FCLD"), code, error))
        return false;
    // Only the code is trimmed; name, telephone, mobile and document number stay as stored.
    while (q.next())
        clients->append({SqlValues::toText(q.value(0)).trimmed(), SqlValues::toText(q.value(1)),
                         SqlValues::toText(q.value(2)), SqlValues::toText(q.value(3)),
                         SqlValues::toText(q.value(4))});
    return true;
}

} // namespace

bool ReadClientSearchTexts(const QSqlDatabase &db, QVector<ClientSearchTexts> *clients, QString *error)
{
    return readClientSearchTexts(db, QString(), clients, error);
}

bool ReadClientSearchTexts(const QSqlDatabase &db, const QString &code, QVector<ClientSearchTexts> *clients,
                           QString *error)
{
    return readClientSearchTexts(db, code.trimmed(), clients, error);
}

void SetClientListSource(MasterListModel *model)
{
    model->setSource(QStringLiteral("SELECT CODE, NOM, ID_PIECE FROM FCLD"), QStringLiteral("CODE"),
                     QStringLiteral("NOM"), QStringLiteral("NOM"));
    // Twenty thousand clients and more: a search lands on its row without loading those before.
    model->setPagedByKey(true);
}

} // namespace Records
