/*
 * Stores a contract's invoice lines in FFACT, keyed by NUMCTR and CODE. Each save requires the
 * FCTR row of that number. Single-line load, save, insert and delete go through the record mapper,
 * while the list reads and the bulk rewrite use direct queries. QTE and TARIF may be NULL, and
 * hasQuantity/hasUnitPrice carry that state from reads into the bulk rewrite, which binds a typed
 * NULL for them.
 */
#include "invoicelinerecords.h"

#include "core/sqlvalues.h"
#include "store/recordmapper.h"
#include "store/sqllistmodel.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{

const QString Ffact = QStringLiteral("FFACT");

// The parent checked by saves and by the bulk rewrite. When it is missing, the refusal carries
// deletedContractMessage().
Records::ParentRow contractOf(const QString &number)
{
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    return {QStringLiteral("FCTR"), key, deletedContractMessage()};
}

// A NULL with an integer type, not a QVariant with no type at all.
QVariant nullMoney()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

bool LoadInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, InvoiceLine *line,
                     bool *found, QString *error)
{
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    key.setText(QStringLiteral("CODE"), code);
    Record r;
    if (!Records::loadRecord(db, Ffact, key, &r, found, error, &line->loaded))
        return false;
    if (!*found)
        return true;
    line->number = r.text(QStringLiteral("NUMCTR"));
    line->code = r.text(QStringLiteral("CODE"));
    line->designation = r.text(QStringLiteral("DESIG"));
    line->quantity = r.money(QStringLiteral("QTE"));
    // The flags test the raw value because the money reading turns NULL into 0.
    line->hasQuantity = !r.value(QStringLiteral("QTE")).isNull();
    line->unitPrice = r.money(QStringLiteral("TARIF"));
    line->hasUnitPrice = !r.value(QStringLiteral("TARIF")).isNull();
    line->tva = r.money(QStringLiteral("TVA"));
    line->total = r.money(QStringLiteral("TOT"));
    return true;
}

namespace
{

// QTE and TARIF are always written from the money fields here, whatever the has-flags say. Only
// replaceInvoiceLinesUpTo writes NULL for them.
Record lineRow(const InvoiceLine &line)
{
    Record r;
    r.setText(QStringLiteral("NUMCTR"), line.number);
    r.setText(QStringLiteral("CODE"), line.code);
    r.setText(QStringLiteral("DESIG"), line.designation);
    r.setMoney(QStringLiteral("QTE"), line.quantity);
    r.setMoney(QStringLiteral("TARIF"), line.unitPrice);
    r.setMoney(QStringLiteral("TVA"), line.tva);
    r.setMoney(QStringLiteral("TOT"), line.total);
    return r;
}

} // namespace

QString deletedContractMessage()
{
    return QStringLiteral("Ce contrat a été supprimé à un autre poste.");
}

bool SaveInvoiceLine(const QSqlDatabase &db, InvoiceLine *line, QString *error)
{
    return Records::saveChildRecord(db, Ffact, {QStringLiteral("NUMCTR"), QStringLiteral("CODE")},
                                    lineRow(*line), contractOf(line->number), &line->loaded, error);
}

bool SaveNewInvoiceLine(const QSqlDatabase &db, const InvoiceLine &line, const Records::CodeSource &nextCode,
                        QString *code, QString *error)
{
    const Records::ParentRow parent = contractOf(line.number);
    // Unlike drivers and expenses, the code source comes from the caller.
    return Records::insertNewRecord(db, Ffact, QStringLiteral("CODE"), lineRow(line), nextCode, code, error,
                                    &parent);
}

bool DeleteInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, QString *error)
{
    // Both key columns are set, so only that one line of that contract is deleted.
    Record key;
    key.setText(QStringLiteral("CODE"), code);
    key.setText(QStringLiteral("NUMCTR"), number);
    return Records::deleteRecords(db, Ffact, key, error);
}

// With NUMCTR alone as key, every line of the contract matches.
bool DeleteInvoice(const QSqlDatabase &db, const QString &number, QString *error)
{
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    return Records::deleteRecords(db, Ffact, key, error);
}

namespace Records
{

// CODE order is text order. The flags are read from the raw values before toMoney.
bool readInvoiceLines(const QSqlDatabase &db, const QString &number, QVector<InvoiceLine> *lines,
                      QString *error)
{
    lines->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT FROM FFACT WHERE NUMCTR = :MYNUM "
                       "ORDER BY CODE"));
    q.bindValue(QStringLiteral(":MYNUM"), number);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        InvoiceLine line;
        line.number = SqlValues::toText(q.value(0));
        line.code = SqlValues::toText(q.value(1));
        line.designation = SqlValues::toText(q.value(2));
        line.hasQuantity = !q.value(3).isNull();
        line.quantity = SqlValues::toMoney(q.value(3));
        line.hasUnitPrice = !q.value(4).isNull();
        line.unitPrice = SqlValues::toMoney(q.value(4));
        line.tva = SqlValues::toMoney(q.value(5));
        line.total = SqlValues::toMoney(q.value(6));
        lines->append(line);
    }
    return true;
}

bool readInvoiceLineCodes(const QSqlDatabase &db, const QString &number, QStringList *codes, QString *error)
{
    codes->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODE FROM FFACT WHERE NUMCTR = :NUMCTR"));
    q.bindValue(QStringLiteral(":NUMCTR"), number);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        codes->append(SqlValues::toText(q.value(0)));
    return true;
}

// Steps run in order: open the transaction, hold the contract row, delete, then insert. Any early
// return skips the commit.
bool replaceInvoiceLinesUpTo(const QSqlDatabase &db, const QString &number, const QString &lastCode,
                             const QVector<InvoiceLine> &lines, Money tva, QString *error)
{
    ScopedTransaction transaction(db, error);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // The contract is checked inside the transaction, before any line changes.
    if (!Records::holdParentRow(db, contractOf(number), error))
        return false;
    {
        QSqlQuery del(db);
        // CODE is compared as text. For example, with lastCode "05", lines "01" to "05" are
        // deleted and "06" onward stay.
        del.prepare(QStringLiteral("DELETE FROM FFACT WHERE NUMCTR = :NUMCTR AND CODE <= :LAST"));
        del.bindValue(QStringLiteral(":NUMCTR"), number);
        del.bindValue(QStringLiteral(":LAST"), lastCode);
        if (!del.exec()) {
            *error = del.lastError().text();
            return false;
        }
        QSqlQuery ins(db);
        // The insert is prepared once, then bound and executed for each line.
        if (!ins.prepare(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) "
                                        "VALUES (:NUMCTR, :CODE, :DESIG, :QTE, :TARIF, :TVA, :TOT)"))) {
            *error = ins.lastError().text();
            return false;
        }
        // Each row takes the number and tva arguments, not line.number or line.tva. An empty
        // vector leaves only the delete.
        for (const InvoiceLine &line : lines) {
            ins.bindValue(QStringLiteral(":NUMCTR"), number);
            ins.bindValue(QStringLiteral(":CODE"), line.code);
            ins.bindValue(QStringLiteral(":DESIG"), line.designation);
            ins.bindValue(QStringLiteral(":QTE"),
                          line.hasQuantity ? SqlValues::fromMoney(line.quantity) : nullMoney());
            ins.bindValue(QStringLiteral(":TARIF"),
                          line.hasUnitPrice ? SqlValues::fromMoney(line.unitPrice) : nullMoney());
            ins.bindValue(QStringLiteral(":TVA"), SqlValues::fromMoney(tva));
            ins.bindValue(QStringLiteral(":TOT"), SqlValues::fromMoney(line.total));
            if (!ins.exec()) {
                *error = ins.lastError().text();
                return false;
            }
        }
    }
    return transaction.commit(error);
}

void SetInvoiceLinesSource(MasterListModel *model, const QString &number)
{
    model->setSource(QStringLiteral("SELECT * FROM FFACT WHERE NUMCTR = :NUMCTR"), QStringLiteral("CODE"),
                     QString(), QStringLiteral("CODE"));
    model->setBinding(QStringLiteral(":NUMCTR"), number);
}

} // namespace Records
