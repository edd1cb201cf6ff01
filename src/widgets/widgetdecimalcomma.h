#pragma once

class QLineEdit;

// Amount fields: a comma typed (the numeric keypad's decimal key included) is the decimal mark
// and goes in as a point, so "4 500,00" is never read as 450 000.00. Text set by the program is
// left as it is.
void installDecimalCommaRule(QLineEdit *edit);
