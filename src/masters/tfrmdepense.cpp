/*
 * Edits one expense (a date, an upper-case nature of up to 40 characters and an amount) in a
 * dialog whose fields are watched and tied to the OK button. FormShow loads the record named by
 * RecordKey through LoadRecord, which also keeps the loaded row in m_loaded. btnOkClick hands
 * save() to runSave, and save validates, writes a new or existing expense and closes the dialog
 * with accept. RecordKey carries the code both ways, so a list screen can reselect the saved row
 * once exec returns.
 */
#include "tfrmdepense.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "masterdata.h"
#include "mastervalidation.h"
#include "records/expenserecords.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetdecimalcomma.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetuppercaseedit.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDepense::TfrmDepense(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmDepense"));
    setWindowTitle(QStringLiteral("Dépense"));

    m_edDateDep = new DateEdit(this, QStringLiteral("edDateDep"));
    m_edDateDep->setAllowEmpty(false);
    m_edLibelle = newUpperCaseEdit(this, "edLibelle", 40);
    m_edMontant = newLineEdit(this, "edMontant");
    m_edMontant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    installDecimalCommaRule(m_edMontant);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Date : "), m_edDateDep);
    form->addRow(QStringLiteral("Nature Dép.: "), m_edLibelle);
    form->addRow(QStringLiteral("Montant : "), m_edMontant);

    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    // Width is fixed at 405 and height follows the layout's size hint, so the dialog cannot be
    // resized.
    setFixedSize(405, sizeHint().height());

    watchFields({m_edDateDep, m_edLibelle, m_edMontant});
    enableWhenModified({m_btnOk});
    enterMovesOn({m_edLibelle, m_edMontant});
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmDepense::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmDepense::btnCancelClick);
}

void TfrmDepense::FormShow()
{
    LoadRecord(RecordKey);
    // The date is today's already: the clerk starts with the nature.
    m_edLibelle->setFocus();
}

void TfrmDepense::LoadRecord(const QString &code)
{
    // The LoadScope lives until the method returns, so it spans every field write below.
    LoadScope loading(this);
    m_loaded.clear();
    // Defaults are set before any lookup: a new expense, an unfound code and a failed load all
    // leave today's date, an empty nature and 0.00.
    m_edDateDep->setDate(Clock::today());
    m_edLibelle->clear();
    m_edMontant->setText(QStringLiteral("0.00"));
    if (!code.isEmpty()) {
        Records::ExpenseData e;
        bool found = false;
        QString error;
        // A failed load is reported but does not stop the screen: found stays false and the
        // defaults remain.
        if (!Records::LoadExpense(RentDb::database(), code, &e, &found, &error))
            ShowError(error);
        if (found) {
            m_loaded = e.loaded;
            // A stored date that is not valid leaves today's date in the editor.
            if (e.date.isValid())
                m_edDateDep->setDate(e.date);
            m_edLibelle->setText(e.label);
            m_edMontant->setText(e.amount.toText());
        }
    }
}

void TfrmDepense::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmDepense::save()
{
    // A date problem is shown on the date field and stops the save before any other check.
    if (!m_edDateDep->problem().isEmpty())
        return ShowFieldError(m_edDateDep->problem(), m_edDateDep);
    m_edLibelle->setText(m_edLibelle->text().trimmed());
    // An emptied amount is saved as 0.00 rather than reaching validation blank.
    if (m_edMontant->text().trimmed().isEmpty())
        m_edMontant->setText(QStringLiteral("0.00"));
    Masters::ExpenseValues values;
    // validateExpense checks the nature and amount text and fills values; on an error the message
    // goes to its field and nothing is written.
    if (const auto error = Masters::validateExpense({m_edLibelle->text(), m_edMontant->text()}, &values))
        return showFieldError(*error);

    const QSqlDatabase db = RentDb::database();
    QString code = RecordKey.trimmed();
    Records::ExpenseData e;
    // Passing the row as loaded lets the save compare it with what is stored now.
    e.loaded = m_loaded;
    e.code = code;
    e.date = m_edDateDep->date();
    e.label = m_edLibelle->text();
    e.amount = values.amount;
    QString error;
    // An empty key means a new expense, and SaveNewExpense writes the new code back into code;
    // otherwise the existing row is updated.
    const bool saved =
        code.isEmpty() ? Records::SaveNewExpense(db, e, &code, &error) : Records::SaveExpense(db, &e, &error);
    if (!saved) {
        // A failed save with no message shows nothing, and the dialog stays open either way.
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    // Only a successful save changes RecordKey, so after Cancel the caller reads back the key it
    // passed in.
    RecordKey = code;
    QCoreApplication::processEvents();
    accept();
}

void TfrmDepense::btnCancelClick()
{
    reject();
}
