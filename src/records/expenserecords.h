#pragma once

#include "core/money.h"
#include "store/recordmapper.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class MasterListModel;

// Expenses (FDEP); false with the engine's message in *error on failure.
namespace Records
{

struct ExpenseData {
    QString code;
    QDate date;
    QString label;
    Money amount;
    // The row as loaded: what a save compares against.
    LoadedRow loaded;
};

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *expense, bool *found,
                 QString *error);
// Written only while the row holds what expense->loaded holds (when loaded); expense->loaded
// becomes the row as written.
bool SaveExpense(const QSqlDatabase &db, ExpenseData *expense, QString *error);
// A new expense under the next free code taken inside its save (expense.code ignored); *code
// is the code stored. Empty *error after the code generator's own box.
bool SaveNewExpense(const QSqlDatabase &db, const ExpenseData &expense, QString *code, QString *error);
bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error);

// The expense list's rows: every field, in date order.
void SetExpenseListSource(MasterListModel *model);

} // namespace Records
