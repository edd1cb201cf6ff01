#pragma once

#include "dashboardtables.h"
#include "reports/document.h"

#include <QImage>
#include <QList>

namespace Owner
{

// The printed dashboard: the period and the company on top, each chart (drawn by the screen)
// on a band of its own, then every table under its title.
Reports::Document dashboardDocument(const Dashboard &dashboard, const QVector<Table> &tables,
                                    const QList<QImage> &charts, const QString &companyName);

} // namespace Owner
