/*
 * Lists the drivers of one client, headed by its name in large bold, and edits them through
 * TfrmDriver with the same client code and name. ClientCode and ClientName must be set before
 * prepareList runs, since it both titles and filters the list with them. Deletion goes through
 * driverDeletion's assessment and askDriverDeletion's prompt before DeleteDriver is called.
 */
#include "tfrmlistdriver.h"

#include "core/prompt.h"
#include "driverdeletion.h"
#include "records/driverrecords.h"
#include "store/rentdb.h"
#include "tfrmdriver.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QLabel>
#include <QToolButton>

TfrmListDriver::TfrmListDriver(QWidget *parent)
    : TfrmMasterList({"grdDriver", true, true, QStringLiteral(" Client(s)"), false}, parent)
{
    setObjectName(QStringLiteral("frmListDriver"));
    setWindowTitle(QStringLiteral("Chauffeurs"));
    resize(520, 420);
    m_lClient = new QLabel(this);
    m_lClient->setObjectName(QStringLiteral("lClient"));
    QFont big = m_lClient->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_lClient->setFont(big);
    addHeading(m_lClient);
    m_btnAdd->setToolTip(QStringLiteral("Ajouter un nouveau chauffeur"));
    m_btnModif->setToolTip(QStringLiteral("Modifier les informations du chauffeur"));
}

void TfrmListDriver::prepareList()
{
    // The heading is filled here, not in the constructor, because the caller sets the client
    // fields after construction.
    m_lClient->setText(ClientName);
    MasterListModel *model = m_grid->listModel();
    model->setDatabase(RentDb::database());
    model->setColumns({{QStringLiteral("CODE"), QStringLiteral("Code"), 60, Qt::AlignCenter, Qt::AlignCenter},
                       {QStringLiteral("NOM"), QStringLiteral("Nom du chauffeur"), 380}});
    Records::SetDriverListSource(model, ClientCode);
}

void TfrmListDriver::addRecord()
{
    TfrmDriver screen(this);
    // The name on the heading becomes the driver screen's title and the name it offers for import.
    screen.ClientName = m_lClient->text();
    screen.ClientCode = ClientCode;
    ExecModal(&screen);
    // The list reloads with an empty key, so a newly added driver is not selected even though the
    // dialog holds its code.
    ReloadList(QString());
}

void TfrmListDriver::modifyRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    TfrmDriver screen(this);
    screen.ClientName = m_lClient->text();
    screen.ClientCode = ClientCode;
    screen.RecordKey = code;
    ExecModal(&screen);
    ReloadList(code);
}

void TfrmListDriver::deleteRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    const QSqlDatabase db = RentDb::database();
    // driverDeletion evaluates the client and driver pair, and askDriverDeletion returns false to
    // stop before anything is deleted.
    if (!Masters::askDriverDeletion(Masters::driverDeletion(db, ClientCode, code)))
        return;
    QString error;
    if (!Records::DeleteDriver(db, ClientCode, code, &error))
        ShowError(error);
    ReloadList(QString());
}
