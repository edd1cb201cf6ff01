#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>

class MasterListModel;

// Reference lists: FREF (list "WILAYA" and others) or a table of the same layout.
// False with the engine's message in *error on failure.
namespace Records
{

bool SaveRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                  const QString &label, QString *error);
// True when a row of another table points at the entry (a client in that wilaya).
bool RefEntryIsUsed(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    bool *used, QString *error);
// The refusal shown when an entry in use is to be deleted.
QString RefEntryInUseMessage(const QString &listId);
// Refuses (with RefEntryInUseMessage) an entry in use.
bool DeleteRefEntry(const QSqlDatabase &db, const QString &table, const QString &listId, const QString &code,
                    QString *error);

struct RefEntry {
    QString code;
    QString label;
};
// The wilayas by name, in the French collation.
bool ReadWilayas(const QSqlDatabase &db, QVector<RefEntry> *entries, QString *error);

// The entries of one reference list in label order, searched by label. A table the program does
// not describe reads FREF.
void SetRefListSource(MasterListModel *model, const QString &table, const QString &listId);

} // namespace Records
