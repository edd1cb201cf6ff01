#pragma once

class QString;
class QWidget;

// An entry screen's refused rule: the error box, then the focus on the field concerned.
void ShowFieldError(const QString &message, QWidget *field);
