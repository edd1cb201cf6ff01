/*
 * Edit screen for one car. LoadRecord fills the fields from the stored record, or with defaults
 * for a new car. OK trims and defaults the fields, runs validateCar and saves through Records: it
 * inserts when RecordKey is empty and updates otherwise. m_loaded carries the record's loaded
 * state from LoadRecord to the save. After a save RecordKey holds the saved car's code and the
 * dialog is accepted; Cancel only rejects.
 */
#include "tfrmcar.h"

#include "core/listhelpers.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "masterdata.h"
#include "mastervalidation.h"
#include "records/carrecords.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetdecimalcomma.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetuppercaseedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCar::TfrmCar(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmCar"));
    setWindowTitle(QStringLiteral("Fiche véhicule"));

    // The code is never typed: for a new car the save hands it back.
    m_edCode = newLineEdit(this, "edCode", 3);
    m_edCode->setReadOnly(true);
    m_edCode->setFocusPolicy(Qt::NoFocus);
    m_edDesig = newUpperCaseEdit(this, "edDesig", 30);
    m_edImmat = newLineEdit(this, "edImmat", 15);
    m_edMarque = newLineEdit(this, "edMarque", 20);
    m_edNoSerie = newLineEdit(this, "edNoSerie", 30);
    // No length limit on the numbers: a text too long is refused whole, never cut into another number.
    m_edTarif = newLineEdit(this, "edTarif");
    m_edTarif->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    installDecimalCommaRule(m_edTarif);
    m_edKmDay = newLineEdit(this, "edKmDay");
    m_edKmDay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edNoPolice = newLineEdit(this, "edNoPolice", 20);
    m_edDateD = new DateEdit(this, QStringLiteral("edDateD"));
    m_edDateF = new DateEdit(this, QStringLiteral("edDateF"));
    for (QLineEdit *e : {m_edDateD, m_edDateF})
        e->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code : "), m_edCode);
    form->addRow(QStringLiteral("Désignation : "), m_edDesig);
    form->addRow(QStringLiteral("Immatric. : "), m_edImmat);
    form->addRow(QStringLiteral("Marque : "), m_edMarque);
    form->addRow(QStringLiteral("N° série : "), m_edNoSerie);
    form->addRow(QStringLiteral("Tarif/jour : "), m_edTarif);
    form->addRow(QStringLiteral("Km Max/jour : "), m_edKmDay);
    form->addRow(QStringLiteral("N° Police : "), m_edNoPolice);
    auto *policy = new QHBoxLayout;
    policy->addWidget(m_edDateD);
    policy->addWidget(new QLabel(QStringLiteral("Au : "), this));
    policy->addWidget(m_edDateF);
    form->addRow(QStringLiteral("Valable du : "), policy);

    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;
    auto *btnEntretien = newButton(this, "btnEntretien", QStringLiteral("Entretien"),
                                   QStringLiteral("Assurance et prochaines vidanges du véhicule"));
    // Index 0 puts Entretien first in the button row.
    buttons.layout->insertWidget(0, btnEntretien);
    connect(btnEntretien, &QPushButton::clicked, this, &TfrmCar::btnEntretienClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);

    // The read-only code field is left out, so it neither marks the screen modified nor takes part
    // in Enter moves.
    const QList<QWidget *> fields{m_edDesig, m_edImmat,    m_edMarque, m_edNoSerie, m_edTarif,
                                  m_edKmDay, m_edNoPolice, m_edDateD,  m_edDateF};
    watchFields(fields);
    enterMovesOn(fields);
    enableWhenModified({m_btnOk});
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmCar::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmCar::btnCancelClick);
}

void TfrmCar::FormShow()
{
    // RecordKey is set by the caller before the screen shows; an empty key gives a blank new car.
    LoadRecord(RecordKey);
}

void TfrmCar::LoadRecord(const QString &code)
{
    LoadScope loading(this);
    // Every field is reset before the lookup, so an empty or missing code leaves a new-car form
    // with 0.00 and 300 km instead of the previous car's values.
    m_loaded.clear();
    for (QLineEdit *e :
         {m_edCode, m_edDesig, m_edImmat, m_edMarque, m_edNoSerie, m_edNoPolice, m_edDateD, m_edDateF})
        e->clear();
    m_edTarif->setText(QStringLiteral("0.00"));
    m_edKmDay->setText(QStringLiteral("300"));
    if (!code.isEmpty()) {
        Records::CarData car;
        bool found = false;
        QString error;
        // A read error is shown. The form is filled only when found came back true, otherwise it
        // keeps the defaults and a cleared m_loaded.
        if (!Records::LoadCar(RentDb::database(), code, &car, &found, &error))
            ShowError(error);
        if (found) {
            // Kept untouched until save, which hands it back with the record.
            m_loaded = car.loaded;
            m_edCode->setText(code);
            m_edDesig->setText(car.designation);
            m_edImmat->setText(car.plate);
            m_edMarque->setText(car.make);
            m_edNoSerie->setText(car.serial);
            m_edTarif->setText(car.rate.toText());
            m_edKmDay->setText(QString::number(car.kmPerDay));
            m_edNoPolice->setText(car.policy);
            m_edDateD->setText(ShortDateText(car.policyStart));
            m_edDateF->setText(ShortDateText(car.policyEnd));
        }
    }
}

void TfrmCar::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmCar::save()
{
    // Designation and plate are trimmed in the fields themselves, so the record stores exactly
    // what the user now sees.
    for (QLineEdit *e : {m_edDesig, m_edImmat})
        e->setText(e->text().trimmed());
    // Blank numbers are written back as 0.00 and 0, so the fields show what will be saved; a blank
    // km gives 0 here, not the 300 of a new form.
    if (m_edTarif->text().trimmed().isEmpty())
        m_edTarif->setText(QStringLiteral("0.00"));
    if (m_edKmDay->text().trimmed().isEmpty())
        m_edKmDay->setText(QStringLiteral("0"));
    Masters::CarValues values;
    // On a refusal nothing is written, and the field error is shown instead.
    if (const auto error = Masters::validateCar({m_edDesig->text(), m_edImmat->text(), m_edTarif->text(),
                                                 m_edKmDay->text(), m_edDateD->text(), m_edDateF->text()},
                                                &values))
        return showFieldError(*error);

    const QSqlDatabase db = RentDb::database();
    // RecordKey, not the code field, decides between insert and update: an empty key means a new
    // car.
    QString code = RecordKey.trimmed();
    Records::CarData car;
    car.loaded = m_loaded;
    car.code = code;
    car.designation = m_edDesig->text();
    car.plate = m_edImmat->text();
    car.make = m_edMarque->text();
    car.serial = m_edNoSerie->text();
    car.rate = values.rate;
    car.kmPerDay = values.kmPerDay;
    // Only the policy number is trimmed here; make and serial are stored as typed.
    car.policy = m_edNoPolice->text().trimmed();
    car.policyStart = values.policyStart;
    car.policyEnd = values.policyEnd;
    QString error;
    const bool saved =
        code.isEmpty() ? Records::SaveNewCar(db, car, &code, &error) : Records::SaveCar(db, &car, &error);
    if (!saved) {
        // A failure with an empty error shows nothing. Either way the screen stays open with the
        // typed values.
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    // The caller reads the saved code from RecordKey after accept.
    RecordKey = code;
    accept();
}

void TfrmCar::btnEntretienClick()
{
    // A car that was never saved has no code to pass to the upkeep screen, so the user is only
    // told to save first.
    if (RecordKey.trimmed().isEmpty()) {
        prompt().information(
            QStringLiteral("Enregistrez d'abord le véhicule : son entretien se saisit ensuite."));
        return;
    }
    ScreenArgs args;
    args.car = RecordKey.trimmed();
    openScreen(ScreenCommand::Upkeep, this, args);
}

void TfrmCar::btnCancelClick()
{
    // Nothing is saved, and RecordKey keeps whatever it held on entry.
    reject();
}
