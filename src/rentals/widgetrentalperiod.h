#pragma once

#include "availability.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgettimeedit.h"

#include <QList>

// The four period fields of the rental screens (start date and time, return date and time),
// made alike on each under the names the screens are known by: edDateD, edHreD, edDateF,
// edHreF. Each screen lays them out with its own captions.
struct RentalPeriodFields {
    // Required: an empty field is refused when left, as on the entry screens; the free-cars
    // screen lets a field be emptied and says in place what the period lacks.
    enum class Entry { MayBeEmpty, Required };

    RentalPeriodFields(QWidget *parent, Entry entry);

    // The receiver's slot runs when any of the four changes.
    template <class Receiver> void connectChanged(Receiver *receiver, void (Receiver::*slot)()) const
    {
        for (DateEdit *date : {dateD, dateF})
            QObject::connect(date, &DateEdit::dateChanged, receiver, slot);
        for (TimeEdit *time : {timeD, timeF})
            QObject::connect(time, &TimeEdit::timeChanged, receiver, slot);
    }

    DateEdit *dateD;
    TimeEdit *timeD;
    DateEdit *dateF;
    TimeEdit *timeF;
};

// The period on an entry screen's four fields; the first of the checked fields whose text
// cannot be read is the period's field problem.
RentalPeriod readRentalPeriod(const QList<TypedFieldEdit *> &checkedFields, const DateEdit *dateD,
                              const TimeEdit *timeD, const DateEdit *dateF, const TimeEdit *timeF);
