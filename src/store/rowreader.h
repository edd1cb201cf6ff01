#pragma once

#include "core/money.h"

#include <QByteArrayView>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include <functional>

// One row of a statement read by rowReader: values converted as SqlValues does, without a
// QVariant per value where the engine allows it.
class RowView
{
public:
    virtual ~RowView() = default;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QString text(int column) const = 0;
    // The stored text's UTF-8 bytes, valid until the next call on this row: no string made.
    virtual QByteArrayView utf8(int column) const = 0;
    virtual QDate date(int column) const = 0;
    virtual QTime time(int column) const = 0;
    Money money(int column) const { return Money::fromRaw(integer(column)); }
};

// Runs the statement (values bound by name) and calls visit for each row, for reports that
// read tens of thousands of rows, each engine its fastest way (Storage::readRows):
// Qt's driver costs a few times the engine's own stepping. False with the engine's message.
bool readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &bindings,
              const std::function<void(const RowView &)> &visit, QString *error);
