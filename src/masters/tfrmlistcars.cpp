/*
 * Lists the fleet by code, designation and plate on the shared master list, opening TfrmCar
 * modally to add or edit a car and refusing to delete one that has rentals. An extra Entretien
 * tool button opens the upkeep screen for the current car. In pick mode takePicked copies the
 * current row's code, designation and plate into the Picked fields for the caller.
 */
#include "tfrmlistcars.h"

#include "core/prompt.h"
#include "records/carrecords.h"
#include "store/rentdb.h"
#include "tfrmcar.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QBoxLayout>
#include <QStyle>
#include <QToolButton>

TfrmListCars::TfrmListCars(QWidget *parent)
    : TfrmMasterList({"grdCars", true, true, QStringLiteral(" Véhicule(s)"), true}, parent)
{
    setObjectName(QStringLiteral("frmListCars"));
    setWindowTitle(QStringLiteral("Listing des Véhicules"));
    resize(600, 460);
    m_btnAdd->setToolTip(QStringLiteral("Ajouter un nouveau véhicule"));
    m_btnModif->setToolTip(QStringLiteral("Modifier les informations du véhicule"));
    // The upkeep of the current car, beside the list's own buttons.
    QToolButton *btnEntretien = newToolButton(this, "btnEntretien", QStringLiteral("Entretien"),
                                              QStringLiteral("Assurance et prochaines vidanges du véhicule"),
                                              QStyle::SP_FileDialogInfoView);
    // The button joins the bar at index 3 only when the base layout's first item is a box layout;
    // otherwise it is created but never placed.
    if (auto *bar = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout()))
        bar->insertWidget(3, btnEntretien);
    connect(btnEntretien, &QToolButton::clicked, this, [this] {
        // With no current row or an empty code the click does nothing.
        const QString code =
            m_grid->currentRow() >= 0 ? m_grid->currentText(QStringLiteral("CODE")) : QString();
        if (code.isEmpty())
            return;
        ScreenArgs args;
        args.car = code.trimmed();
        openScreen(ScreenCommand::Upkeep, this, args);
    });
}

void TfrmListCars::prepareList()
{
    MasterListModel *model = m_grid->listModel();
    model->setDatabase(RentDb::database());
    model->setColumns({{QStringLiteral("CODE"), QStringLiteral("Code"), 50, Qt::AlignCenter, Qt::AlignCenter},
                       {QStringLiteral("DESIG"), QStringLiteral("Désignation"), 300},
                       {QStringLiteral("IMMAT"), QStringLiteral("Immatriculation"), 160}});
    Records::SetCarListSource(model);
}

void TfrmListCars::addRecord()
{
    TfrmCar screen(this);
    ExecModal(&screen);
    // After an add, RecordKey holds the new code, or stays empty on cancel, and the list reloads
    // on it.
    ReloadList(screen.RecordKey);
}

void TfrmListCars::modifyRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    TfrmCar screen(this);
    screen.RecordKey = code;
    ExecModal(&screen);
    // The list reloads on the edited code whether the dialog was saved or cancelled.
    ReloadList(code);
}

void TfrmListCars::deleteRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    const QSqlDatabase db = RentDb::database();
    QString error;
    bool has = false;
    // If the rental check itself fails, the error is shown and nothing is deleted.
    if (!Records::CarHasRentals(db, code, &has, &error)) {
        ShowError(error);
        return;
    }
    if (has) {
        prompt().message(
            QStringLiteral("Ce véhicule a déjà fait l'objet d'un contrat !\nSuppression impossible."));
        return;
    }
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    if (!Records::DeleteCar(db, code, &error))
        ShowError(error);
    // The list reloads with no row to select, also when the delete failed.
    ReloadList(QString());
}

void TfrmListCars::takePicked(bool picked)
{
    // A cancelled pick clears all three values, so the caller gets empty strings.
    PickedCode = picked ? m_grid->currentText(QStringLiteral("CODE")) : QString();
    PickedName = picked ? m_grid->currentText(QStringLiteral("DESIG")) : QString();
    PickedImmat = picked ? m_grid->currentText(QStringLiteral("IMMAT")) : QString();
}
