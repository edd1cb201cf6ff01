/*
 * A search dialog. Each time it is shown it loads a GlobalSearch index. Each change to the text
 * runs the query again and rebuilds a two-level tree of group titles and hits. Enter opens the
 * chosen hit in its own screen, then refreshes that record in the index and searches again. Each
 * tree row stores indices into m_groups, so m_groups must match the rows currently shown.
 * eventFilter handles the keys for both the box and the tree.
 */
#include "tfrmrecherche.h"

#include "core/prompt.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetformplacement.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Where a result row keeps its place: group index, hit index (-1 on a group's title).
constexpr int GroupRole = Qt::UserRole;
// On a group's title row HitRole holds -1, which openCurrent treats as the group's first hit.
constexpr int HitRole = Qt::UserRole + 1;

} // namespace

TfrmRecherche::TfrmRecherche(QWidget *parent) : FirstShowDialog(parent)
{
    setObjectName(QStringLiteral("frmRecherche"));
    setWindowTitle(QStringLiteral("Rechercher"));
    resize(640, 480);

    m_edRecherche = newLineEdit(this, "edRecherche", 40);
    m_edRecherche->setPlaceholderText(QStringLiteral(
        "Nom, téléphone, pièce d'identité, chauffeur, immatriculation, véhicule ou N° de location"));
    m_edRecherche->setClearButtonEnabled(true);
    m_grdResultats = new QTreeWidget(this);
    m_grdResultats->setObjectName(QStringLiteral("grdResultats"));
    // A flat look: no header, no branch decorations, and no collapsing. expandAll keeps every hit
    // visible.
    m_grdResultats->setHeaderHidden(true);
    m_grdResultats->setRootIsDecorated(false);
    m_grdResultats->setItemsExpandable(false);
    m_lInfo = new QLabel(QStringLiteral("Entrée : ouvrir la fiche"), this);
    m_lInfo->setObjectName(QStringLiteral("lInfo"));

    auto *main = new QVBoxLayout(this);
    main->addWidget(m_edRecherche);
    main->addWidget(m_grdResultats, 1);
    main->addWidget(m_lInfo);

    // Every keystroke, and the clear button too, runs a full search.
    connect(m_edRecherche, &QLineEdit::textChanged, this, &TfrmRecherche::search);
    connect(m_grdResultats, &QTreeWidget::itemActivated, this, &TfrmRecherche::openCurrent);
    m_edRecherche->installEventFilter(this);
    m_grdResultats->installEventFilter(this);
}

void TfrmRecherche::FormShow()
{
    LoadFormPlacement(this);
    loadIndex();
    m_edRecherche->setFocus();
}

void TfrmRecherche::loadIndex()
{
    QString error;
    // Wait cursor while the index loads. After a failure the error is shown, and the dialog stays
    // open with whatever the index holds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = m_index.load(RentDb::database(), &error);
    QApplication::restoreOverrideCursor();
    if (!loaded)
        ShowError(error);
}

void TfrmRecherche::search()
{
    // After a failed query m_groups is cleared as well, so no stale indices remain behind the
    // emptied tree.
    m_grdResultats->clear();
    QString error;
    if (!m_index.find(RentDb::database(), m_edRecherche->text(), RowsPerKind, &m_groups, &error)) {
        m_groups.clear();
        ShowError(error);
        return;
    }
    QFont bold = m_grdResultats->font();
    bold.setBold(true);
    for (int g = 0; g < m_groups.size(); ++g) {
        const GlobalSearch::Group &group = m_groups.at(g);
        // For example, a total of 12 with 8 hits kept (RowsPerKind) gives "<title> (12) : les 8
        // premiers".
        QString title = group.title + QStringLiteral(" (%1)").arg(group.total);
        if (group.total > group.hits.size())
            title += QStringLiteral(" : les %1 premiers").arg(group.hits.size());
        auto *head = new QTreeWidgetItem(m_grdResultats, {title});
        head->setFont(0, bold);
        head->setData(0, GroupRole, g);
        head->setData(0, HitRole, -1);
        for (int h = 0; h < group.hits.size(); ++h) {
            auto *row = new QTreeWidgetItem(head, {QStringLiteral("    ") + group.hits.at(h).text});
            row->setData(0, GroupRole, g);
            row->setData(0, HitRole, h);
        }
    }
    m_grdResultats->expandAll();
    // The selection goes to the first hit of the first group, so Enter opens it at once.
    if (m_grdResultats->topLevelItemCount() > 0)
        m_grdResultats->setCurrentItem(m_grdResultats->topLevelItem(0)->child(0));
    // "Aucun résultat" appears only for a non-blank query with no groups; a blank box keeps the
    // hint.
    m_lInfo->setText(m_groups.isEmpty() && !m_edRecherche->text().trimmed().isEmpty()
                         ? QStringLiteral("Aucun résultat")
                         : QStringLiteral("Entrée : ouvrir la fiche"));
}

void TfrmRecherche::openCurrent()
{
    const QTreeWidgetItem *item = m_grdResultats->currentItem();
    if (!item)
        return;
    const int g = item->data(0, GroupRole).toInt();
    // A title row's -1 is clamped to 0, so the title of group 1 opens hit 0 of group 1. The bounds
    // check stops an empty group or stale roles from indexing past m_groups.
    const int h = std::max(0, item->data(0, HitRole).toInt());
    if (g < 0 || g >= m_groups.size() || h >= m_groups.at(g).hits.size())
        return;
    const GlobalSearch::Hit hit = m_groups.at(g).hits.at(h);
    ScreenArgs args;
    // The default is a client. Each other kind picks its own command and key. A driver also
    // carries its client's key and name.
    ScreenCommand command = ScreenCommand::OpenClient;
    switch (hit.kind) {
    case GlobalSearch::Kind::Client:
        args.client = hit.key;
        break;
    case GlobalSearch::Kind::Driver:
        command = ScreenCommand::OpenDriver;
        args.driver = hit.key;
        args.client = hit.client;
        args.clientName = hit.clientName;
        break;
    case GlobalSearch::Kind::Car:
        command = ScreenCommand::OpenCar;
        args.car = hit.key;
        break;
    case GlobalSearch::Kind::Rental:
        command = ScreenCommand::OpenRental;
        args.rental = hit.key;
        break;
    }
    openScreen(command, this, args);
    // The record may have been changed there: only it is read again.
    QString error;
    bool refreshed = true;
    switch (hit.kind) {
    case GlobalSearch::Kind::Client:
        refreshed = m_index.refreshClient(RentDb::database(), hit.key, &error);
        break;
    case GlobalSearch::Kind::Driver:
        refreshed = m_index.refreshDrivers(RentDb::database(), hit.client, &error);
        break;
    case GlobalSearch::Kind::Car:
        refreshed = m_index.refreshCar(RentDb::database(), hit.key, &error);
        break;
    case GlobalSearch::Kind::Rental:
        break;
    }
    if (!refreshed)
        ShowError(error);
    // Rebuilding the rows puts the selection back on the first hit of the first group.
    search();
}

bool TfrmRecherche::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in either the box or the tree opens the current row, and the key is
        // consumed so the widget does not handle it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
        // Up and Down typed in the box are forwarded to the tree, so the selection moves while
        // focus stays in the box.
        if (watched == m_edRecherche && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            QApplication::sendEvent(m_grdResultats, event);
            return true;
        }
    }
    return FirstShowDialog::eventFilter(watched, event);
}
