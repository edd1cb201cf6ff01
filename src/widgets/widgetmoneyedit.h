#pragma once

#include "core/money.h"

#include <QLineEdit>

// Numeric edit for amounts: right-aligned, two decimals, thousands grouped by a blank once
// the field is left (an empty field shows 0.00; a text that is not one number is left as it
// is). value() reads the text through Money::parse.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    Money value() const;
    void setValue(Money value);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
