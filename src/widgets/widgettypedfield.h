#pragma once

#include <QLineEdit>

// A line edit for a value the clerk types in one go (a date, a time). The first printable key
// after the field gets the focus, or after a click into text not being typed, replaces the whole
// content, so what is typed is never merged with the old text. The text is read when the field
// is left or on Enter: a right value is shown in its standard form; a wrong one is refused with
// the error box and the focus stays, the typed text kept. Leaving for a button does not refuse:
// the screen's own check at save time does.
class TypedFieldEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TypedFieldEdit(QWidget *parent = nullptr);

    // When false, an empty field is refused too. True by default.
    void setAllowEmpty(bool allow) { m_allowEmpty = allow; }

    // The message the current text would be refused with; empty when it is accepted.
    QString problem() const;

protected:
    struct Reading {
        bool empty = false;
        bool ok = false;
        QString text;    // standard form when ok
        QString message; // when neither empty nor ok
    };
    virtual Reading read(const QString &text) const = 0;
    virtual QString emptyMessage() const = 0;

    // Shows a value set by the program: not something typed.
    void showValue(const QString &text);
    // After a value is set, picked, or typed and accepted.
    virtual void valueCommitted() {}

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Puts the text in its standard form; false (nothing changed) when it would be refused.
    bool reformat();
    void refuse(const QString &message);
    void checkAfterLeaving();

    bool m_allowEmpty = true;
    bool m_replaceOnType = false;
    bool m_edited = false;
    bool m_refusing = false;
};
