#pragma once

#include "dashboard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The dashboard's tables as the screen shows them, the CSV export writes them and the
// printed document lays them out.
namespace Owner
{

struct Cell {
    QString text; // a number as plain C text ("-1234.50"), anything else as shown
    bool number = false;
};

struct Table {
    QString name; // file base name of its export
    QString title;
    QStringList headers;
    QVector<QVector<Cell>> rows;
};

QVector<Table> dashboardTables(const Dashboard &dashboard);

// A number cell grouped by blanks with a point ("1 234.50"), as the program shows amounts.
QString displayText(const Cell &cell);

// UTF-8 with a byte-order mark, ";" between fields, "," as decimal mark, CRLF line ends, a
// field quoted when it holds ";", a quote or a line break.
QByteArray tableCsv(const Table &table);
bool writeTableCsv(const Table &table, const QString &path, QString *error);

} // namespace Owner
