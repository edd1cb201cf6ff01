#pragma once

#include <QString>
#include <QStyle>

class DateEdit;
class QAbstractButton;
class QDate;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls as the entry screens build them, named for tests and scripted walks.

// A button that Enter in a field never presses (Enter moves on in the entry screens).
QPushButton *newButton(QWidget *parent, const char *name, const QString &text,
                       const QString &hint = QString());
// maxLength counts characters as the column stores them (an emoji is one); 0: no limit.
QLineEdit *newLineEdit(QWidget *parent, const char *name, int maxLength = 0);
// What is typed shows in capitals.
QLineEdit *newUpperCaseEdit(QWidget *parent, const char *name, int maxLength = 0);
// Shown, never typed into nor tabbed through: codes filled by pickers, computed values.
QLineEdit *newReadOnlyEdit(QWidget *parent, const char *name, int maxLength = 0);
// A period's or a sheet's date: typed in one go as in the entry screens (the first key replaces
// the whole date, wherever the field was entered from), or picked from the calendar. Never
// empty: a blank or wrong date is refused when the field is left.
DateEdit *newDatePicker(QWidget *parent, const char *name, const QDate &date);
// The bold label beside a code that names it (client, car, driver).
QLabel *newNameLabel(QWidget *parent, const char *name);
// A tool-bar button of the list screens: the icon over its caption.
QToolButton *newToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                           QStyle::StandardPixmap icon);
QAction *newMenuEntry(QMenu *menu, const char *name, const QString &text);

// The row that closes an entry screen: "Valider" (btnOk) and "Annuler" (btnCancel) on the right.
// Enter presses "Valider" only where enterValidates: elsewhere Enter moves on between fields.
struct ValidateRow {
    QHBoxLayout *layout;
    QPushButton *ok;
    QPushButton *cancel;
};
ValidateRow newValidateRow(QWidget *parent, bool enterValidates = false);

// Presses the button as a click would: nothing while it is disabled or hidden, and the field
// being typed in loses the focus first.
void pressLikeAClick(QAbstractButton *button);
// Ctrl+S anywhere in the screen presses that button.
void saveWithCtrlS(QWidget *screen, QAbstractButton *button);
