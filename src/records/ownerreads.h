#pragma once

#include "core/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVector>

#include <functional>
#include <utility>

// What the owner's figures read: each statement aggregates in the engine where the figure
// allows it, and is bounded by dates so an index carries it. False with the engine's message.
namespace Records
{

// A contract with an invoice (at least one line), with the sum of its lines' totals.
struct InvoicedContract {
    QString number;
    QString client;
    QString car;
    QString mp; // as stored, trimmed
    Money tvaRate;
    Money remise;
    Money linesTotal;
};

// Contracts dated (DATECTR, the date their invoice carries) first..last, both included,
// that have invoice lines.
bool visitInvoicedContracts(const QSqlDatabase &db, const QDate &first, const QDate &last,
                            const std::function<void(const InvoicedContract &)> &visit, QString *error);

// The car and the moments of a contract.
struct ContractSpan {
    QString car;
    QDate dateD, dateF;
    QTime timeD, timeF;
};

// Contracts whose days meet first..last.
bool visitContractSpans(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        const std::function<void(const ContractSpan &)> &visit, QString *error);

// Expenses of first..last summed per day, in day order.
bool readExpensesPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                        QVector<std::pair<QDate, Money>> *days, QString *error);
// Expenses of first..last summed per nature (label), largest first.
bool readExpensesPerNature(const QSqlDatabase &db, const QDate &first, const QDate &last,
                           QVector<std::pair<QString, Money>> *natures, QString *error);

// The day each client became one, counted per day over first..last: its creation date when
// the row holds one, else the date of its first rental record.
bool readNewClientsPerDay(const QSqlDatabase &db, const QDate &first, const QDate &last,
                          QVector<std::pair<QDate, int>> *days, QString *error);

} // namespace Records
