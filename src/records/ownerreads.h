#pragma once

#include "core/money.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <utility>

// What the owner's figures read: each statement aggregates in the engine where the figure
// allows it, and is bounded by dates so an index carries it. False with the engine's message.
namespace Records
{

// Codes (trimmed) numbered 0, 1, ... in order of first sight, so that hundreds of thousands
// of rows are summed per client or car without a string made for each.
class CodeIndex
{
public:
    int indexOf(QByteArrayView utf8);
    int indexOf(const QString &code);
    QString code(int index) const { return m_codes.at(index); }
    int size() const { return int(m_codes.size()); }

private:
    int add(qint64 shortKey, const QString &code);

    std::array<int, 128> m_single{}; // one ASCII character: its index plus one, 0 when unseen
    QHash<quint64, int> m_short;     // up to seven ASCII bytes and their count in one number
    QHash<QString, int> m_long;
    QStringList m_codes;
};

// The codes the visits below number their rows with.
struct ContractCodes {
    CodeIndex clients;
    CodeIndex cars;
    CodeIndex modes; // payment modes as stored
};

// A contract with an invoice (at least one line), with the sum of its lines' totals.
struct InvoicedContract {
    QDate date; // DATECTR
    int client = -1;
    int car = -1;
    int mode = -1;
    Money tvaRate;
    Money remise;
    Money linesTotal;
};

// Contracts dated (DATECTR, the date their invoice carries) first..last, both included,
// that have invoice lines.
bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last,
                            ContractCodes *codes, const std::function<void(const InvoicedContract &)> &visit,
                            QString *error);

// Seconds of the contracts' days inside the period and inside each window. Moments count the
// seconds from the start of Julian day 0, every day 86 400 of them, a missing time as 0h00.
struct ContractSeconds {
    QVector<qint64> perCar;    // by the index of the car's code; inside the period
    QVector<qint64> perWindow; // inside each window
};

// Contracts whose days meet first..last: the seconds each spends inside [from, to) summed per
// car, and inside each window [window.first, window.second). Windows lie inside [from, to).
// Summed by the engine on the agency server, so a long history is not sent row by row.
bool readContractSeconds(const QSqlDatabase &db, const QDate &first, const QDate &last, qint64 from,
                         qint64 to, const QVector<std::pair<qint64, qint64>> &windows, ContractCodes *codes,
                         ContractSeconds *out, QString *error);

// Expenses of first..last summed per day, in day order.
bool readExpensesPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        QVector<std::pair<QDate, Money>> *days, QString *error);
// Expenses of first..last summed per nature (label, blanks around it ignored), largest first.
bool readExpensesPerNature(const QSqlDatabase &db, const QDate &first, const QDate &last,
                           QVector<std::pair<QString, Money>> *natures, QString *error);

// The day each client became one, counted per day over first..last: its creation date when
// the row holds one, else the date of its first rental record.
bool readNewClientsPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                          QVector<std::pair<QDate, int>> *days, QString *error);

} // namespace Records
