/*
 * Tracks unsaved edits and handles keys for entry screens. Change signals of watched fields call
 * fieldChanged, which sets the Modified flag unless a LoadScope is alive. setModified copies the
 * flag onto the registered buttons and emits modifiedChanged only on a real change. Enter on a
 * registered field walks the focus chain to the next usable field, Ctrl+S presses the child named
 * btnOk, and Escape or the close box go through mayDropChanges. The saving flag set by runSave
 * blocks Escape, closing and a second save until the save returns.
 */
#include "widgetentryscreen.h"

#include "core/prompt.h"
#include "widgetcontrols.h"
#include "widgetfielderror.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

EntryScreen::EntryScreen(QWidget *parent) : FirstShowDialog(parent)
{
    // Every entry screen names its save button "btnOk"; the screen builds it after this.
    auto *save = new QShortcut(QKeySequence::Save, this);
    // The button is looked up at each press, so it only has to exist by then; if there is no such
    // child, pressLikeAClick is handed a null pointer.
    connect(save, &QShortcut::activated, this,
            [this] { pressLikeAClick(findChild<QAbstractButton *>(QStringLiteral("btnOk"))); });
}

EntryScreen::LoadScope::LoadScope(EntryScreen *screen, Outcome outcome) : m_screen(screen), m_outcome(outcome)
{
    ++m_screen->m_loading;
}

EntryScreen::LoadScope::~LoadScope()
{
    // Scopes nest through the counter, and only the scope that brings it back to zero decides.
    // Example: a KeepModified scope around a ClearModified load leaves the flag as it was, because
    // the inner end sees the count drop to 1, not 0.
    if (--m_screen->m_loading == 0 && m_outcome == ClearModified)
        m_screen->setModified(false);
}

void EntryScreen::setModified(bool modified)
{
    const bool changed = modified != m_modified;
    m_modified = modified;
    applyModified();
    // Buttons are updated on every call, but the signal goes out only when the value flips, so
    // keystrokes after the first emit nothing.
    if (changed)
        emit modifiedChanged(modified);
}

void EntryScreen::applyModified()
{
    for (const QPointer<QAbstractButton> &b : std::as_const(m_modifiedButtons)) {
        // A button deleted since it was registered reads null through QPointer and is skipped.
        if (b)
            b->setEnabled(m_modified);
    }
}

void EntryScreen::fieldChanged()
{
    if (m_loading == 0)
        setModified(true);
}

void EntryScreen::watchFields(const QList<QWidget *> &fields)
{
    for (QWidget *w : fields) {
        // Each widget takes the first matching kind in this order; a kind not listed is only
        // logged and never marks the screen modified.
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            connect(e, &QLineEdit::textChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            connect(c, &QComboBox::currentIndexChanged, this, &EntryScreen::fieldChanged);
            // Typing into an editable combo changes its text without changing the index, so both
            // signals are needed.
            if (c->isEditable())
                connect(c, &QComboBox::editTextChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
            connect(d, &QDateTimeEdit::dateTimeChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
            connect(s, &QSpinBox::valueChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *f = qobject_cast<QDoubleSpinBox *>(w)) {
            connect(f, &QDoubleSpinBox::valueChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Only checkable buttons emit toggled.
            connect(b, &QAbstractButton::toggled, this, &EntryScreen::fieldChanged);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            connect(p, &QPlainTextEdit::textChanged, this, &EntryScreen::fieldChanged);
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            connect(t, &QTextEdit::textChanged, this, &EntryScreen::fieldChanged);
        } else {
            qWarning("EntryScreen: no change signal known for %s", w->metaObject()->className());
        }
    }
}

void EntryScreen::enableWhenModified(const QList<QAbstractButton *> &buttons)
{
    for (QAbstractButton *b : buttons)
        m_modifiedButtons.append(b);
    applyModified();
}

void EntryScreen::enterMovesOn(const QList<QWidget *> &fields)
{
    for (QWidget *w : fields) {
        // A line edit signals Enter only when its text is acceptable: a refused date keeps the focus.
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            connect(e, &QLineEdit::returnPressed, this, &EntryScreen::moveToNextField);
        } else {
            // Only compared with the filtered object, never followed: a field gone first is harmless.
            w->installEventFilter(this);
            m_enterFields.append(w);
        }
    }
}

void EntryScreen::moveToNextField()
{
    // Enter on a button would do nothing (they never take Enter here): the next field that
    // follows in the Tab order gets the focus; after the last field, Tab's own next control.
    for (QWidget *w = focusWidget() ? focusWidget()->nextInFocusChain() : nullptr; w && w != this;
         w = w->nextInFocusChain()) {
        // The chain is circular: coming back round to the focused widget means there is no
        // candidate.
        if (w == focusWidget())
            break;
        // Skipped here: widgets outside this screen, hidden or disabled ones, ones Tab cannot
        // reach, and ones whose focus goes to a proxy.
        if (!isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
    // When no field follows, the screen falls back to the standard Tab move.
    focusNextChild();
}

bool EntryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_enterFields.contains(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so the keypad Enter counts as a plain Enter; any other
        // modifier lets the key through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            moveToNextField();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EntryScreen::escapePressed()
{
    if (mayDropChanges())
        reject();
}

bool EntryScreen::mayDropChanges()
{
    // No is the default: a stray Enter keeps the work.
    return !m_modified || prompt().confirmDelete(QStringLiteral("Abandonner les modifications ?"));
}

bool EntryScreen::runSave(const std::function<void()> &save)
{
    if (m_saving)
        return false;
    m_saving = true;
    // The guard clears the flag however save ends, including by an exception.
    const auto done = qScopeGuard([this] { m_saving = false; });
    save();
    return true;
}

void EntryScreen::showFieldError(const FieldError &error)
{
    ShowFieldError(error, this);
}

void EntryScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // During a save, Escape is swallowed and not passed on, because QDialog's own handling of
        // it would reject the dialog.
        if (!m_saving)
            escapePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EntryScreen::closeEvent(QCloseEvent *event)
{
    // Closing in the middle of a save would leave it half done; the close box drops changes
    // only when the clerk agrees.
    if (m_saving || !mayDropChanges()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
