#pragma once

#include "store/orderedkeys.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>
#include <QVariantMap>
#include <QVector>

namespace ContractList {

// The period probe: the other contracts of a car that start or end strictly inside a period.
struct Probe {
    QString number; // the record the probe starts from, left out
    QString car;
    QDate dateD;
    QTime timeD;
    QDate dateF;
    QTime timeF;
};

} // namespace ContractList

// The rows of the contract list: rental records of both states with their client's name and
// their car's designation (outer joins: a record whose client or car has no row is still
// listed, with an empty name). Three listings: every record newest record date first, every
// record sorted on one stored column, or the period probe.
//
// Opening reads the keys of the whole listing in its order (OrderedKeys); the rows
// themselves are read by key, a page at a time, when the grid shows them. Finding a row by its
// number therefore needs no query and loads no row before it.
class ContractListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Date, Client, Car, StartDate, StartTime, EndDate, EndTime, Deposit, ColumnCount };
    // Rows read by one statement: two screenfuls, read in about half a millisecond on a
    // large agency, so a found row and its neighbours show at once.
    static constexpr int PageSize = 64;

    explicit ContractListModel(QObject *parent = nullptr);

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    // Every record, newest DATECTR first (then highest number first).
    void listAll();
    // Every record, ascending on that stored column (then on the number); false, with the
    // listing unchanged, for a column that is not one of the grid's stored columns.
    bool sortBy(const QString &field);
    // The contracts (ETAT "C") of the probe's car, other than its record, whose start moment
    // or end moment lies strictly inside the period; newest DATECTR first.
    void probe(const ContractList::Probe &probe);

    // Runs the current listing; false with the engine's message and no rows.
    bool open(QString *error);
    void release();

    int recordCount() const { return m_keys.size(); }
    // Row of the record with that number (exact match), or -1.
    int rowOfKey(const QString &key) const { return m_keys.indexOf(key); }
    QString keyAt(int row) const { return m_keys.at(row); }
    // A column of the row as stored: NUMCTR, DATECTR, NOM, DESIG, DATED_CTR, HRED_CTR,
    // DATEF_CTR, HREF_CTR, CAUTION, ETAT, CLIENT or CAR.
    QVariant value(int row, const QString &field) const;

    // The stored column a title click sorts on; empty for the looked-up "Client" and "Véhicule".
    static QString sortField(int column);
    // The key statement of the current listing, for diagnostics.
    QString keyStatement() const;
    QVariantMap bindings() const { return m_bindings; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    using Row = QVector<QVariant>;
    const Row *row(int r) const;
    bool fetchPage(int page) const;

    QSqlDatabase m_db;
    QString m_where;
    QString m_order;
    QVariantMap m_bindings;
    OrderedKeys m_keys;
    mutable QSqlQuery m_pageQuery;
    mutable QHash<int, QVector<Row>> m_pages;
};
