#pragma once

#include "store/keysetlist.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSqlDatabase>
#include <QTime>

namespace ContractList
{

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
// Opening counts the listing; its rows are read a page at a time by key on the index of the
// listing's order (KeysetList), when the grid shows them, so neither opening nor finding a
// row by its number reads the records before it. On the agency server a listing of every
// record opens on an estimate of their number; the rows are added or taken off at the end
// when the exact count arrives (countChanged).
class ContractListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Date, Client, Car, StartDate, StartTime, EndDate, EndTime, Deposit, ColumnCount };
    // Rows read by one statement: two screenfuls, so a found row and its neighbours show at
    // once.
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

    // The rows listed (an estimate until the exact count arrives, see above).
    int recordCount() const { return m_shown; }
    // Row of the record with that number (exact match), or -1; takes the exact count first.
    int rowOfKey(const QString &key);
    QString keyAt(int row) const { return m_rows.keyAt(row); }
    // A column of the row as stored: NUMCTR, DATECTR, NOM, DESIG, DATED_CTR, HRED_CTR,
    // DATEF_CTR, HREF_CTR, CAUTION, ETAT, CLIENT or CAR.
    QVariant value(int row, const QString &field) const;

    // The stored column a title click sorts on; empty for the looked-up "Client" and "Véhicule".
    static QString sortField(int column);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The exact count arrived and differed from the estimate; the rows are already there.
    void countChanged();

private:
    void showExactCount();

    QSqlDatabase m_db;
    int m_shown = 0;
    // Read on demand by the const accessors of the grid.
    mutable KeysetList m_rows{PageSize};
};
