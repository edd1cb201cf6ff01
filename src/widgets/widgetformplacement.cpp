/*
 * Reads and writes the window's position and size under its object name in the application's
 * placement file. A window whose minimum and maximum sizes are equal counts as fixed, so only its
 * position is restored.
 */
#include "widgetformplacement.h"

#include "core/appcontext.h"
#include "core/formplacement.h"

#include <QWidget>

void LoadFormPlacement(QWidget *window)
{
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    const QRect current(window->pos(), window->size());
    const QRect r =
        FormPlacement::load(appContext().formPlacementFile(), window->objectName(), current, fixedSize);
    window->move(r.topLeft());
    if (!fixedSize)
        window->resize(r.size());
}

void SaveFormPlacement(QWidget *window)
{
    FormPlacement::save(appContext().formPlacementFile(), window->objectName(),
                        QRect(window->pos(), window->size()));
}
