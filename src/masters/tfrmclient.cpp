/*
 * Edit screen for one client, with a grid of that client's drivers. FormShow fills the wilaya
 * list, opens the grid and loads the record. OK validates with validateClient and saves, then
 * reopens the grid and reloads the record, so the screen stays open; only Fermer closes it. Cancel
 * and Escape reload the stored record and discard edits. The driver buttons work only once the
 * client has a code, open TfrmDriver modally and reopen the grid afterwards.
 */
#include "tfrmclient.h"

#include "core/listhelpers.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "driverdeletion.h"
#include "masterdata.h"
#include "mastervalidation.h"
#include "records/clientrecords.h"
#include "records/driverrecords.h"
#include "records/wilayarecords.h"
#include "store/rentdb.h"
#include "tfrmdriver.h"
#include "tfrmref.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetlistgrid.h"
#include "widgets/widgetmodal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmClient::TfrmClient(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmClient"));
    setWindowTitle(QStringLiteral("Fiche client"));

    // Filled only from a stored client; setDriverButtons reads an empty code as a client not saved
    // yet.
    m_edCode = newLineEdit(this, "edCode", 4);
    m_edCode->setReadOnly(true);
    m_edCode->setFocusPolicy(Qt::NoFocus);
    m_edNom = newUpperCaseEdit(this, "edNom", 40);
    m_edAdr = newUpperCaseEdit(this, "edAdr", 40);
    m_cmbVille = new QComboBox(this);
    m_cmbVille->setObjectName(QStringLiteral("cmbVille"));
    m_cmbVille->setMinimumWidth(200);
    m_btnWil = newButton(this, "btnWil", QStringLiteral("..."), QStringLiteral("Mise à jour des wilayas"));
    m_btnWil->setFixedWidth(32);
    m_edTel = newLineEdit(this, "edTel", 20);
    m_cmbPiece = new QComboBox(this);
    m_cmbPiece->setObjectName(QStringLiteral("cmbPiece"));
    // The piece type is stored as the item's index, so this order matters. Index 0, P.C, is the
    // one whose details are passed on to a new driver.
    m_cmbPiece->addItems({QStringLiteral("P.C"), QStringLiteral("C.N.I"), QStringLiteral("PASSEPORT")});
    m_edNumPiece = newLineEdit(this, "edNumPiece", 20);
    m_edDatePiece = new DateEdit(this, QStringLiteral("edDatePiece"));
    m_edDatePiece->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    m_edAutorite = newUpperCaseEdit(this, "edAutorite", 30);
    m_chkBlackList = new QCheckBox(QStringLiteral("Liste noire"), this);
    m_chkBlackList->setObjectName(QStringLiteral("chkBlackList"));
    // A small label used as a coloured dot: UpdateBlackListSign paints it, and 18 pixels with a
    // 9-pixel radius make it round.
    m_shpBlackList = new QLabel(this);
    m_shpBlackList->setObjectName(QStringLiteral("shpBlackList"));
    m_shpBlackList->setFixedSize(18, 18);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code : "), m_edCode);
    form->addRow(QStringLiteral("Nom/R.S.: "), m_edNom);
    form->addRow(QStringLiteral("Adresse : "), m_edAdr);
    auto *wilRow = new QHBoxLayout;
    wilRow->addWidget(m_cmbVille, 1);
    wilRow->addWidget(m_btnWil);
    form->addRow(QStringLiteral("Wilaya : "), wilRow);
    form->addRow(QStringLiteral("Tél. : "), m_edTel);
    auto *pieceRow = new QHBoxLayout;
    pieceRow->addWidget(m_cmbPiece);
    pieceRow->addWidget(new QLabel(QStringLiteral("N° : "), this));
    pieceRow->addWidget(m_edNumPiece, 1);
    form->addRow(QStringLiteral("Pièce : "), pieceRow);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_edDatePiece);
    dateRow->addWidget(new QLabel(QStringLiteral("Déliv. par : "), this));
    dateRow->addWidget(m_edAutorite, 1);
    form->addRow(QStringLiteral("Du : "), dateRow);
    auto *blackRow = new QHBoxLayout;
    blackRow->addWidget(m_chkBlackList);
    blackRow->addWidget(m_shpBlackList);
    blackRow->addStretch();
    form->addRow(QString(), blackRow);

    m_grdDriver = new MasterGrid(this);
    m_grdDriver->setObjectName(QStringLiteral("grdDriver"));
    m_btnAddDrv = newButton(this, "btnAddDrv", QStringLiteral("Ajouter"),
                            QStringLiteral("Ajouter un nouveau chauffeur"));
    m_btnModifDrv = newButton(this, "btnModifDrv", QStringLiteral("Modifier"),
                              QStringLiteral("Modifier les infos du chauffeur sélectionné"));
    m_btnDelDrv = newButton(this, "btnDelDrv", QStringLiteral("Enlever"),
                            QStringLiteral("Enlever le chauffeur sélectionné"));
    auto *drivers = new QGroupBox(QStringLiteral("Chauffeurs"), this);
    auto *drvButtons = new QVBoxLayout;
    drvButtons->addWidget(m_btnAddDrv);
    drvButtons->addWidget(m_btnModifDrv);
    drvButtons->addWidget(m_btnDelDrv);
    drvButtons->addStretch();
    auto *drvLayout = new QHBoxLayout(drivers);
    drvLayout->addWidget(m_grdDriver, 1);
    drvLayout->addLayout(drvButtons);

    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;
    m_btnClose = newButton(this, "btnClose", QStringLiteral("Fermer"));
    buttons.layout->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(drivers, 1);
    layout->addLayout(buttons.layout);
    resize(560, 520);

    // The wilaya combo is not in this list; it marks the screen modified through activated below.
    watchFields(
        {m_edNom, m_edAdr, m_edTel, m_edNumPiece, m_edDatePiece, m_edAutorite, m_cmbPiece, m_chkBlackList});
    enableWhenModified({m_btnOk, m_btnCancel});
    enterMovesOn({m_edNom, m_edAdr, m_edTel, m_cmbVille});
    // Closing the wilaya drop-down counts as an edit even when the same wilaya is picked again.
    connect(m_cmbVille, &QComboBox::activated, this, [this] { setModified(true); });
    // clicked fires only on user clicks, not on setChecked, so LoadRecord repaints the sign
    // itself.
    connect(m_chkBlackList, &QCheckBox::clicked, this, &TfrmClient::UpdateBlackListSign);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmClient::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmClient::btnCancelClick);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmClient::btnCloseClick);
    connect(m_btnWil, &QPushButton::clicked, this, &TfrmClient::btnWilClick);
    connect(m_btnAddDrv, &QPushButton::clicked, this, &TfrmClient::btnAddDrvClick);
    connect(m_btnModifDrv, &QPushButton::clicked, this, &TfrmClient::btnModifDrvClick);
    connect(m_btnDelDrv, &QPushButton::clicked, this, &TfrmClient::btnDelDrvClick);
    // A double-click goes through the same checks as Modifier.
    connect(m_grdDriver, &MasterGrid::rowDoubleClicked, this, &TfrmClient::btnModifDrvClick);
}

void TfrmClient::escapePressed()
{
    // Escape discards edits by reloading instead of closing the screen.
    btnCancelClick();
}

void TfrmClient::FormShow()
{
    // Order matters. The wilayas must be in the combo before LoadRecord looks up the client's
    // wilaya, and the grid must be open before LoadRecord counts its rows for the driver buttons.
    loadWilayas();
    openDrivers(RecordKey);
    LoadRecord(RecordKey);
}

void TfrmClient::loadWilayas()
{
    // The selection is remembered by code. After the wilaya editor changes the list, the same
    // wilaya is picked again, or none if it was removed (findData gives -1).
    const QString current = m_cmbVille->currentData().toString();
    const bool hadSelection = m_cmbVille->currentIndex() >= 0;
    m_cmbVille->clear();
    QVector<Records::RefEntry> wilayas;
    QString error;
    if (!Records::ReadWilayas(RentDb::database(), &wilayas, &error)) {
        // On a read error the combo stays empty, since it was already cleared.
        ShowError(error);
        return;
    }
    for (const Records::RefEntry &w : std::as_const(wilayas))
        m_cmbVille->addItem(w.label, w.code);
    // With no selection before, none is made now, so a client without a wilaya still fails
    // validation.
    m_cmbVille->setCurrentIndex(hadSelection ? m_cmbVille->findData(current) : -1);
}

void TfrmClient::openDrivers(const QString &client)
{
    MasterListModel *model = m_grdDriver->listModel();
    model->setDatabase(RentDb::database());
    model->setColumns({{QStringLiteral("NOM"), QStringLiteral("Nom"), 220},
                       {QStringLiteral("ADR"), QStringLiteral("Adresse"), 220}});
    Records::SetClientDriversSource(model, client);
    m_grdDriver->open();
}

void TfrmClient::setDriverButtons()
{
    // A client counts as saved when the code field holds a code, so a new client cannot have
    // drivers yet.
    const bool saved = !m_edCode->text().isEmpty();
    const int count = m_grdDriver->listModel()->recordCount();
    // At most two drivers: with 2 rows Ajouter is off, with 0 rows Modifier and Enlever are off.
    m_btnAddDrv->setEnabled(saved && count < 2);
    m_btnModifDrv->setEnabled(saved && count >= 1);
    m_btnDelDrv->setEnabled(saved && count >= 1);
}

void TfrmClient::LoadRecord(const QString &code)
{
    LoadScope loading(this);
    // Every field is cleared before the lookup, so an empty or missing code leaves a blank new
    // client.
    m_loaded.clear();
    m_edCode->clear();
    m_edNom->clear();
    m_edAdr->clear();
    m_edTel->clear();
    // Index -1 leaves wilaya and piece type unselected, which validateClient refuses until the
    // user picks one.
    m_cmbVille->setCurrentIndex(-1);
    m_cmbPiece->setCurrentIndex(-1);
    m_chkBlackList->setChecked(false);
    m_edNumPiece->clear();
    m_edDatePiece->clear();
    m_edAutorite->clear();
    if (!code.isEmpty()) {
        Records::ClientData client;
        bool found = false;
        QString error;
        if (!Records::LoadClient(RentDb::database(), code, &client, &found, &error))
            ShowError(error);
        if (found) {
            m_loaded = client.loaded;
            m_edCode->setText(code);
            m_edNom->setText(client.name);
            m_edAdr->setText(client.address);
            m_edTel->setText(client.phone);
            // findData gives -1 for a wilaya code no longer in the list, leaving the combo empty.
            m_cmbVille->setCurrentIndex(m_cmbVille->findData(client.wilaya));
            // The stored piece type is the combo index as text. A number outside the three items,
            // for example 5, leaves it unselected, and a non-number is skipped, keeping the -1 set
            // above.
            if (IsNumber(client.idPiece)) {
                const int index = client.idPiece.trimmed().toInt();
                m_cmbPiece->setCurrentIndex(index >= 0 && index < m_cmbPiece->count() ? index : -1);
            }
            m_edNumPiece->setText(client.numPiece);
            m_edDatePiece->setText(ShortDateText(client.datePiece));
            m_edAutorite->setText(client.authority);
            m_chkBlackList->setChecked(client.blackList);
        }
    }
    // The buttons and the sign are refreshed after every load, a failed one included.
    setDriverButtons();
    UpdateBlackListSign();
}

void TfrmClient::UpdateBlackListSign()
{
    // Red when black-listed, green otherwise; the colour is also kept in a fillColor property.
    const QColor color = m_chkBlackList->isChecked() ? QColor(Qt::red) : QColor(0, 255, 0);
    m_shpBlackList->setProperty("fillColor", color);
    m_shpBlackList->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 9px;")
            .arg(color.name()));
}

void TfrmClient::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmClient::save()
{
    // Name, piece number and authority are trimmed in place; address and phone are saved as typed.
    for (QLineEdit *e : {m_edNom, m_edNumPiece, m_edAutorite})
        e->setText(e->text().trimmed());
    Masters::ClientValues values;
    if (const auto error = Masters::validateClient({m_edNom->text(), m_cmbVille->currentIndex() >= 0,
                                                    m_cmbPiece->currentIndex() >= 0, m_edNumPiece->text(),
                                                    m_edDatePiece->text(), m_edAutorite->text()},
                                                   &values))
        return showFieldError(*error);

    const QSqlDatabase db = RentDb::database();
    QString code = RecordKey.trimmed();
    Records::ClientData client;
    client.loaded = m_loaded;
    client.code = code;
    client.name = m_edNom->text();
    client.address = m_edAdr->text();
    client.phone = m_edTel->text();
    client.wilaya = m_cmbVille->currentData().toString();
    // Saved as the index in text, which LoadRecord reads back.
    client.idPiece = QString::number(m_cmbPiece->currentIndex());
    client.numPiece = m_edNumPiece->text();
    client.datePiece = values.datePiece;
    client.authority = m_edAutorite->text();
    client.blackList = m_chkBlackList->isChecked();
    QString error;
    // A new client's code is taken inside its save: another counter may take one meanwhile.
    const bool saved = code.isEmpty() ? Records::SaveNewClient(db, client, &code, &error)
                                      : Records::SaveClient(db, &client, &error);
    if (!saved) {
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    // The grid is reopened for the possibly new code, and the reload shows what was stored and
    // turns the driver buttons on for a first save.
    RecordKey = code;
    openDrivers(RecordKey);
    LoadRecord(RecordKey);
}

void TfrmClient::btnCancelClick()
{
    // Reloads by the code field, not by RecordKey. For a new client the code is empty and the form
    // is cleared.
    LoadRecord(m_edCode->text());
}

void TfrmClient::btnCloseClick()
{
    // Fermer always ends with reject, even after saves; RecordKey still holds the last saved
    // client's code.
    m_grdDriver->release();
    reject();
}

void TfrmClient::btnWilClick()
{
    // The wilaya list is edited in the reference-list screen on FREF, list WILAYA, with
    // two-character codes. The combo is rebuilt afterwards and keeps the current wilaya if it
    // still exists.
    TfrmRef screen(this);
    screen.ListTable = QStringLiteral("FREF");
    screen.ListId = QStringLiteral("WILAYA");
    screen.ListCaption = QStringLiteral("Saisie des Wilayates");
    screen.CodeWidth = 2;
    ExecModal(&screen);
    loadWilayas();
}

void TfrmClient::btnAddDrvClick()
{
    if (!m_btnAddDrv->isEnabled())
        return;
    TfrmDriver screen(this);
    screen.ClientName = m_edNom->text();
    screen.ClientCode = m_edCode->text();
    // Only when the client's piece is index 0, P.C, are its piece details, address, phone and
    // wilaya text passed to the driver screen.
    if (m_cmbPiece->currentIndex() == 0) {
        screen.ClientNumPiece = m_edNumPiece->text();
        screen.ClientDatePiece = m_edDatePiece->text();
        screen.ClientAutorite = m_edAutorite->text();
        screen.ClientAdr = m_edAdr->text();
        screen.ClientTel = m_edTel->text();
        screen.ClientWilaya = m_cmbVille->currentText();
    }
    ExecModal(&screen);
    // Whatever the dialog did, the grid is reopened so the row count and the buttons follow the
    // stored drivers.
    openDrivers(m_edCode->text());
    setDriverButtons();
}

void TfrmClient::btnModifDrvClick()
{
    // A grid double-click reaches this slot even while Modifier is disabled, so the button state
    // and a current row are checked here.
    if (!m_btnModifDrv->isEnabled() || m_grdDriver->currentRow() < 0)
        return;
    // The driver is read from the current row's CODE value, while the shown columns are NOM and
    // ADR.
    const QString driver = m_grdDriver->currentText(QStringLiteral("CODE"));
    TfrmDriver screen(this);
    screen.ClientName = m_edNom->text();
    screen.ClientCode = m_edCode->text();
    screen.RecordKey = driver;
    ExecModal(&screen);
    openDrivers(m_edCode->text());
    // Puts the current row back on the edited driver after the reopen.
    m_grdDriver->locateKey(driver);
    setDriverButtons();
}

void TfrmClient::btnDelDrvClick()
{
    if (!m_btnDelDrv->isEnabled() || m_grdDriver->currentRow() < 0)
        return;
    const QString client = m_edCode->text();
    const QString driver = m_grdDriver->currentText(QStringLiteral("CODE"));
    const QSqlDatabase db = RentDb::database();
    // True only after a Yes, so a refusal (a driver in rentals), a read failure or a No all stop
    // here with nothing deleted.
    if (!Masters::askDriverDeletion(Masters::driverDeletion(db, client, driver)))
        return;
    QString error;
    // A delete failure is shown, but the grid is reopened either way so it matches the store.
    if (!Records::DeleteDriver(db, client, driver, &error))
        ShowError(error);
    openDrivers(client);
    setDriverButtons();
}
