#pragma once

#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class MasterListModel;

// Clients (FCLD). Every function that touches the database returns false with the engine's
// message in *error on failure; the screens show it and abandon their action.
namespace Records
{

struct ClientData {
    QString code;
    QString name;
    QString address;
    QString wilaya; // FREF code of list "WILAYA"
    QString phone;
    QString idPiece; // "0" P.C, "1" C.N.I, "2" PASSEPORT, or empty
    QString numPiece;
    QDate datePiece;
    QString authority;
    bool blackList = false;
    // The row as loaded: what a save compares against.
    LoadedRow loaded;
};

// *found false when no row has the code.
bool LoadClient(const QSqlDatabase &db, const QString &code, ClientData *client, bool *found, QString *error);
// Updates the row of client.code (only while it holds what client->loaded holds, when it was
// loaded), or inserts it; the fields of FCLD not in ClientData are left alone. On success
// client->loaded is the row as written.
bool SaveClient(const QSqlDatabase &db, ClientData *client, QString *error);
// A new client in a transaction of its own, under the next free code taken inside it (a code
// another counter stores meanwhile is passed over); client.code is ignored. *code is the code
// stored. Empty *error after the code generator's own box.
bool SaveNewClient(const QSqlDatabase &db, const ClientData &client, QString *code, QString *error);
// A client made of a bare name (the reservation screen's quick client) with the next client code, taken
// inside the caller's transaction (a code another counter takes meanwhile is passed over). Empty *error after
// the code generator's own box.
bool InsertNewNamedClient(const QSqlDatabase &db, const QString &name, QString *code, QString *error);
// Reservations and contracts alike.
bool ClientHasRentals(const QSqlDatabase &db, const QString &code, bool *has, QString *error);
// True when the client carries the black-list flag.
bool ClientIsBlackListed(const QSqlDatabase &db, const QString &code, bool *listed, QString *error);
// Deletes the client and its drivers together, so that a later client given the same code
// does not inherit them; the client first, so that a driver another counter is adding waits
// and then finds it gone.
bool DeleteClient(const QSqlDatabase &db, const QString &code, QString *error);

// What a search looks through, for every client: code, name, telephone, mobile and identity
// document number.
struct ClientSearchTexts {
    QString code, name, phone, mobile, numPiece;
};
bool ReadClientSearchTexts(const QSqlDatabase &db, QVector<ClientSearchTexts> *clients, QString *error);
// The same for one client: none when it is gone.
bool ReadClientSearchTexts(const QSqlDatabase &db, const QString &code, QVector<ClientSearchTexts> *clients,
                           QString *error);

// The client list's rows: code, name and identity document number, searched and ordered by
// name, read a page at a time by key.
void SetClientListSource(MasterListModel *model);

} // namespace Records
