/*
 * Edits one driver of the client in ClientCode: name, birth date and place, contact, nationality,
 * a driving permit and a passport. The caller sets RecordKey, ClientCode, ClientName and, to allow
 * import, the client's identity fields before FormShow, which titles the screen with the client
 * name and loads the record. btnInfosClientClick copies the client's own identity into the fields.
 * save validates, writes and closes with accept, leaving the saved code in RecordKey. Loads and
 * saves are keyed on the pair of client code and driver code.
 */
#include "tfrmdriver.h"

#include "core/listhelpers.h"
#include "core/prompt.h"
#include "masterdata.h"
#include "mastervalidation.h"
#include "records/driverrecords.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgettextwidth.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDriver::TfrmDriver(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmDriver"));
    setWindowTitle(QStringLiteral("Fiche chauffeur"));

    m_lClient = new QLabel(this);
    m_lClient->setObjectName(QStringLiteral("lClient"));
    QFont big = m_lClient->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_lClient->setFont(big);

    // The code is shown but never typed: it is read-only, skipped by focus, and filled only from
    // the loaded or saved record.
    m_edCode = newLineEdit(this, "edCode", 2);
    m_edCode->setReadOnly(true);
    m_edCode->setFocusPolicy(Qt::NoFocus);
    m_edNom = newUpperCaseEdit(this, "edNom", 40);
    m_edDN = new DateEdit(this, QStringLiteral("edDN"));
    m_edLN = newUpperCaseEdit(this, "edLN", 20);
    m_edAdr = newUpperCaseEdit(this, "edAdr", 40);
    m_edTel = newLineEdit(this, "edTel", 20);
    m_edNationalite = newLineEdit(this, "edNationalite", 20);
    m_edNumPiece = newLineEdit(this, "edNumPiece", 20);
    m_edDatePiece = new DateEdit(this, QStringLiteral("edDatePiece"));
    m_edAutorite = newUpperCaseEdit(this, "edAutorite", 30);
    m_edNumPsp = newLineEdit(this, "edNumPsp", 20);
    m_edDatePsp = new DateEdit(this, QStringLiteral("edDatePsp"));
    m_edAutoritePsp = newUpperCaseEdit(this, "edAutoritePsp", 30);
    // The three date fields are plain text, hinted as day/month/year; their text is parsed only at
    // validation.
    for (QLineEdit *e : {m_edDN, m_edDatePiece, m_edDatePsp})
        e->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));

    // A permit or passport number or an issuing authority is never cut off.
    for (QLineEdit *e : {m_edNumPiece, m_edAutorite, m_edNumPsp, m_edAutoritePsp})
        ShowCharacters(e, 30);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code : "), m_edCode);
    form->addRow(QStringLiteral("Nom : "), m_edNom);
    auto *birth = new QHBoxLayout;
    birth->addWidget(m_edDN);
    birth->addWidget(new QLabel(QStringLiteral("à : "), this));
    birth->addWidget(m_edLN, 1);
    form->addRow(QStringLiteral("Né(e) le : "), birth);
    form->addRow(QStringLiteral("Adresse : "), m_edAdr);
    form->addRow(QStringLiteral("Tél. : "), m_edTel);
    form->addRow(QStringLiteral("Nationalité : "), m_edNationalite);

    auto *permis = new QGroupBox(QStringLiteral("Permis de conduire"), this);
    auto *permisForm = new QFormLayout(permis);
    permisForm->addRow(QStringLiteral(" N° : "), m_edNumPiece);
    permisForm->addRow(QStringLiteral("Du : "), m_edDatePiece);
    permisForm->addRow(QStringLiteral("Déliv. par : "), m_edAutorite);
    auto *passeport = new QGroupBox(QStringLiteral("Passeport"), this);
    auto *pspForm = new QFormLayout(passeport);
    pspForm->addRow(QStringLiteral(" N° : "), m_edNumPsp);
    pspForm->addRow(QStringLiteral("Du : "), m_edDatePsp);
    pspForm->addRow(QStringLiteral("Déliv. par : "), m_edAutoritePsp);
    auto *groups = new QHBoxLayout;
    groups->addWidget(permis);
    groups->addWidget(passeport);

    m_btnInfosClient = newButton(this, "btnInfosClient", QStringLiteral("Client"),
                                 QStringLiteral("Le client est lui-même chauffeur"));
    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;
    // The import button goes first on the button row, ahead of OK and Cancel.
    buttons.layout->insertWidget(0, m_btnInfosClient);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lClient);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addLayout(buttons.layout);

    // The code field is not watched, since the user cannot change it.
    watchFields({m_edNom, m_edDN, m_edLN, m_edAdr, m_edTel, m_edNationalite, m_edNumPiece, m_edDatePiece,
                 m_edAutorite, m_edNumPsp, m_edDatePsp, m_edAutoritePsp});
    enableWhenModified({m_btnOk});
    // Enter moves on only through the identity fields; the permit and passport groups are left
    // out.
    enterMovesOn({m_edNom, m_edDN, m_edLN, m_edAdr, m_edTel, m_edNationalite});
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmDriver::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmDriver::btnCancelClick);
    connect(m_btnInfosClient, &QPushButton::clicked, this, &TfrmDriver::btnInfosClientClick);
}

void TfrmDriver::FormShow()
{
    // ClientName must be set before the screen is shown: this label is also the name that an
    // import copies.
    m_lClient->setText(ClientName);
    LoadRecord(RecordKey);
    // Import is offered only when the client has a document number; an empty ClientNumPiece
    // disables the button.
    m_btnInfosClient->setEnabled(!ClientNumPiece.isEmpty());
}

void TfrmDriver::LoadRecord(const QString &code)
{
    LoadScope loading(this);
    m_loaded.clear();
    // Every field is cleared first, so a new driver or an unfound code opens blank apart from the
    // nationality set below.
    for (QLineEdit *e : {m_edCode, m_edNom, m_edDN, m_edLN, m_edAdr, m_edTel, m_edNationalite, m_edNumPiece,
                         m_edDatePiece, m_edAutorite, m_edNumPsp, m_edDatePsp, m_edAutoritePsp})
        e->clear();
    if (!code.isEmpty()) {
        Records::DriverData d;
        bool found = false;
        QString error;
        // The lookup needs both the client and the driver code; a failure is reported and the
        // fields stay blank.
        if (!Records::LoadDriver(RentDb::database(), ClientCode, code, &d, &found, &error))
            ShowError(error);
        if (found) {
            m_loaded = d.loaded;
            m_edCode->setText(code);
            m_edNom->setText(d.name);
            // Dates are turned into short text here and parsed back by validateDriver on save.
            m_edDN->setText(ShortDateText(d.birthDate));
            m_edLN->setText(d.birthPlace);
            m_edAdr->setText(d.address);
            m_edTel->setText(d.phone);
            m_edNationalite->setText(d.nationality);
            m_edNumPiece->setText(d.numPermis);
            m_edDatePiece->setText(ShortDateText(d.datePermis));
            m_edAutorite->setText(d.authorityPermis);
            m_edNumPsp->setText(d.numPsp);
            m_edDatePsp->setText(ShortDateText(d.datePsp));
            m_edAutoritePsp->setText(d.authorityPsp);
        }
    }
    // This runs after the load, so a stored driver with a blank nationality also shows ALGERIENNE,
    // and is saved with it if saved again.
    if (m_edNationalite->text().trimmed().isEmpty())
        m_edNationalite->setText(QStringLiteral("ALGERIENNE"));
}

void TfrmDriver::btnInfosClientClick()
{
    if (!prompt().confirm(QStringLiteral("Importer les informations du client comme chaffeur ?")))
        return;
    // The import overwrites name, permit, address and phone; birth details, passport and
    // nationality are kept as they are.
    m_edNom->setText(m_lClient->text());
    m_edNumPiece->setText(ClientNumPiece);
    m_edDatePiece->setText(ClientDatePiece);
    m_edAutorite->setText(ClientAutorite);
    // Address and wilaya are joined with a comma: "12 RUE X" and "ORAN" give "12 RUE X, ORAN", and
    // two empty values give ", ".
    m_edAdr->setText(ClientAdr + QStringLiteral(", ") + ClientWilaya);
    m_edTel->setText(ClientTel);
}

void TfrmDriver::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmDriver::save()
{
    // The trimmed text is written back into the fields, so the user sees what is saved.
    for (QLineEdit *e : {m_edNom, m_edDN, m_edNumPiece, m_edAutorite, m_edDatePsp})
        e->setText(e->text().trimmed());
    Masters::DriverValues values;
    // validateDriver checks the name and document fields and parses the date texts into values;
    // the first error is shown on its field and nothing is saved.
    if (const auto error =
            Masters::validateDriver({m_edNom->text(), m_edDN->text(), m_edNumPiece->text(),
                                     m_edDatePiece->text(), m_edAutorite->text(), m_edDatePsp->text()},
                                    &values))
        return showFieldError(*error);

    const QSqlDatabase db = RentDb::database();
    QString error;
    QString code = RecordKey.trimmed();
    Records::DriverData d;
    d.loaded = m_loaded;
    d.client = ClientCode;
    d.code = code;
    d.name = m_edNom->text();
    // Dates come from the parsed values, not from the field text.
    d.birthDate = values.birthDate;
    d.birthPlace = m_edLN->text();
    d.address = m_edAdr->text();
    d.phone = m_edTel->text();
    d.numPermis = m_edNumPiece->text();
    d.datePermis = values.datePermis;
    d.authorityPermis = m_edAutorite->text();
    d.numPsp = m_edNumPsp->text();
    d.datePsp = values.datePsp;
    d.authorityPsp = m_edAutoritePsp->text();
    d.nationality = m_edNationalite->text();
    // A new driver's code is taken inside its save: another counter may take one meanwhile.
    const bool saved =
        code.isEmpty() ? Records::SaveNewDriver(db, d, &code, &error) : Records::SaveDriver(db, &d, &error);
    if (!saved) {
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    // The key and the code field are set before accept, so the caller reads the new code
    // afterwards.
    RecordKey = code;
    m_edCode->setText(code);
    accept();
}

void TfrmDriver::btnCancelClick()
{
    reject();
}
