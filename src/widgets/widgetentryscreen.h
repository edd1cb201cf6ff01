#pragma once

#include "widgetfirstshow.h"

#include <QList>
#include <QPointer>

#include <functional>

struct FieldError;
class QAbstractButton;

// Base of the entry screens: FormShow once on the first show; a Modified state set by any change
// in the watched fields (not by a load) that the registered buttons follow; Enter moving on from
// the fields named; Ctrl+S pressing "Valider" (btnOk); Escape and the close box asking before
// unsaved changes are dropped; and one save at a time.
class EntryScreen : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit EntryScreen(QWidget *parent = nullptr);

    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    bool isSaving() const { return m_saving; }

    // While one lives, changes made by code are not edits. A load ends with an unmodified screen;
    // a refresh that leaves the record as it is (a drop-down's items re-read) keeps the state.
    class LoadScope
    {
    public:
        enum Outcome { ClearModified, KeepModified };
        explicit LoadScope(EntryScreen *screen, Outcome outcome = ClearModified);
        ~LoadScope();
        LoadScope(const LoadScope &) = delete;
        LoadScope &operator=(const LoadScope &) = delete;

    private:
        EntryScreen *m_screen;
        Outcome m_outcome;
    };

signals:
    void modifiedChanged(bool modified);

protected:
    void watchFields(const QList<QWidget *> &fields);
    void enableWhenModified(const QList<QAbstractButton *> &buttons);
    void enterMovesOn(const QList<QWidget *> &fields);
    // Escape outside a save. Closes the screen unless the screen decides otherwise.
    virtual void escapePressed();
    // True when nothing is unsaved or the clerk agrees to drop the changes.
    bool mayDropChanges();
    // Runs the save unless one is already running: the code generators and the save itself let
    // window events in, so a second click on "Valider" can arrive meanwhile. False when refused.
    bool runSave(const std::function<void()> &save);
    void showFieldError(const FieldError &error);

    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fieldChanged();
    void moveToNextField();
    void applyModified();

    bool m_modified = false;
    bool m_saving = false;
    int m_loading = 0;
    QList<QPointer<QAbstractButton>> m_modifiedButtons;
    QList<QObject *> m_enterFields;
};
