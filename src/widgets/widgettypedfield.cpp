/*
 * Runs the commit-or-refuse cycle of a typed field, where subclasses supply read and emptyMessage.
 * Leaving the field or pressing Enter runs reformat, which rewrites accepted text to its standard
 * form and calls valueCommitted. When reformat declines, Enter refuses at once, while a focus loss
 * defers the check to a zero-delay timer. m_edited tracks typing since the last commit, and
 * m_replaceOnType makes the next printable key or paste replace the whole text. m_refusing stops
 * the error box's own focus loss from starting a second check.
 */
#include "widgettypedfield.h"

#include "core/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

TypedFieldEdit::TypedFieldEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

QString TypedFieldEdit::problem() const
{
    const Reading r = read(text());
    // An empty field passes only when empties are allowed. Otherwise it is refused with
    // emptyMessage rather than with read's message.
    if (r.ok || (r.empty && m_allowEmpty))
        return {};
    return r.empty ? emptyMessage() : r.message;
}

void TypedFieldEdit::showValue(const QString &text)
{
    setText(text);
    m_edited = false;
    valueCommitted();
}

bool TypedFieldEdit::reformat()
{
    const Reading r = read(text());
    if (r.empty && m_allowEmpty) {
        if (!text().isEmpty())
            setText(QString());
    } else if (r.ok) {
        if (text() != r.text)
            setText(r.text);
    } else {
        return false;
    }
    m_edited = false;
    valueCommitted();
    return true;
}

void TypedFieldEdit::refuse(const QString &message)
{
    // m_refusing stays raised while the error box is open, so the focus-out that the box causes is
    // ignored instead of being checked again.
    m_refusing = true;
    ShowError(message);
    m_refusing = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    m_replaceOnType = true;
}

void TypedFieldEdit::checkAfterLeaving()
{
    // The check is skipped when the field has been hidden meanwhile, has the focus back, or lost
    // it to a button; in that last case the screen's save check judges the text.
    if (!isVisible() || hasFocus() || qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
        return;
    const QString message = problem();
    if (!message.isEmpty())
        refuse(message);
}

void TypedFieldEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from a pop-up or another window leaves a text being typed alone.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_replaceOnType = true;
}

void TypedFieldEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_refusing || event->reason() == Qt::PopupFocusReason ||
        event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // The refusal waits until the focus has settled on its new widget, then takes it back.
    if (!reformat())
        QTimer::singleShot(0, this, &TypedFieldEdit::checkAfterLeaving);
}

void TypedFieldEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // A click into text already being typed keeps it editable. Only a value not typed since its
    // last commit is set up to be replaced.
    if (!m_edited)
        m_replaceOnType = true;
}

void TypedFieldEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on refused text is accepted and not passed on, so nothing further up reacts to it;
        // refuse then reports the problem and keeps the focus here.
        if (!reformat()) {
            event->accept();
            refuse(problem());
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (m_replaceOnType) {
        const QString typed = event->text();
        // A paste or a printable character first selects all, so the keystroke replaces the old
        // text. Cursor and delete keys mean the clerk is editing, so replacement is dropped. Other
        // keys, such as Shift alone, leave it pending.
        if (event->matches(QKeySequence::Paste) || (!typed.isEmpty() && typed.at(0).isPrint())) {
            selectAll();
            m_replaceOnType = false;
        } else {
            switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                m_replaceOnType = false;
                break;
            default:
                break;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
