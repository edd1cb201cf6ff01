/*
 * Shows an error message through the prompt, then puts the focus on the refused field.
 */
#include "widgetfielderror.h"

#include "prompt.h"

#include <QWidget>

void ShowFieldError(const QString &message, QWidget *field)
{
    ShowError(message);
    field->setFocus();
}
