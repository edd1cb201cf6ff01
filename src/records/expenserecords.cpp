/*
 * Maps ExpenseData to FDEP rows keyed by the single Code column, then hands them to the record
 * mapper's load, save, insert and delete helpers. New expenses get their code from NextCodeSource
 * over the CODE column.
 */
#include "expenserecords.h"

#include "codes.h"
#include "store/newcodes.h"
#include "store/recordmapper.h"
#include "store/sqllistmodel.h"

namespace Records
{

namespace
{

const QString Fdep = QStringLiteral("FDEP");

// The one-column key shared by LoadExpense and DeleteExpense.
Record codeKey(const QString &code)
{
    Record key;
    key.setText(QStringLiteral("Code"), code);
    return key;
}

// Code is left out here: SaveExpense adds the existing code, while SaveNewExpense lets
// insertNewRecord set it.
Record expenseRow(const ExpenseData &e)
{
    Record r;
    r.setText(QStringLiteral("Libelle"), e.label);
    r.setDate(QStringLiteral("DateDep"), e.date);
    r.setMoney(QStringLiteral("Montant"), e.amount);
    return r;
}

} // namespace

bool LoadExpense(const QSqlDatabase &db, const QString &code, ExpenseData *e, bool *found, QString *error)
{
    Record r;
    if (!loadRecord(db, Fdep, codeKey(code), &r, found, error, &e->loaded))
        return false;
    if (!*found)
        return true;
    e->code = r.text(QStringLiteral("Code"));
    e->date = r.date(QStringLiteral("DateDep"));
    e->label = r.text(QStringLiteral("Libelle"));
    e->amount = r.money(QStringLiteral("Montant"));
    return true;
}

bool SaveExpense(const QSqlDatabase &db, ExpenseData *expense, QString *error)
{
    Record r = expenseRow(*expense);
    r.setText(QStringLiteral("Code"), expense->code);
    // Only Code is named as the key, so the update targets the row of expense->code.
    return saveRecord(db, Fdep, {QStringLiteral("Code")}, r, &expense->loaded, error);
}

bool SaveNewExpense(const QSqlDatabase &db, const ExpenseData &e, QString *code, QString *error)
{
    return insertNewRecord(db, Fdep, QStringLiteral("Code"), expenseRow(e),
                           NextCodeSource(db, Fdep, QStringLiteral("CODE"), 6), code, error);
}

bool DeleteExpense(const QSqlDatabase &db, const QString &code, QString *error)
{
    return deleteRecords(db, Fdep, codeKey(code), error);
}

void SetExpenseListSource(MasterListModel *model)
{
    // The query takes no binding; CODE is the key column and DATEDEP the column passed last.
    model->setSource(QStringLiteral("SELECT * FROM FDEP"), QStringLiteral("CODE"), QString(),
                     QStringLiteral("DATEDEP"));
}

} // namespace Records
