/*
 * Builds the list screens. ListScreen supplies the shared parts: a status bar, a right-click menu,
 * and key routing in which Insert or New adds from anywhere in the screen while plain Enter and
 * Delete on the grid open and remove. Every close releases the list. TfrmMasterList lays out a
 * tool bar, an optional search box, an optional hidden OK button for picking, the grid and an
 * optional status bar, and sends buttons, menu entries and keys to the same handlers. FormShow
 * opens the grid on the first show, and done stores the picked code and name before the list is
 * released.
 */
#include "widgetlistscreen.h"

#include "widgetcontrols.h"
#include "widgetlistgrid.h"
#include "widgetuppercaseedit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

ListScreen::ListScreen(QWidget *parent) : FirstShowDialog(parent) {}

QStatusBar *ListScreen::newStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stBar"));
    bar->setSizeGripEnabled(false);
    return bar;
}

void ListScreen::popUpOnRightClick(QAbstractItemView *grid, QMenu *menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view reports the position in its viewport's coordinates, so the mapping is done from the
    // viewport; the connection's context is the menu, so the connection ends with the menu.
    connect(grid, &QWidget::customContextMenuRequested, menu,
            [grid, menu](const QPoint &pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
}

void ListScreen::listKeys(QAbstractItemView *grid, const std::function<void()> &add,
                          const std::function<void()> &open, const std::function<void()> &remove)
{
    if (add) {
        // Insert and the platform's New sequence become screen-wide shortcuts, created only when
        // an add action is given.
        for (const QKeySequence &keys : {QKeySequence(Qt::Key_Insert), QKeySequence(QKeySequence::New)}) {
            auto *shortcut = new QShortcut(keys, this);
            connect(shortcut, &QShortcut::activated, this, add);
        }
    }
    // Only one grid is handled at a time: a later call moves Enter and Delete to the new grid.
    m_keysGrid = grid;
    m_openKey = open;
    m_removeKey = remove;
    grid->installEventFilter(this);
}

bool ListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keysGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter counts as plain Enter; with a modifier, or when no action is given, the key
        // goes on to the grid.
        if (mods == Qt::NoModifier && enter && m_openKey) {
            m_openKey();
            return true;
        }
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Delete && m_removeKey) {
            m_removeKey();
            return true;
        }
    }
    return FirstShowDialog::eventFilter(watched, event);
}

void ListScreen::done(int result)
{
    // Every result, accept or reject, releases the list before the dialog closes.
    releaseList();
    FirstShowDialog::done(result);
}

TfrmMasterList::TfrmMasterList(const Options &options, QWidget *parent)
    : ListScreen(parent), m_options(options)
{
    m_btnAdd =
        newToolButton(this, "btnAdd", QStringLiteral("Ajouter"), QString(), QStyle::SP_FileDialogNewFolder);
    m_btnDelete = newToolButton(this, "btnDelete", QStringLiteral("Supprimer"),
                                QStringLiteral("Supprimer l'enregistrement courant"), QStyle::SP_TrashIcon);
    m_btnModif = newToolButton(this, "btnModif", QStringLiteral("Modifier"), QString(),
                               QStyle::SP_FileDialogDetailedView);
    m_btnClose =
        newToolButton(this, "btnClose", QStringLiteral("Fermer"), QString(), QStyle::SP_DialogCloseButton);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_btnAdd);
    bar->addWidget(m_btnDelete);
    bar->addWidget(m_btnModif);
    bar->addStretch();
    if (options.search) {
        auto *label = new QLabel(QStringLiteral("Chercher"), this);
        m_rNom = new QLineEdit(this);
        m_rNom->setObjectName(QStringLiteral("rNom"));
        makeUpperCaseEdit(m_rNom);
        label->setBuddy(m_rNom);
        bar->addWidget(label);
        bar->addWidget(m_rNom);
        connect(m_rNom, &QLineEdit::textChanged, this, &TfrmMasterList::rNomChange);
    }
    if (options.pick) {
        m_btnOk = newToolButton(this, "btnOk", QStringLiteral("OK"), QString(), QStyle::SP_DialogOkButton);
        // Stays hidden until FormShow, which shows it only in PickMode.
        m_btnOk->setVisible(false);
        bar->addWidget(m_btnOk);
        connect(m_btnOk, &QToolButton::clicked, this, &TfrmMasterList::btnOkClick);
    }
    bar->addWidget(m_btnClose);

    m_grid = new MasterGrid(this);
    m_grid->setObjectName(QLatin1String(options.gridName));

    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(bar);
    m_layout->addWidget(m_grid, 1);
    // The clerk types a name first, then moves into the grid and back with Tab.
    if (m_rNom) {
        setTabOrder(m_grid, m_rNom);
        m_rNom->installEventFilter(this);
    }
    if (!options.countSuffix.isEmpty()) {
        m_stBar = newStatusBar();
        m_layout->addWidget(m_stBar);
    }

    m_popup = new QMenu(this);
    m_mnNew = newMenuEntry(m_popup, "mnNew", QStringLiteral("Nouveau "));
    m_mnDelete = newMenuEntry(m_popup, "mnDelete", QStringLiteral("Supprimer l'enregistrement"));
    m_mnModif = newMenuEntry(m_popup, "mnModif", QStringLiteral("Modifier les informations"));
    m_popup->addSeparator();
    m_mnClose = newMenuEntry(m_popup, "mnClose", QStringLiteral("Fermer"));

    connect(m_btnAdd, &QToolButton::clicked, this, &TfrmMasterList::btnAddClick);
    connect(m_btnDelete, &QToolButton::clicked, this, &TfrmMasterList::btnDeleteClick);
    connect(m_btnModif, &QToolButton::clicked, this, &TfrmMasterList::btnModifClick);
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmMasterList::btnCloseClick);
    connect(m_mnNew, &QAction::triggered, this, &TfrmMasterList::btnAddClick);
    connect(m_mnDelete, &QAction::triggered, this, &TfrmMasterList::btnDeleteClick);
    connect(m_mnModif, &QAction::triggered, this, &TfrmMasterList::btnModifClick);
    connect(m_mnClose, &QAction::triggered, this, &TfrmMasterList::btnCloseClick);
    connect(m_grid, &MasterGrid::rowDoubleClicked, this, &TfrmMasterList::grdDblClick);
    popUpOnRightClick(m_grid, m_popup);
    // Enter on the grid acts as a double click, and Delete acts as the delete button.
    listKeys(
        m_grid, [this] { btnAddClick(); }, [this] { grdDblClick(); }, [this] { btnDeleteClick(); });
}

bool TfrmMasterList::eventFilter(QObject *watched, QEvent *event)
{
    // This filter sees both the search box and the grid, because listKeys installed the screen as
    // the grid's filter. Keys it does not take fall through to ListScreen's Enter and Delete
    // handling; without a search box, every key falls through.
    if (m_rNom && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (watched == m_rNom && mods == Qt::NoModifier) {
            if (key->key() == Qt::Key_Down) {
                m_grid->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter in the search box acts on the located row the way a double click would.
                grdDblClick();
                return true;
            }
        }
        // A letter typed in the grid starts a search instead of the grid's own jump.
        if (watched == m_grid && (mods & ~Qt::ShiftModifier) == Qt::NoModifier && !key->text().isEmpty() &&
            key->text().at(0).isPrint() && !key->text().at(0).isSpace()) {
            // The key is replayed as a copy into the search box with its cursor at the end, so the
            // character extends the search text and the grid never receives it; Shift is allowed
            // so capitals can be typed.
            m_rNom->setFocus(Qt::OtherFocusReason);
            m_rNom->end(false);
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_rNom, &typed);
            return true;
        }
    }
    return ListScreen::eventFilter(watched, event);
}

void TfrmMasterList::addHeading(QWidget *widget)
{
    // Index 1 places the widget between the tool bar and the grid.
    m_layout->insertWidget(1, widget);
}

void TfrmMasterList::FormShow()
{
    // prepareList runs before the grid opens; button states and the status count are read only
    // after the open, so they match the loaded rows.
    prepareList();
    m_grid->open();
    if (m_btnOk)
        m_btnOk->setVisible(PickMode);
    layout()->activate();
    UpdateButtons();
    if (m_options.statusOnShow)
        writeStatus();
    // Without a search box the grid takes the keys (Enter, Delete, arrows).
    if (m_rNom)
        m_rNom->setFocus();
    else
        m_grid->setFocus();
    afterShow();
}

void TfrmMasterList::UpdateButtons()
{
    const bool rows = m_grid->hasRows();
    m_btnDelete->setEnabled(rows);
    m_btnModif->setEnabled(rows);
    m_mnDelete->setEnabled(rows);
    m_mnModif->setEnabled(rows);
}

void TfrmMasterList::writeStatus()
{
    // With 42 records, the message is "42" followed by the suffix; without a status bar nothing is
    // written.
    if (m_stBar)
        m_stBar->showMessage(QString::number(m_grid->listModel()->recordCount()) + m_options.countSuffix);
}

void TfrmMasterList::ReloadList(const QString &code)
{
    // Drawing is paused so the reopened list is not painted at its first row before it jumps to
    // the code; an empty or unknown code lands on the first row.
    m_grid->setUpdatesEnabled(false);
    m_grid->open();
    m_grid->locateKey(code);
    m_grid->setUpdatesEnabled(true);
    UpdateButtons();
    writeStatus();
}

void TfrmMasterList::btnAddClick()
{
    // Shortcuts, menu entries and Enter reach these handlers directly, so the button's enabled
    // state is checked here as the one gate.
    if (!m_btnAdd->isEnabled())
        return;
    addRecord();
}

void TfrmMasterList::btnModifClick()
{
    // Modify and delete also need a current row.
    if (!m_btnModif->isEnabled() || m_grid->currentRow() < 0)
        return;
    modifyRecord();
}

void TfrmMasterList::btnDeleteClick()
{
    if (!m_btnDelete->isEnabled() || m_grid->currentRow() < 0)
        return;
    deleteRecord();
}

void TfrmMasterList::btnOkClick()
{
    accept();
}

void TfrmMasterList::btnCloseClick()
{
    reject();
}

void TfrmMasterList::rNomChange(const QString &text)
{
    m_grid->locatePrefix(text);
}

void TfrmMasterList::grdDblClick()
{
    // In PickMode, a double click or Enter picks the row and closes the screen; otherwise it opens
    // the row for modification through the same checks as the button.
    if (PickMode)
        accept();
    else
        btnModifClick();
}

void TfrmMasterList::takePicked(bool picked)
{
    // Only an accepted close keeps the CODE and NOM of the current row; any other result clears
    // both.
    PickedCode = picked ? m_grid->currentText(QStringLiteral("CODE")) : QString();
    PickedName = picked ? m_grid->currentText(QStringLiteral("NOM")) : QString();
}

void TfrmMasterList::releaseList()
{
    m_grid->release();
}

void TfrmMasterList::done(int result)
{
    // The picked values are read before ListScreen::done releases the list, because they come from
    // the grid's model.
    takePicked(result == QDialog::Accepted);
    ListScreen::done(result);
}
