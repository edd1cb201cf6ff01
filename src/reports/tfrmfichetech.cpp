/*
 * Dialog that takes the inspection kind and its date, turns them into the inspection line and
 * opens the preview of the technical sheet for RecordKey. The OK handler checks the date, runs the
 * build through previewReport and closes the dialog once the preview has been closed.
 */
#include "tfrmfichetech.h"

#include "core/clock.h"
#include "reportjobs.h"
#include "store/rentdb.h"
#include "techsheet.h"
#include "tfrmpreview.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFicheTech::TfrmFicheTech(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFicheTech"));
    setWindowTitle(QStringLiteral("Fiche technique"));
    // The fixed-size hint, together with the SetFixedSize constraint below, keeps the dialog at
    // its layout's size.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_cmbDepRet = new QComboBox(this);
    m_cmbDepRet->setObjectName(QStringLiteral("cmbDepRet"));
    m_cmbDepRet->addItems({QStringLiteral("DEPART"), QStringLiteral("RETOUR")});
    m_cmbDepRet->setCurrentIndex(0);
    m_edDateFT = newDatePicker(this, "edDateFT", Clock::today());
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fiche descriptive : "), m_cmbDepRet);
    form->addRow(QStringLiteral("En date du : "), m_edDateFT);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmFicheTech::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_btnOk->setFocus();
}

QString TfrmFicheTech::inspectionLine() const
{
    // The combo's text is used as it stands, so its entries are the words printed on the sheet.
    return Reports::inspectionLine(m_cmbDepRet->currentText(), m_edDateFT->date());
}

void TfrmFicheTech::btnOkClick()
{
    // A date the picker reports as a problem stops here, with the message shown on the field, and
    // the dialog stays open.
    if (!m_edDateFT->problem().isEmpty())
        return ShowFieldError(m_edDateFT->problem(), m_edDateFT);
    // Copied into locals before the lambda, which captures by reference. previewReport calls the
    // lambda before it returns, so these locals outlive it.
    const QString key = RecordKey;
    const QString line = inspectionLine();
    previewReport(
        this,
        [&](Reports::Document *doc, QString *error) {
            return Reports::buildTechSheet(RentDb::database(), key, line, doc, error);
        },
        key);
    // Reached when the preview is closed, and also when the build failed.
    accept();
}
