#pragma once

#include "widgettypedfield.h"

#include <QDate>

class QCalendarWidget;

// The date field of every screen, shown "dd/MM/yyyy". Typing rules in core/typeddate.h; F4,
// Alt+Down or the small button opens a French calendar.
class DateEdit : public TypedFieldEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    DateEdit(QWidget *parent, const QString &objectName);

    // Invalid when the field is empty or does not hold a real date.
    QDate date() const;
    // An invalid date empties the field.
    void setDate(const QDate &date);

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A different date set, picked, or typed and accepted (not each key of it).
    void dateChanged(const QDate &date);

protected:
    Reading read(const QString &text) const override;
    QString emptyMessage() const override;
    void valueCommitted() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(const QDate &date);

    QCalendarWidget *m_calendar = nullptr;
    QDate m_lastDate;
};
