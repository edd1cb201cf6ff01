/*
 * Builds the entry screens' standard controls, each given an object name so tests and scripted
 * walks can find it. The line-edit builders all go through newLineEdit, which adds the optional
 * length limit. newValidateRow builds the closing Valider/Annuler row. pressLikeAClick and
 * saveWithCtrlS let a key press a button the same way a mouse click would.
 */
#include "widgetcontrols.h"
#include "widgetdateedit.h"

#include "widgetlengthlimit.h"
#include "widgetuppercaseedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

QPushButton *newButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Without auto-default, a push button in a dialog does not take Enter from a field, so Enter
    // keeps moving between fields.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLineEdit *newLineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // Zero or a negative length leaves the field unlimited.
    if (maxLength > 0)
        limitLength(e, maxLength);
    return e;
}

DateEdit *newDatePicker(QWidget *parent, const char *name, const QDate &date)
{
    auto *picker = new DateEdit(parent, QLatin1String(name));
    picker->setAllowEmpty(false);
    picker->setDate(date);
    return picker;
}

QLineEdit *newUpperCaseEdit(QWidget *parent, const char *name, int maxLength)
{
    QLineEdit *e = newLineEdit(parent, name, maxLength);
    makeUpperCaseEdit(e);
    return e;
}

QLineEdit *newReadOnlyEdit(QWidget *parent, const char *name, int maxLength)
{
    QLineEdit *e = newLineEdit(parent, name, maxLength);
    e->setReadOnly(true);
    // NoFocus keeps the field out of the tab chain and stops clicks from focusing it; its text is
    // still shown and can be set by code.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLabel *newNameLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

QToolButton *newToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                           QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    // The icon comes from the parent's style, so this builder needs a non-null parent.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    return b;
}

QAction *newMenuEntry(QMenu *menu, const char *name, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

ValidateRow newValidateRow(QWidget *parent, bool enterValidates)
{
    ValidateRow row;
    if (enterValidates) {
        row.ok = new QPushButton(QStringLiteral("Valider"), parent);
        row.ok->setObjectName(QStringLiteral("btnOk"));
        // Only this branch sets the default button, so Enter anywhere in the screen presses
        // Valider.
        row.ok->setDefault(true);
    } else {
        row.ok = newButton(parent, "btnOk", QStringLiteral("Valider"));
    }
    row.cancel = newButton(parent, "btnCancel", QStringLiteral("Annuler"));
    // The layout has no parent; the caller must add it to the screen's layout, which then owns it.
    row.layout = new QHBoxLayout;
    row.layout->addStretch();
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    return row;
}

void pressLikeAClick(QAbstractButton *button)
{
    if (!button || !button->isEnabled() || !button->isVisible())
        return;
    // Taking the focus first makes the field being typed in lose it, so that field handles its
    // leaving before the button's click handler runs.
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
}

void saveWithCtrlS(QWidget *screen, QAbstractButton *button)
{
    auto *shortcut = new QShortcut(QKeySequence::Save, screen);
    // If the button is destroyed before Ctrl+S is pressed, the QPointer becomes null and
    // pressLikeAClick returns without doing anything.
    QPointer<QAbstractButton> target(button);
    QObject::connect(shortcut, &QShortcut::activated, screen, [target] { pressLikeAClick(target); });
}
