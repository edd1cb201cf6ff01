#include "widgetrentalperiod.h"

#include "widgets/widgetdateedit.h"
#include "widgets/widgettimeedit.h"

RentalPeriod readRentalPeriod(const QList<TypedFieldEdit *> &checkedFields, const DateEdit *dateD, const TimeEdit *timeD,
                              const DateEdit *dateF, const TimeEdit *timeF)
{
    RentalPeriod period;
    for (const TypedFieldEdit *field : checkedFields) {
        const QString problem = field->problem();
        if (!problem.isEmpty()) {
            period.fieldProblem = FieldError{problem, field->objectName()};
            break;
        }
    }
    period.dateD = dateD->date();
    period.timeD = timeD->time();
    period.dateF = dateF->date();
    period.timeF = timeF->time();
    return period;
}
