/*
 * Maintains reference lists stored as (Id_Ref, Code, Libelle) rows in FREF or in a table of the
 * same layout. Saves go through saveRecord with no loaded row, so they are not compared with an
 * earlier read. DeleteRefEntry first asks RefEntryIsUsed, which scans the RefUsers table of
 * referencing columns, and deletes only when nothing points at the entry. ReadWilayas and
 * SetRefListSource read entries for the screens, the latter by binding the list id into a
 * MasterListModel.
 */
#include "wilayarecords.h"

#include "core/sqlvalues.h"
#include "query.h"
#include "store/recordmapper.h"
#include "store/schema.h"
#include "store/sqllistmodel.h"

#include <QSqlError>

namespace Records
{

namespace
{

// Tables whose rows point at an entry of a reference list, and by which column.
struct RefUser {
    const char *refTable;
    const char *listId;
    const char *table;
    const char *column;
};
// The single rule is that FREF's WILAYA list is referenced by FCLD.Wil, so an entry of any other
// list is never found in use.
constexpr RefUser RefUsers[] = {{"FREF", "WILAYA", "FCLD", "Wil"}};

} // namespace

bool SaveRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                  const QString &label, QString *error)
{
    Record r;
    r.setText(QStringLiteral("Id_Ref"), listId);
    r.setText(QStringLiteral("Code"), code);
    r.setText(QStringLiteral("Libelle"), label);
    // The key is list id plus code, so saving an existing code replaces its label; the nullptr
    // loaded row means no stale-row check.
    return saveRecord(db, table, {QStringLiteral("Id_Ref"), QStringLiteral("Code")}, r, nullptr, error);
}

QString RefEntryInUseMessage(const QString &listId)
{
    // A WILAYA entry gets a message naming clients, and any other list gets the generic refusal.
    if (listId.compare(QLatin1String("WILAYA"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Cette wilaya est utilisée par des clients !");
    return QStringLiteral("Cet élément est utilisé : suppression impossible !");
}

bool RefEntryIsUsed(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    bool *used, QString *error)
{
    *used = false;
    for (const RefUser &user : RefUsers) {
        // Table and list id are compared without case, so "fref" and "wilaya" also match the rule.
        if (table.compare(QLatin1String(user.refTable), Qt::CaseInsensitive) != 0 ||
            listId.compare(QLatin1String(user.listId), Qt::CaseInsensitive) != 0)
            continue;
        // The table and column are resolved through the schema and its spelling is used in the
        // SQL. A table or field the schema lacks is an error, not "unused".
        const Schema::Table *t = Schema::findTable(QLatin1String(user.table));
        const int field = t ? t->fieldIndex(QLatin1String(user.column)) : -1;
        if (field < 0) {
            *error = QStringLiteral("Champ inconnu : %1.%2")
                         .arg(QLatin1String(user.table), QLatin1String(user.column));
            return false;
        }
        const QString column = t->fields.at(field).name;
        QSqlQuery q(db);
        // The table and column names are interpolated from the schema, and only the code is bound
        // as a parameter.
        if (!run(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2=:CODE").arg(t->name, column), {{"CODE", code}},
                 error))
            return false;
        // One referencing row is enough, and the scan stops there.
        if (q.next()) {
            *used = true;
            return true;
        }
    }
    return true;
}

bool DeleteRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    QString *error)
{
    bool used = false;
    if (!RefEntryIsUsed(db, table, listId, code, &used, error))
        return false;
    if (used) {
        *error = RefEntryInUseMessage(listId);
        return false;
    }
    Record key;
    key.setText(QStringLiteral("Id_Ref"), listId);
    key.setText(QStringLiteral("Code"), code);
    // The entry is deleted by its list id and code key.
    return deleteRecords(db, table, key, error);
}

bool ReadWilayas(const QSqlDatabase &db, QVector<RefEntry> *entries, QString *error)
{
    entries->clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT CODE, LIBELLE FROM FREF WHERE ID_REF=:ID_REF ORDER BY LIBELLE COLLATE FRENCH"));
    q.bindValue(QStringLiteral(":ID_REF"), QStringLiteral("WILAYA"));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        entries->append({SqlValues::toText(q.value(0)), SqlValues::toText(q.value(1))});
    return true;
}

void SetRefListSource(MasterListModel *model, const QString &table, const QString &listId)
{
    // A table name the schema does not know falls back to FREF, so it never reaches the SQL text.
    const QString source = Schema::findTable(table) ? table : QStringLiteral("FREF");
    model->setSource(QStringLiteral("SELECT * FROM %1 WHERE ID_REF=:ID_REF").arg(source),
                     QStringLiteral("CODE"), QStringLiteral("LIBELLE"), QStringLiteral("LIBELLE"));
    model->setBinding(QStringLiteral(":ID_REF"), listId);
}

} // namespace Records
