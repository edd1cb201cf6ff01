#pragma once

#include "availability.h"

#include <QList>

class DateEdit;
class TimeEdit;
class TypedFieldEdit;

// The period on an entry screen's four fields; the first of the checked fields whose text
// cannot be read is the period's field problem.
RentalPeriod readRentalPeriod(const QList<TypedFieldEdit *> &checkedFields, const DateEdit *dateD, const TimeEdit *timeD,
                              const DateEdit *dateF, const TimeEdit *timeF);
