/*
 * Lists the expenses by date, label and amount in a fixed-size window that opens on the last row,
 * and edits them through TfrmDepense. Adding reloads on the key the dialog returns, and editing
 * reloads on the edited code. Deletion only asks for confirmation; the list is reloaded before any
 * error is shown.
 */
#include "tfrmlistdepense.h"

#include "core/prompt.h"
#include "records/expenserecords.h"
#include "store/rentdb.h"
#include "tfrmdepense.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QCoreApplication>
#include <QToolButton>

namespace
{

// A label of the longest kind (40 capitals) shows whole.
int labelColumnWidth(const QWidget *widget)
{
    // The width is the larger of 246 px and forty capital E's plus 12 px: if an E is 7 px wide,
    // 280 + 12 gives 292.
    return qMax(246, widget->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('E'))) + 12);
}

} // namespace

TfrmListDepense::TfrmListDepense(QWidget *parent)
    : TfrmMasterList({"grdRD", false, false, QString(), false}, parent)
{
    setObjectName(QStringLiteral("frmListDepense"));
    setWindowTitle(QStringLiteral("Dépenses"));
    // The window is 506 px wide when the label column is 246 px and grows by the same amount as
    // that column: a 292 px column gives 552.
    setFixedSize(506 - 246 + labelColumnWidth(this), 455);
    m_btnAdd->setToolTip(QStringLiteral("insérer un nouvel enregistrement"));
    m_btnModif->setToolTip(QStringLiteral("Modifier l'enregistrement"));
    m_btnClose->setToolTip(QStringLiteral("Quitter cet écran"));
}

void TfrmListDepense::prepareList()
{
    MasterListModel *model = m_grid->listModel();
    model->setDatabase(RentDb::database());
    model->setColumns(
        {{QStringLiteral("DATEDEP"), QStringLiteral("Date"), 80, Qt::AlignCenter, Qt::AlignCenter,
          ListColumn::Date},
         {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), labelColumnWidth(m_grid)},
         {QStringLiteral("MONTANT"), QStringLiteral("Dépense"), 128, Qt::AlignRight | Qt::AlignVCenter,
          Qt::AlignRight | Qt::AlignVCenter, ListColumn::Amount}});
    Records::SetExpenseListSource(model);
}

void TfrmListDepense::afterShow()
{
    // Runs once the screen is shown, so the list opens on its last row.
    m_grid->goLast();
}

void TfrmListDepense::addRecord()
{
    TfrmDepense screen(this);
    ExecModal(&screen);
    ReloadList(screen.RecordKey);
}

void TfrmListDepense::modifyRecord()
{
    const QString code = m_grid->currentText(QStringLiteral("CODE"));
    TfrmDepense screen(this);
    screen.RecordKey = code;
    ExecModal(&screen);
    ReloadList(code);
}

void TfrmListDepense::deleteRecord()
{
    if (!prompt().confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return;
    QString error;
    const bool ok =
        Records::DeleteExpense(RentDb::database(), m_grid->currentText(QStringLiteral("CODE")), &error);
    // Pending events run before the reload, and the error comes after it, so the list is already
    // current when the message appears.
    QCoreApplication::processEvents();
    ReloadList(QString());
    if (!ok)
        ShowError(error);
}
