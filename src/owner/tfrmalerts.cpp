/*
 * A dialog listing the fleet's due alerts, one row per alert, with the car's code, designation,
 * plate, subject and detail. The constructor only builds the widgets; ReloadList must be called to
 * fill the grid and m_alerts from the database. A grid row index is the index into m_alerts, which
 * currentCar relies on. Both action buttons and a double-click open another screen for the current
 * row's car, then reload the list.
 */
#include "tfrmalerts.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmAlerts::TfrmAlerts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAlerts"));
    setWindowTitle(QStringLiteral("Alertes : assurance et entretien"));

    m_grdAlertes = new QTableWidget(0, 5, this);
    m_grdAlertes->setObjectName(QStringLiteral("grdAlertes"));
    m_grdAlertes->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Désignation"),
                                             QStringLiteral("Immatriculation"), QStringLiteral("Échéance"),
                                             QStringLiteral("Détail")});
    // Read-only, whole-row, single selection: the current row is all that currentCar looks at.
    m_grdAlertes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdAlertes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdAlertes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdAlertes->verticalHeader()->setVisible(false);
    m_grdAlertes->horizontalHeader()->setStretchLastSection(true);
    m_stBar = new QLabel(this);
    m_stBar->setObjectName(QStringLiteral("stBar"));
    m_btnOpen = newButton(this, "btnOuvrir", QStringLiteral("Fiche véhicule"),
                          QStringLiteral("Ouvrir la fiche du véhicule"));
    m_btnEntretien =
        newButton(this, "btnEntretien", QStringLiteral("Entretien"), QStringLiteral("Entretien du véhicule"));
    m_btnClose = newButton(this, "btnClose", QStringLiteral("Fermer"), QStringLiteral("Quitter cet écran"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnOpen);
    buttons->addWidget(m_btnEntretien);
    buttons->addStretch();
    buttons->addWidget(m_btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grdAlertes, 1);
    layout->addWidget(m_stBar);
    layout->addLayout(buttons);
    resize(860, 420);

    connect(m_btnOpen, &QPushButton::clicked, this, &TfrmAlerts::btnOpenClick);
    connect(m_btnEntretien, &QPushButton::clicked, this, &TfrmAlerts::btnEntretienClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // cellDoubleClicked passes a row and a column, which btnOpenClick ignores; it uses the current
    // row instead, which the double-click sets.
    connect(m_grdAlertes, &QTableWidget::cellDoubleClicked, this, &TfrmAlerts::btnOpenClick);
}

bool TfrmAlerts::ReloadList()
{
    // Reads into a local list first, so that on failure m_alerts and the grid keep the previous
    // alerts.
    QVector<Owner::Alert> alerts;
    QString error;
    if (!Owner::readDueAlerts(RentDb::database(), Clock::today(), &alerts, &error)) {
        ShowError(error);
        return false;
    }
    m_alerts = alerts;
    // The current row is saved before the row count changes and restored afterwards, clamped to
    // the new size: with row 7 current and 5 alerts left, row 4 becomes current.
    const int current = m_grdAlertes->currentRow();
    m_grdAlertes->setRowCount(m_alerts.size());
    for (int r = 0; r < m_alerts.size(); ++r) {
        const Owner::Alert &a = m_alerts.at(r);
        const QStringList cells = {a.car, a.designation.trimmed(), a.plate.trimmed(), a.subject, a.detail};
        // The late check looks at the alert's detail, but it colours every cell of the row, not
        // just the detail cell.
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // What is already late shows in red.
            if (a.detail.startsWith(QLatin1String("expirée")) ||
                a.detail.startsWith(QLatin1String("dépassée")))
                item->setForeground(QColor(170, 0, 0));
            m_grdAlertes->setItem(r, c, item);
        }
    }
    m_grdAlertes->resizeColumnsToContents();
    if (!m_alerts.isEmpty())
        m_grdAlertes->setCurrentCell(qBound(0, current, int(m_alerts.size()) - 1), 0);
    m_stBar->setText(m_alerts.isEmpty() ? QStringLiteral("Rien à signaler.")
                                        : QStringLiteral("%1 alerte(s)").arg(m_alerts.size()));
    // With no alerts both action buttons are disabled, since currentCar would find no row.
    m_btnOpen->setEnabled(!m_alerts.isEmpty());
    m_btnEntretien->setEnabled(!m_alerts.isEmpty());
    return true;
}

QString TfrmAlerts::currentCar() const
{
    const int row = m_grdAlertes->currentRow();
    // Returns an empty code when no row is current or the row lies beyond m_alerts; the click
    // handlers treat that as nothing to open.
    return row >= 0 && row < m_alerts.size() ? m_alerts.at(row).car : QString();
}

void TfrmAlerts::btnOpenClick()
{
    const QString car = currentCar();
    if (car.isEmpty())
        return;
    ScreenArgs args;
    args.car = car;
    openScreen(ScreenCommand::OpenCar, this, args);
    // Reloads once openScreen returns, so the list matches the tables as that screen left them;
    // btnEntretienClick does the same.
    ReloadList();
}

void TfrmAlerts::btnEntretienClick()
{
    const QString car = currentCar();
    if (car.isEmpty())
        return;
    ScreenArgs args;
    args.car = car;
    openScreen(ScreenCommand::Upkeep, this, args);
    ReloadList();
}
