/*
 * A dialog that edits the company parameters. FormShow fills the edit boxes from the parameters
 * stored in the database when they are there; otherwise it reads the parameters file, creating it
 * with defaults if it is absent. btnOkClick builds a record from the edits, refuses any character
 * the file cannot store, then saves to the database or to the file. m_inDatabase is set again at
 * each showing and decides where OK saves. m_textFields links each text field of the record to its
 * edit box and caption, so a refusal can name the field and focus it.
 */
#include "tfrmoption.h"

#include "core/characterlimit.h"
#include "core/prompt.h"
#include "records/companyparamrecords.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetmoneyedit.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The edit is a child of the dialog, so the dialog owns it and deletes it.
QLineEdit *TfrmOption::addEdit(const char *objectName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

TfrmOption::TfrmOption(const QString &paramsFilePath, QWidget *parent)
    : FirstShowDialog(parent), m_path(paramsFilePath)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Paramètres"));
    resize(519, 420);

    // Client is display-only (no focus, greyed): it shows CompanyName(), and btnOkClick never
    // reads it back.
    m_edClient = addEdit("edClient");
    m_edClient->setReadOnly(true);
    m_edClient->setFocusPolicy(Qt::NoFocus);
    m_edClient->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    m_edStatut = addEdit("edStatut");
    m_edCapital = addEdit("edCapital");
    m_edAdr = addEdit("edAdr");
    m_edVille = addEdit("edVille");
    m_edVille->setMaxLength(40);
    m_edFax = addEdit("edFax");
    m_edTel = addEdit("edTel");
    m_edMob = addEdit("edMob");
    m_edRC = addEdit("edRC");
    m_edMF = addEdit("edMF");
    m_edRIB = addEdit("edRIB");
    m_edAI = addEdit("edAI");
    // TVA and the extra-km price are MoneyEdits, read and written as Money values rather than
    // text.
    m_edTva = new MoneyEdit(this);
    m_edTva->setObjectName(QStringLiteral("edTva"));
    m_edPxKmSup = new MoneyEdit(this);
    m_edPxKmSup->setObjectName(QStringLiteral("edPxKmSup"));
    m_edFormule = addEdit("edFormule");

    auto *grid = new QGridLayout;
    int row = 0;
    // Given a right-hand widget, the row has four cells (label, edit, label, edit); without one,
    // the left edit spans columns 1 to 3. row advances on each call, so every call fills a new
    // grid row.
    auto addRow = [&](const QString &caption, QWidget *left, const QString &caption2 = QString(),
                      QWidget *right = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        if (right) {
            grid->addWidget(left, row, 1);
            grid->addWidget(new QLabel(caption2, this), row, 2);
            grid->addWidget(right, row, 3);
        } else {
            grid->addWidget(left, row, 1, 1, 3);
        }
        ++row;
    };
    addRow(QStringLiteral("Client : "), m_edClient);
    addRow(QStringLiteral("Activité : "), m_edStatut);
    addRow(QStringLiteral("Capital : "), m_edCapital);
    addRow(QStringLiteral("Adresse : "), m_edAdr);
    addRow(QStringLiteral("Ville : "), m_edVille);
    addRow(QStringLiteral("Fax : "), m_edFax, QStringLiteral("Tél. : "), m_edTel);
    addRow(QStringLiteral("Mob.: "), m_edMob);
    addRow(QStringLiteral("R.C : "), m_edRC, QStringLiteral("M.F : "), m_edMF);
    addRow(QStringLiteral("R.I.B : "), m_edRIB, QStringLiteral("A.I : "), m_edAI);
    addRow(QStringLiteral("TVA : "), m_edTva, QStringLiteral("Px Km Sup.  : "), m_edPxKmSup);
    addRow(QStringLiteral("Formule timb.: "), m_edFormule);

    // No default button: Enter moves on as in the entry screens, Ctrl+S saves.
    auto *btnOk = newButton(this, "btnOk", QStringLiteral("OK"));
    auto *btnCancel = newButton(this, "btnCancel", QStringLiteral("Annuler"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    using R = CompanyParametersRecord;
    // textField() looks entries up here and reaches Q_UNREACHABLE on a miss, so every field that
    // findUnstorableText can report must be listed in this table.
    m_textFields = {{&R::Statut, m_edStatut, QStringLiteral("Activité")},
                    {&R::Capital, m_edCapital, QStringLiteral("Capital")},
                    {&R::Adr, m_edAdr, QStringLiteral("Adresse")},
                    {&R::Ville, m_edVille, QStringLiteral("Ville")},
                    {&R::Fax, m_edFax, QStringLiteral("Fax")},
                    {&R::Tel, m_edTel, QStringLiteral("Tél.")},
                    {&R::Mob, m_edMob, QStringLiteral("Mob.")},
                    {&R::RC, m_edRC, QStringLiteral("R.C")},
                    {&R::MF, m_edMF, QStringLiteral("M.F")},
                    {&R::RIB, m_edRIB, QStringLiteral("R.I.B")},
                    {&R::AI, m_edAI, QStringLiteral("A.I")},
                    {&R::Formule, m_edFormule, QStringLiteral("Formule timb.")}};

    setTabOrder(m_edStatut, m_edCapital);
    // Only the QLineEdit children that exist at this point are connected. Return moves focus to
    // the next box instead of closing the dialog.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmOption::btnOkClick);
    saveWithCtrlS(this, btnOk);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOption::btnCancelClick);
}

void TfrmOption::FormShow()
{
    // The record starts from the file defaults and keeps them if no source supplies values.
    CompanyParametersRecord record = CompanyParametersRecord::fileDefaults();
    QString error;
    // Read again at each opening: another counter may have changed them since this one started.
    Records::StoredCompanyParameters stored;
    // This is false whenever the database is not open, so a counter without a connection always
    // uses the file.
    m_inDatabase = RentDb::isOpen() && Records::companyParametersInDatabase(RentDb::database());
    // After a failed read the error is shown, and the code goes on with whatever stored holds.
    // error is cleared so that a later file error is shown without this text.
    if (m_inDatabase && !Records::readStoredCompanyParameters(RentDb::database(), &stored, &error)) {
        ShowError(QStringLiteral("Les paramètres de l'agence n'ont pas pu être lus sur le serveur : ") +
                  error);
        error.clear();
    }
    // The company name is replaced only by a stored, non-empty name.
    if (stored.hasName && !stored.name.isEmpty())
        setCompanyName(stored.name);
    // Stored parameters become the current parameters in memory as well as the values shown.
    if (stored.hasParameters) {
        setCompanyParameters(stored.record);
        record = stored.record;
    } else if (QFile::exists(m_path)) {
        if (!CompanyParametersFile::read(m_path, &record, &error)) {
            // The damaged file stays as it is until the user confirms with OK.
            ShowError(error);
            record = CompanyParametersRecord::fileDefaults();
        }
    } else {
        // With no file, one is written with the defaults, and the current Formule is set to "0".
        // The Formule box below always shows CompanyParameters().Formule, not record.Formule.
        if (!CompanyParametersFile::write(m_path, record, &error))
            ShowError(error);
        CompanyParameters().Formule = QStringLiteral("0");
    }
    m_edStatut->setText(record.Statut);
    m_edCapital->setText(record.Capital);
    m_edAdr->setText(record.Adr);
    m_edVille->setText(record.Ville);
    m_edFax->setText(record.Fax);
    m_edTel->setText(record.Tel);
    m_edMob->setText(record.Mob);
    m_edRC->setText(record.RC);
    m_edMF->setText(record.MF);
    m_edRIB->setText(record.RIB);
    m_edAI->setText(record.AI);
    // Values that are out of range are replaced only in the display, for example a PxKmSup of 1200
    // units shows as 15, while 800 stays 800. The record itself changes only if OK is pressed.
    m_edPxKmSup->setValue(record.PxKmSup > Money::fromUnits(1000) ? Money::fromUnits(15) : record.PxKmSup);
    m_edTva->setValue(record.Tva > Money::fromUnits(40) ? Money::fromRaw(189000) : record.Tva);
    m_edFormule->setText(CompanyParameters().Formule);
    m_edClient->setText(CompanyName());
    m_edStatut->setFocus();
}

void TfrmOption::btnOkClick()
{
    // A fresh record built from the edits alone. Anything this screen does not edit keeps the
    // record's default construction.
    CompanyParametersRecord record;
    record.Statut = m_edStatut->text();
    record.Capital = m_edCapital->text();
    record.Adr = m_edAdr->text();
    record.Tel = m_edTel->text();
    record.Fax = m_edFax->text();
    record.Mob = m_edMob->text();
    record.RC = m_edRC->text();
    record.RIB = m_edRIB->text();
    record.MF = m_edMF->text();
    record.AI = m_edAI->text();
    record.Ville = m_edVille->text();
    record.PxKmSup = m_edPxKmSup->value();
    record.Tva = m_edTva->value();
    // Trimmed, then cut to 15 characters, so "  abc  " is saved as "abc".
    record.Formule = leftCharacters(m_edFormule->text().trimmed(), 15);
    // The file would store such a character as "?": refused before anything is written.
    const CompanyParametersFile::UnstorableText unstorable =
        CompanyParametersFile::findUnstorableText(record);
    // Nothing has been written yet. The message names the field by its caption, and focus goes to
    // its edit box.
    if (unstorable.found()) {
        const TextField &field = textField(unstorable.field);
        ShowError(CompanyParametersFile::unstorableMessage(field.caption, unstorable.character));
        field.edit->setFocus();
        return;
    }
    // Database path: the parameters are saved together with the company name, and the file is not
    // touched. Only after a successful save are the in-memory parameters replaced and the dialog
    // accepted.
    if (m_inDatabase) {
        // A refusal leaves the screen open with what was typed, to be saved again.
        QString error;
        if (!Records::saveCompanyParameters(RentDb::database(), record, CompanyName(), &error)) {
            ShowError(Records::companyParametersRefusedMessage(error));
            return;
        }
        setCompanyParameters(record);
        accept();
        return;
    }
    // File path: a wait cursor is shown while the file is written and the parameters are reloaded.
    // The reload runs even when the write failed. The dialog is accepted before any write error is
    // shown, so the screen closes in either case.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written = CompanyParametersFile::write(m_path, record, &error);
    QApplication::processEvents();
    LoadCompanyParameters(m_path);
    QApplication::restoreOverrideCursor();
    accept();
    if (!written)
        ShowError(error);
}

// Linear search by member pointer. A field missing from m_textFields is treated as impossible.
const TfrmOption::TextField &TfrmOption::textField(QString CompanyParametersRecord::*field) const
{
    for (const TextField &candidate : m_textFields)
        if (candidate.field == field)
            return candidate;
    Q_UNREACHABLE();
}

// The edits are discarded and nothing is written. The next showing reads the parameters again.
void TfrmOption::btnCancelClick()
{
    reject();
}
