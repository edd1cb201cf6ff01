/*
 * Each prompt kind is a modal QMessageBox or QInputDialog, placed over the active modal widget or
 * else the active window. The shared show helper gives Yes, No and Cancel French labels and
 * returns the button pressed. The confirm variants turn that result into a bool or an Answer, and
 * the input variants write back to *value only when the dialog ends with OK.
 */
#include "widgetmessageboxprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace
{

// The innermost modal dialog is preferred, so a prompt raised from inside another dialog stacks
// above it. With neither a modal widget nor an active window, the box gets a null parent.
QWidget *parentWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

int show(QMessageBox::Icon icon, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parentWindow());
    box.setDefaultButton(defaultButton);
    // Each relabel is guarded because button() returns null for a standard button that is not in
    // the set, such as Cancel in a Yes/No box.
    if (box.button(QMessageBox::Yes))
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    if (box.button(QMessageBox::No))
        box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    if (box.button(QMessageBox::Cancel))
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
    return box.exec();
}

} // namespace

void MessageBoxPrompt::error(const QString &message)
{
    show(QMessageBox::Critical, QStringLiteral("Erreur"), message, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompt::warning(const QString &message)
{
    show(QMessageBox::Warning, QStringLiteral("Avertissement"), message, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompt::information(const QString &message)
{
    show(QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompt::message(const QString &message)
{
    show(QMessageBox::NoIcon, QStringLiteral("Kalvis"), message, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxPrompt::confirm(const QString &question)
{
    return show(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// This is the same question box as confirm, but No is the default, so pressing Enter on a delete
// question keeps the record.
bool MessageBoxPrompt::confirmDelete(const QString &question)
{
    return show(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Prompt::Answer MessageBoxPrompt::confirmWithCancel(const QString &question)
{
    const int r = show(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Any result other than Yes or No maps to Cancel.
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool MessageBoxPrompt::input(const QString &caption, const QString &label, QString *value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parentWindow(), caption, label, QLineEdit::Normal, *value, &ok);
    // When the dialog is cancelled, *value keeps the text it came in with, which was also the
    // dialog's starting text.
    if (ok)
        *value = text;
    return ok;
}

bool MessageBoxPrompt::secretInput(const QString &caption, const QString &label, QString *value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parentWindow(), caption, label, QLineEdit::Password, *value, &ok);
    if (ok)
        *value = text;
    return ok;
}
