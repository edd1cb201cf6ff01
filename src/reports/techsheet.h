#pragma once

#include "companyheader.h"
#include "document.h"

#include <QDate>
#include <QSqlDatabase>

namespace Reports
{

// The technical sheet's values; the defaults are those of a missing record.
struct TechSheet {
    QString inspection;
    QString number;
    QString date;
    QString clientName = QStringLiteral("???");
    QString clientAddress = QStringLiteral("???");
    QString designation = QStringLiteral("????");
    QString plate = QStringLiteral("????");
};

// "AU RETOUR DU 15/03/2024".
QString inspectionLine(const QString &departureOrReturn, const QDate &date);

bool readTechSheet(const QSqlDatabase &db, const QString &recordKey, TechSheet *out, QString *error);
Document techSheetDocument(const TechSheet &values, const Company &company);

} // namespace Reports
