/*
 * Adapts TypedFieldEdit to times. readTypedTime decides whether the text is empty, valid or
 * refused, valid times are shown as HH:mm, and timeChanged fires only when a committed value
 * differs from the last one.
 */
#include "widgettimeedit.h"

#include "core/typedtime.h"

namespace
{

const QString TimeFormat = QStringLiteral("HH:mm");

} // namespace

TimeEdit::TimeEdit(QWidget *parent) : TypedFieldEdit(parent)
{
    setMaxLength(8);
    setPlaceholderText(QStringLiteral("hh:mm"));
}

QTime TimeEdit::time() const
{
    const TypedTime r = readTypedTime(text());
    return r.status == TypedTime::Status::Valid ? r.time : QTime();
}

void TimeEdit::setTime(const QTime &time)
{
    showValue(time.isValid() ? time.toString(TimeFormat) : QString());
}

TypedFieldEdit::Reading TimeEdit::read(const QString &text) const
{
    const TypedTime r = readTypedTime(text);
    Reading reading;
    reading.empty = r.status == TypedTime::Status::Empty;
    reading.ok = r.status == TypedTime::Status::Valid;
    reading.text = reading.ok ? r.time.toString(TimeFormat) : QString();
    reading.message = r.message;
    return reading;
}

void TimeEdit::valueCommitted()
{
    const QTime t = time();
    // m_lastTime starts invalid, so the first commit of a real time emits. Committing the same
    // time again, for example pressing Enter on an unchanged field, does not.
    if (t != m_lastTime) {
        m_lastTime = t;
        emit timeChanged(t);
    }
}

QString TimeEdit::emptyMessage() const
{
    return QStringLiteral("L'heure est obligatoire !");
}
