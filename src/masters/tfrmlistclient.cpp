/*
 * Lists clients by code and name, opens TfrmClient modally to add or edit one, and blocks deletion
 * of any client that has rentals. In pick mode takePicked returns, besides what the base class
 * takes, the current row's ID_PIECE value.
 */
#include "tfrmlistclient.h"

#include "core/prompt.h"
#include "records/clientrecords.h"
#include "store/rentdb.h"
#include "tfrmclient.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QToolButton>

TfrmListClient::TfrmListClient(QWidget *parent)
    : TfrmMasterList({"grdClient", true, true, QStringLiteral(" Client(s)"), false}, parent)
{
    setObjectName(QStringLiteral("frmListClient"));
    setWindowTitle(QStringLiteral("Clients"));
    resize(560, 480);
    m_btnAdd->setToolTip(QStringLiteral("Ajouter un nouveau client"));
    m_btnModif->setToolTip(QStringLiteral("Modifier les informations du client"));
}

void TfrmListClient::prepareList()
{
    MasterListModel *model = m_grid->listModel();
    model->setDatabase(RentDb::database());
    model->setColumns({{QStringLiteral("CODE"), QStringLiteral("Code"), 60, Qt::AlignCenter, Qt::AlignCenter},
                       {QStringLiteral("NOM"), QStringLiteral("Nom/Raison sociale"), 400}});
    Records::SetClientListSource(model);
}

void TfrmListClient::addRecord()
{
    TfrmClient screen(this);
    ExecModal(&screen);
    // TfrmClient stays open after each save, so RecordKey holds the last client saved there, or
    // stays empty if none was.
    ReloadList(screen.RecordKey);
}

void TfrmListClient::modifyRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    TfrmClient screen(this);
    screen.RecordKey = code;
    ExecModal(&screen);
    ReloadList(code);
}

void TfrmListClient::deleteRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    const QSqlDatabase db = RentDb::database();
    QString error;
    bool has = false;
    // A failed rental check stops the delete after showing its error.
    if (!Records::ClientHasRentals(db, code, &has, &error)) {
        ShowError(error);
        return;
    }
    if (has) {
        prompt().message(
            QStringLiteral("Ce client a déjà des contrats de location !\nSuppression impossible."));
        return;
    }
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    if (!Records::DeleteClient(db, code, &error))
        ShowError(error);
    // Reloading with an empty key happens even when the delete failed.
    ReloadList(QString());
}

void TfrmListClient::takePicked(bool picked)
{
    TfrmMasterList::takePicked(picked);
    // Read by column name from the current row after the base class has taken its picks; empty
    // when the pick is cancelled.
    PickedIdPiece = picked ? m_grid->currentText(QStringLiteral("ID_PIECE")) : QString();
}
