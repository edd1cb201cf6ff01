#pragma once

#include "widgettypedfield.h"

#include <QTime>

// The time field of every screen, shown "HH:mm". Typing rules in core/typedtime.h.
class TimeEdit : public TypedFieldEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

    // Invalid when the field is empty or does not hold a real time.
    QTime time() const;
    // An invalid time empties the field.
    void setTime(const QTime &time);

signals:
    // A different time set, or typed and accepted (not each key of it).
    void timeChanged(const QTime &time);

protected:
    Reading read(const QString &text) const override;
    QString emptyMessage() const override;
    void valueCommitted() override;

private:
    QTime m_lastTime;
};
