/*
 * Builds the four rental period fields and reads a period back from them. The constructor creates
 * each field under its fixed object name and, for Required entry, forbids empty values.
 * readRentalPeriod records the first problem among the fields it is told to check, but fills in
 * the dates and times from all four regardless.
 */
#include "widgetrentalperiod.h"

namespace
{

TimeEdit *newTimeField(QWidget *parent, const QString &objectName)
{
    auto *field = new TimeEdit(parent);
    field->setObjectName(objectName);
    field->setMaximumWidth(80);
    return field;
}

} // namespace

RentalPeriodFields::RentalPeriodFields(QWidget *parent, Entry entry)
    : dateD(new DateEdit(parent, QStringLiteral("edDateD"))),
      timeD(newTimeField(parent, QStringLiteral("edHreD"))),
      dateF(new DateEdit(parent, QStringLiteral("edDateF"))),
      timeF(newTimeField(parent, QStringLiteral("edHreF")))
{
    // With MayBeEmpty, the fields keep the empty-value setting that DateEdit and TimeEdit give
    // them.
    if (entry == Entry::Required)
        for (TypedFieldEdit *field : std::initializer_list<TypedFieldEdit *>{dateD, timeD, dateF, timeF})
            field->setAllowEmpty(false);
}

RentalPeriod readRentalPeriod(const QList<TypedFieldEdit *> &checkedFields, const DateEdit *dateD,
                              const TimeEdit *timeD, const DateEdit *dateF, const TimeEdit *timeF)
{
    RentalPeriod period;
    // Stops at the first problem, so the order of checkedFields decides which problem is reported.
    // The FieldError names the field by its object name, such as "edHreF".
    for (const TypedFieldEdit *field : checkedFields) {
        const QString problem = field->problem();
        if (!problem.isEmpty()) {
            period.fieldProblem = FieldError{problem, field->objectName()};
            break;
        }
    }
    // The dates and times are read even when a problem was found, so callers must test
    // fieldProblem before using them.
    period.dateD = dateD->date();
    period.timeD = timeD->time();
    period.dateF = dateF->date();
    period.timeF = timeF->time();
    return period;
}
