#pragma once

#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class MasterListModel;

// Drivers of the clients (FDRIVER); false with the engine's message in *error on failure.
namespace Records
{

struct DriverData {
    QString client;
    QString code;
    QString name;
    QDate birthDate;
    QString birthPlace;
    QString address;
    QString phone;
    QString nationality;
    QString numPermis;
    QDate datePermis;
    QString authorityPermis;
    QString numPsp;
    QDate datePsp; // invalid: none (clears the stored one)
    QString authorityPsp;
    // The row as loaded: what a save compares against.
    LoadedRow loaded;
};

bool LoadDriver(const QSqlDatabase &db, const QString &client, const QString &code, DriverData *driver,
                bool *found, QString *error);
// Written only while its client exists (deletedClientMessage() otherwise) and, when loaded,
// still holds what driver->loaded holds; driver->loaded becomes the row as written.
bool SaveDriver(const QSqlDatabase &db, DriverData *driver, QString *error);
// A new driver of driver.client (driver.code unused): its code is taken inside the save, so a
// code another counter stored meanwhile is passed over for the next; on the server the new
// driver codes are taken one counter at a time. *code is the code stored. Refused with
// deletedClientMessage() when the client was deleted meanwhile.
bool SaveNewDriver(const QSqlDatabase &db, const DriverData &driver, QString *code, QString *error);
// The highest driver code of the client plus one, on two characters ("02" for the first
// driver). Past "99" the lowest free code from "01" is taken; an empty text (and *error
// set) when all are taken.
QString NextDriverCode(const QSqlDatabase &db, const QString &client, QString *error);
// True when a rental record of that client names the driver as first or second driver.
// FCTR without DRIVER_1/DRIVER_2 (contract screen never opened) blocks nothing.
bool DriverIsUsed(const QSqlDatabase &db, const QString &client, const QString &code, bool *used,
                  QString *error);
QString deletedClientMessage();
bool DeleteDriver(const QSqlDatabase &db, const QString &client, const QString &code, QString *error);

// The client's first two drivers (code order); empty codes for those the client lacks.
struct DriverPair {
    QString code1, name1, code2, name2;
};
bool ClientDrivers(const QSqlDatabase &db, const QString &client, DriverPair *drivers, QString *error);
bool ClientHasDrivers(const QSqlDatabase &db, const QString &client, bool *has, QString *error);
// The name of that driver of the client, "-" when there is none (or on an engine error).
QString DriverName(const QSqlDatabase &db, const QString &client, const QString &driver);

// Every driver with its client's name (empty when the client has no row), for a search.
struct DriverSearchTexts {
    QString client, code, name, clientName;
};
bool ReadDriverSearchTexts(const QSqlDatabase &db, QVector<DriverSearchTexts> *drivers, QString *error);
// The same for the drivers of one client.
bool ReadDriverSearchTexts(const QSqlDatabase &db, const QString &client, QVector<DriverSearchTexts> *drivers,
                           QString *error);

// The drivers of one client: code and name, searched and ordered by name.
void SetDriverListSource(MasterListModel *model, const QString &client);
// The drivers of one client as the client's screen shows them: code, name and address, in
// name order.
void SetClientDriversSource(MasterListModel *model, const QString &client);

} // namespace Records
