/*
 * Brings the server's tables in line with the schema descriptor and answers read-only questions
 * about them. It reads the catalog (pg_attribute, pg_index) of the current schema only.
 * bringToDescription drives a compare pass that fills a Differences record. From it comes either a
 * CREATE TABLE batch or ALTER/UPDATE/DROP INDEX/CREATE INDEX statements, all run by
 * runInTransaction so a failure leaves nothing half applied. A table is taken as absent when the
 * catalog returns no columns for it, and types are compared in the spelling format_type gives
 * back.
 */
#include "serverschema.h"

#include "serverconnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ServerSchema
{

namespace
{

// Only ever names of the descriptor: plain letters, digits and underscores.
QString ident(const QString &name)
{
    // Unquoted names fold to lower case on the server, so the catalog and every generated
    // statement use lower case; "user" is a reserved word and is the one name quoted. For example,
    // "CAR" gives car and "USER" gives "user".
    const QString lower = name.toLower();
    return lower == QLatin1String("user") ? QStringLiteral("\"user\"") : lower;
}

// A server column: its lower-case name and its type as format_type spells it, e.g. "character
// varying".
struct Column {
    QString name;
    QString type;
};

// columns holds the key list cut out by keysOf, so it can be compared as text with
// IndexDefinition::columns.
struct ExistingIndex {
    QString name;
    bool primary = false;
    bool unique = false;
    QString columns;
};

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Reads only ordinary tables (relkind 'r'), skipping system and dropped columns, in position
// order. A missing table yields an empty list, not an error; callers read that as "absent".
bool readColumns(const QSqlDatabase &db, const QString &table, QVector<Column> *columns, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                       "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relname = :T AND c.relkind = 'r' "
                       "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    q.bindValue(QStringLiteral(":T"), table.toLower());
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        columns->append({q.value(0).toString(), q.value(1).toString()});
    return true;
}

// "CREATE INDEX x ON public.t USING btree (a, b DESC)" gives "a, b DESC".
QString keysOf(const QString &definition)
{
    // The greedy capture runs to the last closing parenthesis, so expression keys keep their own
    // inner parentheses and the text can still match a declared list such as "((datef_ctr -
    // dated_ctr))".
    static const QRegularExpression keys(QStringLiteral("USING \\w+ \\((.*)\\)"));
    const auto m = keys.match(definition);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The primary key's own index is listed too; compare uses its primary flag to learn the current
// key.
bool readIndexes(const QSqlDatabase &db, const QString &table, QVector<ExistingIndex> *indexes,
                 QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT i.relname, x.indisprimary, x.indisunique, pg_get_indexdef(x.indexrelid) "
                       "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                       "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "WHERE n.nspname = current_schema() AND t.relname = :T"));
    q.bindValue(QStringLiteral(":T"), table.toLower());
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        indexes->append(
            {q.value(0).toString(), q.value(1).toBool(), q.value(2).toBool(), keysOf(q.value(3).toString())});
    return true;
}

// keyFields are 1-based field positions. Keys are joined with ", ", as pg_get_indexdef separates
// them, so the result compares directly with the server's primary index columns. A table with no
// primary index gives an empty string.
QString primaryKeyColumns(const Schema::Table &table)
{
    QStringList keys;
    for (const Schema::Index &idx : table.indexes)
        if (idx.primary)
            for (int k : idx.keyFields)
                keys << ident(table.fields.at(k - 1).name);
    return keys.join(QStringLiteral(", "));
}

// The server's spelling of a column type, as format_type gives it back.
QString formattedType(const QString &declared)
{
    // format_type drops the length and the COLLATE clause, so VARCHAR COLLATE "C" must compare as
    // plain "character varying". The other types only change case: DATE becomes date and SMALLINT
    // becomes smallint.
    if (declared.startsWith(QLatin1String("VARCHAR")))
        return QStringLiteral("character varying");
    if (declared == QLatin1String("TIME"))
        return QStringLiteral("time without time zone");
    return declared.toLower();
}

// fatal keeps only the first mismatch found; later ones are not recorded.
struct Differences {
    bool missingTable = false;
    QStringList addColumns;  // definitions
    QStringList fillColumns; // added columns that existing rows get as empty texts
    QVector<IndexDefinition> createIndexes;
    QStringList dropIndexes;
    QString fatal; // what cannot be brought to the description
};

// A table with no columns is marked missing and checked no further. Otherwise each described
// column is matched by lower-case name, and columns the server has beyond the description are
// ignored. Primary keys must match exactly. Indexes are matched by name; one whose keys or
// uniqueness differ is listed for dropping and recreating. Server indexes the description does not
// name are left alone.
bool compare(const QSqlDatabase &db, const Schema::Table &table, Differences *d, QString *error)
{
    QVector<Column> columns;
    if (!readColumns(db, table.name, &columns, error))
        return false;
    if (columns.isEmpty()) {
        d->missingTable = true;
        return true;
    }
    auto check = [&](const QString &name, const QString &declared, bool added) {
        const QString want = formattedType(declared);
        for (const Column &c : std::as_const(columns)) {
            if (c.name != name.toLower())
                continue;
            if (c.type != want && d->fatal.isEmpty())
                d->fatal = QStringLiteral("colonne %1 de type %2 au lieu de %3").arg(name, c.type, want);
            return;
        }
        d->addColumns << ident(name) + QLatin1Char(' ') + declared;
        // Only columns from addedColumns are filled, so rows that existed before the column get an
        // empty text rather than NULL.
        if (added)
            d->fillColumns << ident(name);
    };
    for (const Schema::Field &f : table.fields)
        check(f.name, columnType(f), false);
    for (const Schema::AddedColumn &a : table.addedColumns)
        check(a.name, addedColumnType(a), true);

    QVector<ExistingIndex> existing;
    if (!readIndexes(db, table.name, &existing, error))
        return false;
    const QString wantPk = primaryKeyColumns(table);
    QString havePk;
    for (const ExistingIndex &e : std::as_const(existing))
        if (e.primary)
            havePk = e.columns;
    // With no primary key described and none on the server, both strings are empty and the check
    // passes.
    if (havePk != wantPk && d->fatal.isEmpty())
        d->fatal = QStringLiteral("clé primaire (%1) au lieu de (%2)").arg(havePk, wantPk);
    for (const IndexDefinition &want : indexes(table)) {
        const ExistingIndex *found = nullptr;
        for (const ExistingIndex &e : std::as_const(existing))
            if (e.name == want.name)
                found = &e;
        if (found && found->columns == want.columns && found->unique == want.unique)
            continue;
        if (found)
            d->dropIndexes << want.name;
        d->createIndexes << want;
    }
    return true;
}

// idx.name is already lower case and prefixed by the table, so it is used as is; only the table
// name goes through ident.
QString createIndexStatement(const Schema::Table &table, const IndexDefinition &idx)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(), idx.name, ident(table.name), idx.columns);
}

// The handle is copied because transaction(), commit() and rollback() are not const. Each
// statement runs in its own query, and the first failure rolls back everything before it. *busy is
// set only when a statement fails, from whether it hit a lock timeout; failures of transaction()
// or commit() leave it untouched.
bool runInTransaction(const QSqlDatabase &db, const QStringList &statements, QString *error,
                      bool *busy = nullptr)
{
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        *error = conn.lastError().text();
        return false;
    }
    for (const QString &sql : statements) {
        QSqlQuery q(conn);
        if (!exec(q, sql, error)) {
            if (busy)
                *busy = ServerConnection::isLockTimeout(q.lastError());
            conn.rollback();
            return false;
        }
    }
    if (!conn.commit()) {
        *error = conn.lastError().text();
        conn.rollback();
        return false;
    }
    return true;
}

} // namespace

// Any field type not listed falls through to BYTEA.
QString columnType(const Schema::Field &field)
{
    switch (field.type) {
    case Schema::Alpha:
        // Binary order, as the table files compare texts; French order is asked by name. No
        // length: the files hold whatever they were given, and a transfer must take it all.
        return QStringLiteral("VARCHAR COLLATE \"C\"");
    case Schema::Date:
        return QStringLiteral("DATE");
    case Schema::Logical:
    case Schema::Short:
        return QStringLiteral("SMALLINT");
    case Schema::Long:
        return QStringLiteral("INTEGER");
    case Schema::MoneyType:
        return QStringLiteral("BIGINT");
    case Schema::Time:
        return QStringLiteral("TIME");
    }
    return QStringLiteral("BYTEA");
}

// The declared text is trimmed and upper-cased. CHAR(n) and VARCHAR(n) become unbounded
// binary-ordered VARCHAR like descriptor texts; any other declaration is sent to the server as
// written, in upper case.
QString addedColumnType(const Schema::AddedColumn &column)
{
    const QString declared = column.declared.trimmed().toUpper();
    // CHAR pads with blanks on the server.
    if (declared.startsWith(QLatin1String("CHAR(")) || declared.startsWith(QLatin1String("VARCHAR(")))
        return QStringLiteral("VARCHAR COLLATE \"C\"");
    return declared;
}

// Primary indexes are skipped because CREATE TABLE declares the key inline. Each name is the table
// and index joined by an underscore in lower case: table FCTR with index IDATE gives fctr_idate.
// DESC, when set, applies to every key of the index.
QVector<IndexDefinition> indexes(const Schema::Table &table)
{
    QVector<IndexDefinition> result;
    for (const Schema::Index &idx : table.indexes) {
        if (idx.primary)
            continue;
        QStringList keys;
        for (int k : idx.keyFields)
            keys << ident(table.fields.at(k - 1).name) +
                        (idx.descending ? QStringLiteral(" DESC") : QString());
        result.append({(table.name + QLatin1Char('_') + idx.name).toLower(), keys.join(QStringLiteral(", ")),
                       idx.unique});
    }
    // Two counters adding a line to one contract must not both take a code.
    if (table.name.compare(QLatin1String("FFACT"), Qt::CaseInsensitive) == 0)
        result.append({QStringLiteral("ffact_numctr_code_key"), QStringLiteral("numctr, code"), true});
    // The longest and shortest rental, read before every availability check and planning
    // month, in two index probes.
    if (table.name.compare(QLatin1String("FCTR"), Qt::CaseInsensitive) == 0) {
        // An expression index needs its own parentheses around the expression, hence the doubled
        // pair.
        result.append({QStringLiteral("fctr_ilongueur"), QStringLiteral("((datef_ctr - dated_ctr))"), false});
        // The owner's takings: every invoice's inputs in number order, merged with the lines'
        // (number, total) index without a visit of the table's rows.
        result.append({QStringLiteral("fctr_iinvoice"),
                       QStringLiteral("numctr, datectr, etat, client, car, mp, tva, remise"), false});
    }
    return result;
}

// The first statement creates the table with its primary key inline; one CREATE INDEX per entry of
// indexes() follows. bringToDescription runs them together, so a table never exists without its
// indexes.
QStringList createTableStatements(const Schema::Table &table)
{
    QStringList definitions;
    for (const Schema::Field &f : table.fields)
        definitions << ident(f.name) + QLatin1Char(' ') + columnType(f);
    for (const Schema::AddedColumn &a : table.addedColumns)
        definitions << ident(a.name) + QLatin1Char(' ') + addedColumnType(a);
    const QString pk = primaryKeyColumns(table);
    if (!pk.isEmpty())
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(pk);
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(ident(table.name), definitions.join(QStringLiteral(", ")))};
    for (const IndexDefinition &idx : indexes(table))
        statements << createIndexStatement(table, idx);
    return statements;
}

// The lookup is limited to the current schema, where CREATE COLLATION puts the new collation.
// finish() releases the lookup's result before the query object is reused. IF NOT EXISTS lets two
// counters starting at once both succeed. The creation needs ICU support on the server; without it
// the French message is returned.
bool ensureCollation(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = 'french' "
                              "AND collnamespace = current_schema()::regnamespace")) &&
        q.next())
        return true;
    q.finish();
    // Accents and case are told apart only after the letters, as the table files order names.
    if (q.exec(QStringLiteral("CREATE COLLATION IF NOT EXISTS french (provider = icu, locale = 'fr')")))
        return true;
    *error =
        QStringLiteral("Ordre alphabétique français indisponible sur le serveur : ") + q.lastError().text();
    return false;
}

// *outcome is set to Unchanged first, so every early return reports it unless a later step
// overrides it. A missing table is created whole. A fatal mismatch returns false with nothing run.
// Otherwise the statements go in this order: add columns, fill them, drop changed indexes, create
// indexes. Dropping must come before creating because index names are database-wide and the new
// index reuses the old name.
bool bringToDescription(const QSqlDatabase &db, const Schema::Table &table, Outcome *outcome, QString *error)
{
    Differences d;
    *outcome = Outcome::Unchanged;
    if (!compare(db, table, &d, error))
        return false;
    if (d.missingTable) {
        if (!runInTransaction(db, createTableStatements(table), error))
            return false;
        *outcome = Outcome::Created;
        return true;
    }
    if (!d.fatal.isEmpty()) {
        *error = d.fatal;
        return false;
    }
    QStringList statements;
    for (const QString &definition : std::as_const(d.addColumns))
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(ident(table.name), definition);
    for (const QString &column : std::as_const(d.fillColumns))
        statements << QStringLiteral("UPDATE %1 SET %2 = ''").arg(ident(table.name), column);
    for (const QString &name : std::as_const(d.dropIndexes))
        statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(name);
    for (const IndexDefinition &idx : std::as_const(d.createIndexes))
        statements << createIndexStatement(table, idx);
    // Nothing differs: true with Unchanged.
    if (statements.isEmpty())
        return true;
    bool busy = false;
    if (!runInTransaction(db, statements, error, &busy)) {
        if (busy)
            *outcome = Outcome::Busy;
        return false;
    }
    *outcome = Outcome::Changed;
    return true;
}

// error may be null. fillColumns and dropIndexes are not checked separately: each added column is
// in addColumns, and each index to drop is also in createIndexes.
bool tableMatches(const QSqlDatabase &db, const Schema::Table &table, QString *error)
{
    Differences d;
    QString message;
    if (!compare(db, table, &d, &message)) {
        if (error)
            *error = message;
        return false;
    }
    if (d.missingTable) {
        if (error)
            *error = QStringLiteral("table absente");
        return false;
    }
    if (!d.fatal.isEmpty() && error)
        *error = d.fatal;
    return d.fatal.isEmpty() && d.addColumns.isEmpty() && d.createIndexes.isEmpty();
}

// Every described table is read even after one is found missing; *all ends false if any of them
// returns no columns. A catalog read failure returns false with *all possibly left true.
bool hasEveryTable(const QSqlDatabase &db, bool *all, QString *error)
{
    *all = true;
    for (const Schema::Table &table : Schema::tables()) {
        QVector<Column> columns;
        if (!readColumns(db, table.name, &columns, error))
            return false;
        if (columns.isEmpty())
            *all = false;
    }
    return true;
}

// Absent tables are skipped. The scan stops at the first table that returns a row.
bool holdsData(const QSqlDatabase &db, bool *hasData, QString *error)
{
    *hasData = false;
    for (const Schema::Table &table : Schema::tables()) {
        QVector<Column> columns;
        if (!readColumns(db, table.name, &columns, error))
            return false;
        if (columns.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!exec(q, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(ident(table.name)), error))
            return false;
        if (q.next()) {
            *hasData = true;
            return true;
        }
    }
    return true;
}

// The table name is put before the server's message so a failure in a loop over tables says which
// one failed.
bool reindexTable(const QSqlDatabase &db, const Schema::Table &table, QString *error)
{
    QSqlQuery q(db);
    if (exec(q, QStringLiteral("REINDEX TABLE %1").arg(ident(table.name)), error))
        return true;
    *error = table.name + QStringLiteral(" : ") + *error;
    return false;
}

} // namespace ServerSchema
