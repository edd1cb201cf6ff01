#pragma once

#include <QObject>

// The child of that object name; the test stops at once when the screen lacks it.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
