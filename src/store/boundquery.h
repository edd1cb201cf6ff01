#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// Prepares and runs a statement with its values bound by name (":NAME" keys); false with the
// engine's message (of the prepare when it failed).
bool execBound(QSqlQuery &q, const QString &sql, const QVariantMap &bindings, QString *error);
