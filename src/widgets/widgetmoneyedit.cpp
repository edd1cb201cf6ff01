#include "widgetmoneyedit.h"

#include "widgetdecimalcomma.h"

#include "core/numbertext.h"

#include <QRegularExpressionValidator>

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 ]*[.,]?[0-9]{0,2}$")), this));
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
    // Only a number the amount format shows exactly is shown again in it; any other text stays
    // as typed, for the save to judge, rather than this field turning it into another number.
    Money amount;
    if (text().trimmed().isEmpty())
        setValue(Money());
    else if (NumberText::readAmount(text(), &amount) && amount.raw() % 100 == 0)
        setValue(amount);
    QLineEdit::focusOutEvent(event);
}
