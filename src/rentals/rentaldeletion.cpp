/*
 * Deletes a rental record's invoice lines and then the record itself inside one scoped
 * transaction, committing only when both deletions succeeded.
 */
#include "rentaldeletion.h"

#include "store/recordmapper.h"
#include "store/transaction.h"

bool DeleteRentalRecord(const QSqlDatabase &db, const QString &number, QString *error)
{
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    // A failure returns before the commit, so neither deletion is committed.
    if (!Records::deleteRecords(db, QStringLiteral("FFACT"), key, error)
        || !Records::deleteRecords(db, QStringLiteral("FCTR"), key, error))
        return false;
    return transaction.commit(error);
}
