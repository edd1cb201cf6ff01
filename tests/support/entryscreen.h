#pragma once

#include "promptrecorder.h"
#include "testdirs.h"

#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The round trip of the master entry screens, as the clerk makes it: the screen opened on a
// record (an empty key: a new one), fields typed, Valider, the stored row read back.

using FieldTexts = QList<QPair<const char *, QString>>;

// The screen shown on that key; preset sets what the opening list would before the show.
template <typename Screen>
std::unique_ptr<Screen> openEntryScreen(const QString &key = QString(),
                                        const std::function<void(Screen *)> &preset = nullptr)
{
    auto screen = std::make_unique<Screen>();
    if (preset)
        preset(screen.get());
    screen->RecordKey = key;
    screen->show();
    return screen;
}

// Types the text into the line edit of that name.
void setFieldText(QWidget *screen, const char *name, const QString &text);
void setFieldTexts(QWidget *screen, const FieldTexts &fields);
void clickValider(QWidget *screen);
// The one row the statement selects; the test stops at once when there is none.
QSqlRecord storedRow(const TestDatabase &db, const QString &sql);

// A field of a screen's validation order and a text its rule refuses (a combo box is left
// with no entry chosen instead).
struct RefusedField {
    const char *name;
    QString text;
};
// Valider with `field` holding `value` and every field after it in `order` refused too: only
// the first failing rule speaks, with `message` as its error, its field focused and the
// screen still open.
void checkFirstRefusal(QWidget *screen, const PromptRecorder &prompts, const QList<RefusedField> &order,
                       const QString &field, const QString &value, const QString &message);
