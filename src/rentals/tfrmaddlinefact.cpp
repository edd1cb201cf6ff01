/*
 * Dialog that edits one invoice line of a contract. LoadRecord fills the five fields (zero amounts
 * for a new line, or the stored line's values) and remembers the row as loaded. "Valider" checks
 * the typed values through ValidateInvoiceLine, then either stores a new user line under a fresh
 * code or saves the existing line against the remembered row, and closes with the code in
 * RecordKey. The caller sets ContractNumber and RecordKey before showing it.
 */
#include "tfrmaddlinefact.h"

#include "core/prompt.h"
#include "invoicelines.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdecimalcomma.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Builds a right-aligned amount field with the decimal comma rule, named so that a field error
// from ValidateInvoiceLine can point at it.
QLineEdit *amountEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    installDecimalCommaRule(e);
    // Room for the largest amount a field takes, grouped: "99 999 999 999 999.99".
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("99 999 999 999 999.99")) + 16);
    return e;
}

} // namespace

TfrmAddLineFact::TfrmAddLineFact(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmAddLineFact"));
    setWindowTitle(QStringLiteral("Ligne facture"));

    m_edDesig = newUpperCaseEdit(this, "edDesig", 60);
    // Forty capitals show whole; a longer designation scrolls.
    m_edDesig->setMinimumWidth(m_edDesig->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('E'))) +
                               12);
    m_edQte = amountEdit(this, "edQte");
    m_edTarif = amountEdit(this, "edTarif");
    m_edTva = amountEdit(this, "edTva");
    m_edTot = amountEdit(this, "edTot");

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("Désignation : "), m_edDesig);
    form->addRow(QStringLiteral("Quantité : "), m_edQte);
    form->addRow(QStringLiteral("Px Unit.: "), m_edTarif);
    form->addRow(QStringLiteral("T.V.A : "), m_edTva);
    form->addRow(QStringLiteral("Total H.T : "), m_edTot);

    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Edits to any of the five fields mark the dialog modified, which enables Valider; Enter moves
    // through them in this order.
    watchFields({m_edDesig, m_edQte, m_edTarif, m_edTva, m_edTot});
    enableWhenModified({m_btnOk});
    enterMovesOn({m_edDesig, m_edQte, m_edTarif, m_edTva, m_edTot});
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmAddLineFact::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmAddLineFact::btnCancelClick);
}

void TfrmAddLineFact::FormShow()
{
    LoadRecord();
    m_edDesig->setFocus();
}

void TfrmAddLineFact::LoadRecord()
{
    LoadScope loading(this);
    // Cleared first, so a new line, or one that can no longer be found, carries no earlier row
    // into its save.
    m_loaded.clear();
    const QString zero = Money().toText();
    m_edDesig->clear();
    m_edQte->setText(zero);
    m_edTarif->setText(zero);
    m_edTva->setText(zero);
    m_edTot->setText(zero);
    if (RecordKey.isEmpty())
        return;
    // A line deleted meanwhile shows empty fields; "Valider" then writes it again under its code.
    InvoiceLine line;
    bool found = false;
    QString error;
    // The contract number is trimmed as in save, so loading and saving address the same line.
    if (!LoadInvoiceLine(RentDb::database(), ContractNumber.trimmed(), RecordKey, &line, &found, &error)) {
        ShowError(error);
        return;
    }
    // When the line is not found, the zero fields stay and m_loaded stays empty.
    if (!found)
        return;
    m_loaded = line.loaded;
    m_edDesig->setText(line.designation);
    m_edQte->setText(line.quantity.toText());
    m_edTarif->setText(line.unitPrice.toText());
    m_edTva->setText(line.tva.toText());
    m_edTot->setText(line.total.toText());
}

void TfrmAddLineFact::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmAddLineFact::save()
{
    // The designation field shows the trimmed text before the checks, so the text checked is the
    // text left on screen.
    m_edDesig->setText(m_edDesig->text().trimmed());
    InvoiceLineValues values;
    if (const auto error = ValidateInvoiceLine(
            {m_edDesig->text(), m_edQte->text(), m_edTarif->text(), m_edTva->text(), m_edTot->text()},
            &values))
        return showFieldError(*error);
    // A computed total replaces the typed one on screen; a flat line keeps the total as typed.
    if (values.totalComputed)
        m_edTot->setText(values.total.toText());

    const QSqlDatabase db = RentDb::database();
    InvoiceLine line;
    line.number = ContractNumber.trimmed();
    line.code = RecordKey.trimmed();
    line.loaded = m_loaded;
    QString error;
    line.designation = values.designation;
    line.quantity = values.quantity;
    line.unitPrice = values.unitPrice;
    line.tva = values.tva;
    line.total = values.total;
    // An empty code means a new line: SaveNewUserInvoiceLine picks its code and writes it into
    // line.code. Otherwise the line is saved under its own code, compared against m_loaded.
    const bool saved = line.code.isEmpty() ? SaveNewUserInvoiceLine(db, line, &line.code, &error)
                                           : SaveInvoiceLine(db, &line, &error);
    if (!saved) {
        ShowError(error);
        return;
    }
    // Handed back to the caller; for a new line this is the code just assigned.
    RecordKey = line.code;
    QCoreApplication::processEvents();
    accept();
}

void TfrmAddLineFact::btnCancelClick()
{
    reject();
}
