/*
 * Shows the error box, then focuses either the given widget or the screen's descendant named by
 * the error's field. A name with no match is only logged.
 */
#include "widgetfielderror.h"

#include "core/fielderror.h"
#include "core/prompt.h"

#include <QWidget>

void ShowFieldError(const QString &message, QWidget *field)
{
    ShowError(message);
    field->setFocus();
}

void ShowFieldError(const FieldError &error, QWidget *screen)
{
    ShowError(error.message);
    if (auto *field = screen->findChild<QWidget *>(error.field))
        field->setFocus();
    else
        qWarning("no field %s on %s", qPrintable(error.field), qPrintable(screen->objectName()));
}
