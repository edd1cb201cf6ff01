#pragma once

#include <QDate>
#include <QString>

// A date as the lists and the entry fields show it, "dd/MM/yyyy"; empty for no date.
QString ShortDateText(const QDate &date);

// A table or field name that may be pasted into SQL text (values are always bound).
bool IsSqlName(const QString &name);
