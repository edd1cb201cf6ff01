#pragma once

#include "money.h"

#include <QString>

struct StampDutyResult {
    Money duty;
    bool valid = true; // false: the formula cannot be evaluated (duty 0)
};

// The stamp duty of a cash document from a formula: whole Dinars, 0 to 2 500.00. An empty
// formula gives 0; a formula that cannot be evaluated is invalid and gives 0. Shows nothing.
StampDutyResult ComputeStampDuty(const QString &formula, Money ht, Money tva);

// What the user is told (a plain box) about an invalid formula; the price goes on with 0.
QString InvalidStampDutyMessage();

// ComputeStampDuty on CompanyParameters().Formule, telling the user of an invalid formula
// through the prompt; for callers that have no message of their own to show.
Money StampDuty(Money ht, Money tva);

// The formula worked as text: names (TTC, HT, TVA, any other worth 0) replaced by their
// values, innermost parentheses first (a failing group is dropped), then the flat rest.
// The result is a number text, or "E" when the formula cannot be evaluated.
QString EvalFormula(const QString &formula, Money ht, Money tva);

// A text without names or parentheses reduced operator by operator: every "*", then
// every "/", then every "+" (a "-" between operands is an added negative), each result
// written back with two decimals. A text without operators comes back unchanged.
// False when an operand is not a number, a division by zero, or the text cannot be
// finished (a "-" left after its first character).
bool EvalFlat(const QString &text, QString *result);
