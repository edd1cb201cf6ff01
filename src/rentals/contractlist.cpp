#include "contractlist.h"

#include "core/sqlvalues.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSqlError>
#include <QStringList>

namespace {

// Every field a row carries, in the order of the page statement; the first nine are the
// grid's columns.
const QStringList &fields()
{
    static const QStringList list{
        QStringLiteral("NUMCTR"),    QStringLiteral("DATECTR"),  QStringLiteral("NOM"),
        QStringLiteral("DESIG"),     QStringLiteral("DATED_CTR"), QStringLiteral("HRED_CTR"),
        QStringLiteral("DATEF_CTR"), QStringLiteral("HREF_CTR"), QStringLiteral("CAUTION"),
        QStringLiteral("ETAT"),      QStringLiteral("CLIENT"),   QStringLiteral("CAR"),
    };
    return list;
}

const int EtatField = 9;

QString pageStatement()
{
    QStringList placeholders;
    for (int i = 0; i < ContractListModel::PageSize; ++i)
        placeholders << QStringLiteral(":K%1").arg(i);
    return QStringLiteral("SELECT A.NUMCTR, A.DATECTR, B.NOM, C.DESIG, A.DATED_CTR, A.HRED_CTR, A.DATEF_CTR, "
                          "A.HREF_CTR, A.CAUTION, A.ETAT, A.CLIENT, A.CAR "
                          "FROM FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR "
                          "WHERE A.NUMCTR IN (%1)")
        .arg(placeholders.join(QStringLiteral(", ")));
}

const QString NewestFirst = QStringLiteral("A.DATECTR DESC, A.NUMCTR DESC");

// A long scroll keeps at most this many pages in memory.
const int CachedPages = 256;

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

ContractListModel::ContractListModel(QObject *parent) : QAbstractTableModel(parent)
{
    listAll();
}

void ContractListModel::listAll()
{
    m_where.clear();
    m_order = NewestFirst;
    m_bindings.clear();
}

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

bool ContractListModel::sortBy(const QString &field)
{
    QString sorted;
    for (int c = 0; c < ColumnCount; ++c)
        if (!sortField(c).isEmpty() && sortField(c).compare(field, Qt::CaseInsensitive) == 0)
            sorted = sortField(c);
    if (sorted.isEmpty())
        return false;
    m_where.clear();
    m_bindings.clear();
    m_order = sorted == QLatin1String("NUMCTR") ? QStringLiteral("A.NUMCTR")
                                                 : QStringLiteral("A.%1, A.NUMCTR").arg(sorted);
    return true;
}

void ContractListModel::probe(const ContractList::Probe &probe)
{
    // "Strictly inside": after the start moment and before the end moment, each moment
    // being a date and a time of day.
    m_where = QStringLiteral(
        " WHERE A.ETAT = :ETAT AND A.NUMCTR <> :NUMCT AND A.CAR = :VEH AND ("
        "((A.DATED_CTR > :DATE_D OR (A.DATED_CTR = :DATE_D AND A.HRED_CTR > :TIME_D)) AND "
        "(A.DATED_CTR < :DATE_F OR (A.DATED_CTR = :DATE_F AND A.HRED_CTR < :TIME_F))) OR "
        "((A.DATEF_CTR > :DATE_D OR (A.DATEF_CTR = :DATE_D AND A.HREF_CTR > :TIME_D)) AND "
        "(A.DATEF_CTR < :DATE_F OR (A.DATEF_CTR = :DATE_F AND A.HREF_CTR < :TIME_F))))");
    m_order = NewestFirst;
    m_bindings.clear();
    m_bindings.insert(QStringLiteral(":ETAT"), QStringLiteral("C"));
    m_bindings.insert(QStringLiteral(":NUMCT"), probe.number);
    m_bindings.insert(QStringLiteral(":VEH"), probe.car);
    m_bindings.insert(QStringLiteral(":DATE_D"), SqlValues::fromDate(probe.dateD));
    m_bindings.insert(QStringLiteral(":TIME_D"), SqlValues::fromTime(probe.timeD));
    m_bindings.insert(QStringLiteral(":DATE_F"), SqlValues::fromDate(probe.dateF));
    m_bindings.insert(QStringLiteral(":TIME_F"), SqlValues::fromTime(probe.timeF));
}

QString ContractListModel::keyStatement() const
{
    return QStringLiteral("SELECT A.NUMCTR FROM FCTR A") + m_where + QStringLiteral(" ORDER BY ") + m_order;
}

bool ContractListModel::open(QString *error)
{
    beginResetModel();
    m_pages.clear();
    m_pageQuery = QSqlQuery(m_db);
    m_pageQuery.setForwardOnly(true);
    bool ok = m_keys.read(m_db, keyStatement(), m_bindings, error);
    if (ok && !m_pageQuery.prepare(pageStatement())) {
        *error = m_pageQuery.lastError().text();
        m_keys.clear();
        ok = false;
    }
    endResetModel();
    return ok;
}

void ContractListModel::release()
{
    beginResetModel();
    m_pages.clear();
    m_pageQuery = QSqlQuery();
    m_keys.clear();
    endResetModel();
}

bool ContractListModel::fetchPage(int page) const
{
    const int first = page * PageSize;
    const int count = qMin(PageSize, recordCount() - first);
    QVector<Row> rows(count);
    QHash<QString, int> place;
    for (int i = 0; i < PageSize; ++i) {
        const QString key = i < count ? m_keys.at(first + i) : QString();
        if (i < count)
            place.insert(key, i);
        m_pageQuery.bindValue(QStringLiteral(":K%1").arg(i), i < count ? QVariant(key) : QVariant());
    }
    if (!m_pageQuery.exec())
        return false;
    const int columns = int(fields().size());
    while (m_pageQuery.next()) {
        const int r = place.value(m_pageQuery.value(0).toString(), -1);
        if (r < 0)
            continue;
        Row values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = m_pageQuery.value(c);
        rows[r] = values;
    }
    // Nothing stays open on the connection: a commit fails while a statement is in progress.
    m_pageQuery.finish();
    if (m_pages.size() >= CachedPages)
        m_pages.clear();
    m_pages.insert(page, rows);
    return true;
}

const ContractListModel::Row *ContractListModel::row(int r) const
{
    if (r < 0 || r >= recordCount())
        return nullptr;
    const int page = r / PageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend()) {
        if (!fetchPage(page))
            return nullptr;
        it = m_pages.constFind(page);
    }
    const Row &values = it->at(r - page * PageSize);
    return values.isEmpty() ? nullptr : &values;
}

QVariant ContractListModel::value(int r, const QString &field) const
{
    const int f = int(fields().indexOf(field.toUpper()));
    const Row *values = row(r);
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
        const Row *values = row(index.row());
        if (!values)
            return {};
        const QVariant &raw = values->at(column);
        switch (column) {
        case Date:
        case StartDate:
        case EndDate: {
            const QDate d = SqlValues::toDate(raw);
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
    case Qt::ForegroundRole: {
        const Row *values = row(index.row());
        const bool reservation = values && SqlValues::toText(values->at(EtatField)) == QLatin1String("R");
        return QBrush(reservation ? QColor(0, 128, 0) : QColor(Qt::black));
    }
    default:
        return {};
    }
}

QVariant ContractListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{
        QStringLiteral("N° contrat"),  QStringLiteral("Date"),          QStringLiteral("Client"),
        QStringLiteral("Véhicule"),    QStringLiteral("Date départ"),   QStringLiteral("Heure Départ "),
        QStringLiteral("Date retour"), QStringLiteral("Heure Retour"), QStringLiteral("Caution"),
    };
    if (role == Qt::DisplayRole)
        return titles.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    return {};
}
