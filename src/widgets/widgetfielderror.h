#pragma once

struct FieldError;
class QString;
class QWidget;

// An entry screen's refused rule: the error box, then the focus on the field concerned.
void ShowFieldError(const QString &message, QWidget *field);
// The same for a rule checked by logic: the field is the child of the screen with the error's object name.
void ShowFieldError(const FieldError &error, QWidget *screen);
