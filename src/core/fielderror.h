#pragma once

#include <QString>

// A refused entry rule: the message to show and the object name of the field to put the focus on.
struct FieldError {
    QString message;
    QString field;
};
