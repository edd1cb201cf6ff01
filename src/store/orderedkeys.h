#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QVector>

// The keys of a list's rows, in the list's order, read in one go. A long list then fetches
// its rows by key, a page at a time wherever the grid shows them, and finds the row of a key
// without a query and without loading the rows before it.
class OrderedKeys
{
public:
    // selectSql returns the key as its only column, already ordered; values bound by name.
    // A NULL key keeps its place as an empty text. False with the engine's message (and no
    // keys) on failure.
    bool read(const QSqlDatabase &db, const QString &selectSql, const QVariantMap &bindings, QString *error);
    void clear();

    int size() const { return int(m_starts.size()); }
    QString at(int row) const;
    // Row of that key (exact match), or -1.
    int indexOf(const QString &key) const;

private:
    void index();

    // Every key, in UTF-8, between two separators: "\x1fK1\x1fK2\x1f". One buffer rather
    // than one string per key: a key is found by one search of it, and 400 000 keys take a
    // few megabytes.
    QByteArray m_joined;
    QVector<int> m_starts;
};
