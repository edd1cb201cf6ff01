#pragma once

#include "core/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Expenses (FDEP); false with the engine's message in *error on failure.
namespace Records
{

struct ExpenseData {
    QString code;
    QDate date;
    QString label;
    Money amount;
};

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *expense, bool *found,
                 QString *error);
bool SaveExpense(const QSqlDatabase &db, const ExpenseData &expense, QString *error);
bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error);

} // namespace Records
