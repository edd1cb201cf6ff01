#include "entryscreen.h"

#include "widgetlookup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

void setFieldText(QWidget *screen, const char *name, const QString &text)
{
    child<QLineEdit>(screen, name)->setText(text);
}

void setFieldTexts(QWidget *screen, const FieldTexts &fields)
{
    for (const auto &field : fields)
        setFieldText(screen, field.first, field.second);
}

void clickValider(QWidget *screen)
{
    child<QPushButton>(screen, "btnOk")->click();
}

QSqlRecord storedRow(const TestDatabase &db, const QString &sql)
{
    QSqlQuery q(db.db());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    if (!q.next())
        qFatal("no row for %s", qPrintable(sql));
    return q.record();
}
