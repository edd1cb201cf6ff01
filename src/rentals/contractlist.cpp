/*
 * Backs the contract grid with a Qt table model whose rows are read on demand through a
 * KeysetList. listing() builds the base source; listAll, sortBy and probe each replace that
 * source, and open then runs it, resetting the model and taking the list's count. m_shown is the
 * row count the views see, and showExactCount brings it to the list's count by adding or removing
 * rows at the end. data formats each cell from the raw row on each call: dates, times and the
 * deposit become text, and reservation rows are coloured.
 */
#include "contractlist.h"

#include "core/sqlvalues.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSqlError>
#include <QStringList>

namespace
{

// Every field a row carries, in the order of the page statement; the first nine are the
// grid's columns.
const QStringList &fields()
{
    // The first nine entries follow the Column enum, so data() can index a row by its column
    // number; ETAT comes tenth, which is why EtatField is 9, and value() finds any of the twelve
    // by name.
    static const QStringList list{
        QStringLiteral("NUMCTR"),    QStringLiteral("DATECTR"),   QStringLiteral("NOM"),
        QStringLiteral("DESIG"),     QStringLiteral("DATED_CTR"), QStringLiteral("HRED_CTR"),
        QStringLiteral("DATEF_CTR"), QStringLiteral("HREF_CTR"),  QStringLiteral("CAUTION"),
        QStringLiteral("ETAT"),      QStringLiteral("CLIENT"),    QStringLiteral("CAR"),
    };
    return list;
}

// Position of ETAT in fields() and in the select list below; data() reads it to colour reservation
// rows.
const int EtatField = 9;

// Base source of every listing: the outer joins bring the client's NOM and the car's DESIG, and
// the record number is the key column.
KeysetList::Source listing()
{
    KeysetList::Source source;
    source.columns =
        QStringLiteral("A.NUMCTR, A.DATECTR, B.NOM, C.DESIG, A.DATED_CTR, A.HRED_CTR, A.DATEF_CTR, "
                       "A.HREF_CTR, A.CAUTION, A.ETAT, A.CLIENT, A.CAR");
    source.from =
        QStringLiteral("FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR");
    source.baseFrom = QStringLiteral("FCTR A");
    source.keyColumn = QStringLiteral("A.NUMCTR");
    // Newest record date first, then highest number first.
    source.sortColumn = QStringLiteral("A.DATECTR");
    source.descending = true;
    return source;
}

// Shared by the cells and the column titles, so a title lines up with its column; Date is not in
// the centred list and takes the default.
Qt::Alignment alignment(int column)
{
    switch (column) {
    case ContractListModel::Number:
    case ContractListModel::StartDate:
    case ContractListModel::StartTime:
    case ContractListModel::EndDate:
    case ContractListModel::EndTime:
        return Qt::AlignCenter;
    case ContractListModel::Deposit:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// The full listing is set but not run until open(); the callback keeps the shown row count in step
// when the exact count arrives.
ContractListModel::ContractListModel(QObject *parent) : QAbstractTableModel(parent)
{
    listAll();
    m_rows.setCountArrived([this] { showExactCount(); });
}

void ContractListModel::listAll()
{
    m_rows.setSource(listing());
}

// Client and Car are joined from other tables and get no sort column, so a click on their titles
// finds nothing to sort on.
QString ContractListModel::sortField(int column)
{
    switch (column) {
    case Number:
        return QStringLiteral("NUMCTR");
    case Date:
        return QStringLiteral("DATECTR");
    case StartDate:
        return QStringLiteral("DATED_CTR");
    case StartTime:
        return QStringLiteral("HRED_CTR");
    case EndDate:
        return QStringLiteral("DATEF_CTR");
    case EndTime:
        return QStringLiteral("HREF_CTR");
    case Deposit:
        return QStringLiteral("CAUTION");
    default:
        return {};
    }
}

// The field is matched without regard to case and the column's own upper-case name is kept; for
// example "dated_ctr" sorts on A.DATED_CTR, ascending.
bool ContractListModel::sortBy(const QString &field)
{
    QString sorted;
    for (int c = 0; c < ColumnCount; ++c)
        if (!sortField(c).isEmpty() && sortField(c).compare(field, Qt::CaseInsensitive) == 0)
            sorted = sortField(c);
    if (sorted.isEmpty())
        return false;
    KeysetList::Source source = listing();
    source.descending = false;
    // For the number itself the sort column is left empty, since NUMCTR is already the key column;
    // every other field is qualified with the record table's alias.
    source.sortColumn = sorted == QLatin1String("NUMCTR") ? QString() : QStringLiteral("A.") + sorted;
    m_rows.setSource(source);
    return true;
}

void ContractListModel::probe(const ContractList::Probe &probe)
{
    // "Strictly inside": after the start moment and before the end moment, each moment
    // being a date and a time of day.
    KeysetList::Source source = listing();
    // Example: for a period from 01/03 10:00 to 05/03 10:00, a contract starting 05/03 09:00 is
    // listed, one starting 05/03 10:00 is not, since the bounds are strict. A contract starting
    // before the period and ending after it matches neither side and is not listed.
    source.where =
        QStringLiteral("A.ETAT = :ETAT AND A.NUMCTR <> :NUMCT AND A.CAR = :VEH AND ("
                       "((A.DATED_CTR > :DATE_D OR (A.DATED_CTR = :DATE_D AND A.HRED_CTR > :TIME_D)) AND "
                       "(A.DATED_CTR < :DATE_F OR (A.DATED_CTR = :DATE_F AND A.HRED_CTR < :TIME_F))) OR "
                       "((A.DATEF_CTR > :DATE_D OR (A.DATEF_CTR = :DATE_D AND A.HREF_CTR > :TIME_D)) AND "
                       "(A.DATEF_CTR < :DATE_F OR (A.DATEF_CTR = :DATE_F AND A.HREF_CTR < :TIME_F))))");
    source.bindings.insert(QStringLiteral(":ETAT"), QStringLiteral("C"));
    source.bindings.insert(QStringLiteral(":NUMCT"), probe.number);
    source.bindings.insert(QStringLiteral(":VEH"), probe.car);
    source.bindings.insert(QStringLiteral(":DATE_D"), SqlValues::fromDate(probe.dateD));
    source.bindings.insert(QStringLiteral(":TIME_D"), SqlValues::fromTime(probe.timeD));
    source.bindings.insert(QStringLiteral(":DATE_F"), SqlValues::fromDate(probe.dateF));
    source.bindings.insert(QStringLiteral(":TIME_F"), SqlValues::fromTime(probe.timeF));
    m_rows.setSource(source);
}

// The reset around the open makes views drop the old rows; m_shown takes the list's count whether
// or not the open succeeded.
bool ContractListModel::open(QString *error)
{
    beginResetModel();
    const bool ok = m_rows.open(m_db, error);
    m_shown = m_rows.count();
    endResetModel();
    return ok;
}

// Drops the rows and shows an empty grid until the next open.
void ContractListModel::release()
{
    beginResetModel();
    m_rows.release();
    m_shown = 0;
    endResetModel();
}

// Example: with 100 rows shown and an exact count of 130, rows 100 to 129 are inserted; with 80,
// rows 80 to 99 are removed. m_shown changes between the begin and end calls, and countChanged is
// emitted only when the two differ.
void ContractListModel::showExactCount()
{
    const int exact = m_rows.count();
    if (exact == m_shown)
        return;
    if (exact > m_shown) {
        beginInsertRows(QModelIndex(), m_shown, exact - 1);
        m_shown = exact;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), exact, m_shown - 1);
        m_shown = exact;
        endRemoveRows();
    }
    emit countChanged();
}

// The shown count is brought to the list's count after the lookup, so a returned row past an
// estimated count is already a row of the model.
int ContractListModel::rowOfKey(const QString &key)
{
    const int row = m_rows.rowOfKey(key);
    showExactCount();
    return row;
}

// The name is upper-cased before the lookup; an unknown field or a row that cannot be read gives
// an empty QVariant.
QVariant ContractListModel::value(int r, const QString &field) const
{
    const int f = int(fields().indexOf(field.toUpper()));
    const KeysetList::Row *values = m_rows.row(r);
    if (f < 0 || !values)
        return {};
    return values->at(f);
}

int ContractListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int ContractListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContractListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const KeysetList::Row *values = m_rows.row(index.row());
        if (!values)
            return {};
        // The column number indexes the row directly, which holds because the first nine fields
        // follow the Column enum.
        const QVariant &raw = values->at(column);
        switch (column) {
        case Date:
        case StartDate:
        case EndDate: {
            const QDate d = SqlValues::toDate(raw);
            // An empty or unreadable date shows as an empty cell rather than as invalid text.
            return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        }
        case StartTime:
        case EndTime: {
            const QTime t = SqlValues::toTime(raw);
            return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
        }
        case Deposit:
            return SqlValues::toMoney(raw).toText();
        default:
            return SqlValues::toText(raw);
        }
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::FontRole:
        if (column == Client) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        // Record numbers count from 1: the second, fourth, ... rows are shaded.
        if (index.row() % 2 == 1)
            return QBrush(QColor(234, 234, 234));
        return {};
    // Reservations (ETAT "R") are drawn in green and contracts in black; a row that cannot be read
    // is drawn in black.
    case Qt::ForegroundRole: {
        const KeysetList::Row *values = m_rows.row(index.row());
        const bool reservation = values && SqlValues::toText(values->at(EtatField)) == QLatin1String("R");
        return QBrush(reservation ? QColor(0, 128, 0) : QColor(Qt::black));
    }
    default:
        return {};
    }
}

// Vertical headers and sections outside the nine columns fall back to the base class.
QVariant ContractListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{
        QStringLiteral("N° contrat"),  QStringLiteral("Date"),         QStringLiteral("Client"),
        QStringLiteral("Véhicule"),    QStringLiteral("Date départ"),  QStringLiteral("Heure Départ "),
        QStringLiteral("Date retour"), QStringLiteral("Heure Retour"), QStringLiteral("Caution"),
    };
    if (role == Qt::DisplayRole)
        return titles.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    return {};
}
