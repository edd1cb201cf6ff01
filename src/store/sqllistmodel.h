#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>

// One column shown by a list: the field it shows, its title and how it is drawn.
struct ListColumn {
    enum Kind { Text, Date, Time, Amount };
    QString field;
    QString title;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Kind kind = Text;
};

// The rows of a list screen: a SELECT whose order a title click may change, loaded lazily
// (256 rows at a time), with even rows shaded. Selected fields without a ListColumn are
// kept for the screen but not shown.
//
// A text column shown by the list sorts in French order (store's collation).
//
// Finding a row (by key, or by the start of the searched field) reads the list's keys and
// searched texts once into memory, in the list's order, and reuses them until the next
// open(): no query runs per keystroke, and the model loads rows only up to the one found.
class MasterListModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    explicit MasterListModel(QObject *parent = nullptr);

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setColumns(const QVector<ListColumn> &columns) { m_columns = columns; }
    const QVector<ListColumn> &columns() const { return m_columns; }
    // selectSql without ORDER BY; its values bound by name (":CLIENT").
    void setSource(const QString &selectSql, const QString &keyField, const QString &searchField,
                   const QString &orderField);
    // A statement counting the same rows more cheaply than the select wrapped in a count
    // (the keyed table alone, say); its values bound as the select's. Cleared by setSource.
    void setCountStatement(const QString &countSql) { m_countSql = countSql; }
    void setBinding(const QString &placeholder, const QVariant &value) { m_bindings[placeholder] = value; }
    void clearBindings() { m_bindings.clear(); }
    // The key field breaks ties, in the same direction.
    void setOrderField(const QString &field, bool descending = false)
    {
        m_orderField = field;
        m_descending = descending;
    }
    QString orderField() const { return m_orderField; }
    // The statement as run, for diagnostics.
    QString statement() const;

    // Runs the list's statement; false with the engine's message.
    bool open(QString *error);
    // Drops the rows and the statement.
    void release();
    bool isOpen() const { return m_open; }

    // Rows of the whole list, not only those loaded.
    int recordCount() const { return m_count; }
    // Row of the record with that key (exact match), or -1; loads rows up to it.
    int rowOfKey(const QString &key);
    // First row whose searched field starts with the text, case and accents ignored, or -1;
    // loads rows up to it.
    int rowOfPrefix(const QString &text);
    // Loads rows until the row exists (or the list ends).
    void fetchTo(int row);
    void fetchAll();

    QVariant value(int row, const QString &field) const;
    int fieldColumn(const QString &field) const;
    // The ListColumn of a model column, or nullptr for a hidden one.
    const ListColumn *column(int modelColumn) const;

    // Rows read a page at a time by key, from the keys read in the list's order when it
    // opens: a search lands on any row without loading the rows before it. The views still
    // get the rows in steps as in the plain mode, each step costing nothing. For a long list
    // whose key is unique (the clients). Set before open().
    void setPagedByKey(bool on) { m_pagedByKey = on; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool buildIndex(QString *error = nullptr);
    bool openPagedByKey(QString *error);
    void releasePages();
    // The row's values in paged mode (an empty record for a key gone since the list opened).
    const QSqlRecord &pagedRecord(int row) const;
    QVariant rawValue(const QModelIndex &index) const;
    QString orderClause() const;

    QSqlDatabase m_db;
    QVector<ListColumn> m_columns;
    QString m_select, m_countSql, m_keyField, m_searchField, m_orderField;
    bool m_descending = false;
    QVariantMap m_bindings;
    bool m_open = false;
    int m_count = 0;
    bool m_indexed = false;
    QStringList m_keys;
    QStringList m_searchTexts;
    bool m_pagedByKey = false;
    bool m_paged = false; // open in paged mode
    int m_shown = 0;      // rows given to the views so far in paged mode, grown as when loaded
    mutable QHash<int, QVector<QSqlRecord>> m_pages;
};
