/*
 * Drives an entry screen the way a test needs. Fields are filled by object name through child,
 * Valider is a click on btnOk, and storedRow returns the first row of a query, aborting the run
 * when the query fails or returns no row. checkFirstRefusal puts refused input into the named
 * field and every later field of a validation order, then clicks Valider. It then checks that
 * exactly the expected error was recorded, that this field has the focus and that the screen is
 * still shown.
 */
#include "entryscreen.h"

#include "widgetlookup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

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

namespace
{

void enterText(QWidget *widget, const QString &text)
{
    // Combo boxes are left with no entry chosen (index -1), so their text in the order is not
    // used. Any other widget type stops the run.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(-1);
    else
        qFatal("%s is neither a line edit nor a combo box", qPrintable(widget->objectName()));
}

} // namespace

void checkFirstRefusal(QWidget *screen, const PromptRecorder &prompts, const QList<RefusedField> &order,
                       const QString &field, const QString &value, const QString &message)
{
    const auto first = std::find_if(order.cbegin(), order.cend(),
                                    [&](const RefusedField &f) { return field == QLatin1String(f.name); });
    QVERIFY2(first != order.cend(), qPrintable(field + QStringLiteral(" is not in the validation order")));
    QWidget *target = child<QWidget>(screen, first->name);
    enterText(target, value);
    // Only the fields after the target are spoiled, so whatever the earlier fields hold decides
    // whether the target's rule is the first to fail.
    for (auto later = first + 1; later != order.cend(); ++later)
        enterText(child<QWidget>(screen, later->name), later->text);
    clickValider(screen);
    QCOMPARE(prompts.entries(), QStringList{QStringLiteral("error: ") + message});
    QCOMPARE(screen->focusWidget(), target);
    QVERIFY(screen->isVisible());
}
