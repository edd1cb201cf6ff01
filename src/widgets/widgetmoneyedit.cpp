#include "widgetmoneyedit.h"

#include "widgetdecimalcomma.h"

#include <QRegularExpressionValidator>

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9 ]*[.,]?[0-9]{0,2}$")), this));
    installDecimalCommaRule(this);
    setValue(Money());
}

Money MoneyEdit::value() const
{
    return Money::parseOrZero(text());
}

void MoneyEdit::setValue(Money value)
{
    setText(value.toText());
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    setValue(value());
    QLineEdit::focusOutEvent(event);
}
