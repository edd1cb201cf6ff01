#pragma once

#include "companyheader.h"
#include "document.h"

#include <QDate>
#include <QSqlDatabase>
#include <QTime>

namespace Reports
{

QString driverDashes();  // 53 "-"
QString mileageDashes(); // 37 "-"

struct DriverColumn {
    QString name, birth, nationality, permit, permitAt, passport, passportAt, expiry;
    // Every row dashed; the first driver's nationality "ALGERIENNE".
    static DriverColumn empty(bool first);
};

// The front's values as printed; the defaults are those of a missing record.
struct ContractFront {
    QString number = QStringLiteral("/");
    QString clientName = QStringLiteral("???");
    QString clientAddress = QStringLiteral("???");
    QString designation, chassis, plate, policy, allowedKm;
    DriverColumn driver1 = DriverColumn::empty(true);
    DriverColumn driver2 = DriverColumn::empty(false);
    QString departureKm = mileageDashes();
    QString dateStart, dateEnd, timeStart, timeEnd;
    QString duration = QStringLiteral("0 jour");
    QString placeDate;
};

// "3 jour(s) et 02 Heure(s)", "1 jour", "0 jour et 00 Heure(s)"...
QString contractDurationText(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                             const QTime &endTime);

// A driver of the client into its column; the column is left as it is when there is none.
bool readDriverColumn(const QSqlDatabase &db, const QString &client, const QString &code,
                      DriverColumn *column, QString *error);
bool readContractFront(const QSqlDatabase &db, const QString &recordKey, const QString &town,
                       ContractFront *out, QString *error);

Document contractFrontDocument(const ContractFront &values, const Company &company);
Document blankContractDocument(const Company &company);
Document contractBackDocument();

} // namespace Reports
