#include "widgetfielderror.h"

#include "core/prompt.h"

#include <QWidget>

void ShowFieldError(const QString &message, QWidget *field)
{
    ShowError(message);
    field->setFocus();
}
