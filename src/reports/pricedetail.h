#pragma once

#include "companyheader.h"
#include "document.h"

#include <QMap>

namespace Reports
{

// The seventeen texts of the price detail, by label name ("lNoCtr", "lNom", "lDuree",
// "lTarif", "lHT", "lKmSup", "lTotKmSup", "lDommage", "lHtBrut", "lRem", "lHTNet", "lTVA",
// "lTmb", "lTTC", "lAvance", "lCaution", "lAPayer"), printed unchanged.
QStringList priceDetailLabels();
Document priceDetailDocument(const QMap<QString, QString> &labels, const Company &company);

} // namespace Reports
