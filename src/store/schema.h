#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The table descriptor shipped inside the program: "object Table: X" blocks of
// field(...) and index(...) lines. Creation, the structure check, backup patterns and
// restore matching all read it.
namespace Schema
{

enum FieldType { Alpha = 1, Date = 2, Logical = 4, Short = 5, Long = 6, MoneyType = 7, Time = 10 };

struct Field {
    QString name;
    int type = 0;
    int subtype = 0;
    int size = 0;
    int decimals = 0;
};

struct Index {
    QString name;           // empty for the primary index
    QVector<int> keyFields; // 1-based field numbers
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
};

// A column added to a table after its creation, outside the descriptor (FCTR's drivers).
struct AddedColumn {
    QString name;
    QString declared; // SQL type, "CHAR(2)"
};

struct Table {
    QString fileName; // as written in the descriptor: "FCTR.DB", "FENTRETIEN.db"
    QString name;     // base name: "FCTR"
    QVector<Field> fields;
    QVector<Index> indexes;
    // Columns the table carries after the described ones; the structure check adds them.
    QVector<AddedColumn> addedColumns;

    int fieldIndex(const QString &fieldName) const; // -1 when absent, case ignored
};

// The descriptor as its lines.
const QStringList &descriptorLines();

// Parses descriptor lines; on a malformed line returns false with a message.
bool parse(const QStringList &lines, QVector<Table> *tables, QString *error);

// The tables of the built-in descriptor, in descriptor order.
const QVector<Table> &tables();
const Table *findTable(const QString &name); // by base name, case ignored

// SQL declared type that carries a field's descriptor type, subtype and size.
QString declaredType(const Field &field);
// Inverse of declaredType; false for a declared type the descriptor cannot produce.
bool fieldFromDeclaredType(const QString &declared, Field *field);

} // namespace Schema
