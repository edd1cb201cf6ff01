/*
 * Contract entry screen: it lays out the contract, car, rate and totals groups, loads a rental
 * record into them, computes its price and saves it. LoadRecord resets every field to defaults,
 * then fills them from the stored record or from a car and period preset. m_values holds the
 * amounts last read from the fields and m_statement the last computed price; the totals panel, the
 * details dialog, the invoice and the printouts all read from these two. Calculer and Valider
 * first read the typed amounts through ValidateAmounts. Valider then runs the availability,
 * payment and insurance checks before saveContract, and reloads the screen either way. Pickers
 * fill the reservation, client, drivers and car, and the arrows step through the keys Navigate
 * gives.
 */
#include "tfrmcontrat.h"

#include "core/clock.h"
#include "core/companyparams.h"
#include "core/numbertext.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "core/sharedvalues.h"
#include "insurancecover.h"
#include "invoicelines.h"
#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "masters/tfrmlistdriver.h"
#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/codes.h"
#include "records/driverrecords.h"
#include "rentalrules.h"
#include "reports/pricedetail.h"
#include "reports/tfrmpreview.h"
#include "reports/vouchers.h"
#include "reservationentry.h"
#include "store/rentdb.h"
#include "tfrmdetctr.h"
#include "tfrmfact.h"
#include "tfrmlistreserv.h"
#include "widgetcontractprint.h"
#include "widgetrentalperiod.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"
#include "widgets/widgetmodal.h"
#include "widgets/widgetmoneyedit.h"
#include "widgets/widgettimeedit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Number fields keep every key typed and no length limit: a text that is not one number, or
// too large for its column, is refused whole by ValidateAmounts instead of being cut or
// filtered into another number.
QLineEdit *kilometreEdit(QWidget *parent, const char *name, bool readOnly)
{
    QLineEdit *e = readOnly ? newReadOnlyEdit(parent, name) : newLineEdit(parent, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaximumWidth(110);
    return e;
}

MoneyEdit *moneyEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new MoneyEdit(parent);
    e->setObjectName(QLatin1String(name));
    // Validator removed: as with the kilometre fields, whatever is typed stays, and
    // ValidateAmounts refuses a text that is not a valid amount.
    e->setValidator(nullptr);
    e->setMaximumWidth(130);
    // A read-only amount also takes no focus, so Tab passes over it.
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

QPushButton *pickButton(QWidget *parent, const char *name, const QString &hint)
{
    QPushButton *b = newButton(parent, name, QStringLiteral("..."), hint);
    b->setFixedWidth(32);
    return b;
}

// Lays the widgets side by side. By default a trailing stretch keeps them at the left; with
// stretch false the caller can still add widgets after them.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *h = new QHBoxLayout;
    for (QWidget *w : widgets)
        h->addWidget(w);
    if (stretch)
        h->addStretch();
    return h;
}

} // namespace

TfrmContrat::TfrmContrat(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmContrat"));
    setWindowTitle(QStringLiteral("Contrat"));

    // Contract
    m_edNumCtr = newReadOnlyEdit(this, "edNumCtr");
    m_edNumCtr->setMaximumWidth(90);
    m_btnFindRsrv = pickButton(this, "btnFindRsrv", QStringLiteral("Sélectionner une réservation"));
    m_edDateCTR = new DateEdit(this, QStringLiteral("edDateCTR"));
    m_edDateCTR->setAllowEmpty(false);
    m_edClient = newReadOnlyEdit(this, "edClient");
    m_edClient->setMaximumWidth(70);
    m_lClient = newNameLabel(this, "lClient");
    m_btnFindClient = pickButton(this, "btnFindClient", QStringLiteral("Sélectionner un client"));
    m_edChauf1 = newReadOnlyEdit(this, "edChauf1");
    m_edChauf1->setMaximumWidth(70);
    m_lChauf1 = newNameLabel(this, "lChauf1");
    m_btnChauf1 = pickButton(this, "btnChauf1", QStringLiteral("Sélectionner le 1er chauffeur"));
    m_edChauf2 = newReadOnlyEdit(this, "edChauf2");
    m_edChauf2->setMaximumWidth(70);
    m_lChauf2 = newNameLabel(this, "lChauf2");
    m_btnChauf2 = pickButton(this, "btnChauf2", QStringLiteral("Sélectionner le 2ème chauffeur"));
    // The four period fields come from RentalPeriodFields, which also carries the change signal
    // connected to showDuration further down.
    const RentalPeriodFields periodFields(this, RentalPeriodFields::Entry::Required);
    m_edDateD = periodFields.dateD;
    m_edHreD = periodFields.timeD;
    m_edDateF = periodFields.dateF;
    m_edHreF = periodFields.timeF;
    m_edNbDays = newReadOnlyEdit(this, "edNbDays");
    m_edNbHre = newReadOnlyEdit(this, "edNbHre");
    for (QLineEdit *e : {m_edNbDays, m_edNbHre}) {
        e->setMaximumWidth(50);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_edNote = newLineEdit(this, "edNote", 150);

    auto *contract = new QGroupBox(QStringLiteral("Contrat"), this);
    auto *cg = new QGridLayout(contract);
    // r counts grid rows: each caption goes in column 0 and its fields in column 1, and r moves on
    // after each row.
    int r = 0;
    cg->addWidget(new QLabel(QStringLiteral("N° contrat : "), contract), r, 0);
    auto *numberRow = row({m_edNumCtr, m_btnFindRsrv}, false);
    numberRow->addSpacing(20);
    numberRow->addWidget(new QLabel(QStringLiteral("Date : "), contract));
    numberRow->addWidget(m_edDateCTR);
    numberRow->addStretch();
    cg->addLayout(numberRow, r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Client : "), contract), r, 0);
    auto *clientRow = row({m_edClient, m_btnFindClient}, false);
    clientRow->addWidget(m_lClient, 1);
    cg->addLayout(clientRow, r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Chauffeur 1 : "), contract), r, 0);
    auto *driver1Row = row({m_edChauf1, m_btnChauf1}, false);
    driver1Row->addWidget(m_lChauf1, 1);
    cg->addLayout(driver1Row, r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Chauffeur 2 : "), contract), r, 0);
    auto *driver2Row = row({m_edChauf2, m_btnChauf2}, false);
    driver2Row->addWidget(m_lChauf2, 1);
    cg->addLayout(driver2Row, r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Départ le : "), contract), r, 0);
    cg->addLayout(row({m_edDateD, new QLabel(QStringLiteral("à : "), contract), m_edHreD}), r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Retour le : "), contract), r, 0);
    cg->addLayout(row({m_edDateF, new QLabel(QStringLiteral("à : "), contract), m_edHreF}), r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Durée : "), contract), r, 0);
    cg->addLayout(row({m_edNbDays, new QLabel(QStringLiteral("Jour(s)"), contract), m_edNbHre,
                       new QLabel(QStringLiteral("Hre(s)"), contract)}),
                  r++, 1);
    cg->addWidget(new QLabel(QStringLiteral("Notes : "), contract), r, 0);
    cg->addWidget(m_edNote, r++, 1);

    // Car
    m_edCarId = newReadOnlyEdit(this, "edCarId");
    m_edCarId->setMaximumWidth(60);
    m_lCar = newNameLabel(this, "lCar");
    m_btnFindCar = pickButton(this, "btnFindCar", QStringLiteral("Sélectionner un véhicule"));
    m_edKmDep = kilometreEdit(this, "edKmDep", false);
    m_edKmAr = kilometreEdit(this, "edKmAr", false);
    m_edKmMax = kilometreEdit(this, "edKmMax", true);
    m_edPxKmSup = moneyEdit(this, "edPxKmSup", true);
    auto *car = new QGroupBox(QStringLiteral("Véhicule"), this);
    auto *vg = new QGridLayout(car);
    vg->addWidget(new QLabel(QStringLiteral("Véhicule : "), car), 0, 0);
    auto *carRow = row({m_edCarId, m_btnFindCar}, false);
    carRow->addWidget(m_lCar, 1);
    vg->addLayout(carRow, 0, 1, 1, 3);
    vg->addWidget(new QLabel(QStringLiteral("Km Départ : "), car), 1, 0);
    vg->addWidget(m_edKmDep, 1, 1);
    vg->addWidget(new QLabel(QStringLiteral("Km Arrivée : "), car), 1, 2);
    vg->addWidget(m_edKmAr, 1, 3);
    vg->addWidget(new QLabel(QStringLiteral("Km Max.: "), car), 2, 0);
    vg->addWidget(m_edKmMax, 2, 1);
    vg->addWidget(new QLabel(QStringLiteral("Prix : "), car), 2, 2);
    vg->addWidget(m_edPxKmSup, 2, 3);

    // Amounts
    m_edTarif = moneyEdit(this, "edTarif");
    m_edTva = moneyEdit(this, "edTva");
    m_edDomage = moneyEdit(this, "edDomage");
    m_edKmSup = kilometreEdit(this, "edKmSup", true);
    m_edRemise = moneyEdit(this, "edRemise");
    m_edAvance = moneyEdit(this, "edAvance");
    m_edCaution = moneyEdit(this, "edCaution");
    m_cmbMP = new QComboBox(this);
    m_cmbMP->setObjectName(QStringLiteral("cmbMP"));
    // The combo's item index is the payment mode code, 0 to 3, which contractOnScreen stores and
    // LoadRecord restores.
    for (const char *mode : {"0", "1", "2", "3"})
        m_cmbMP->addItem(PaymentModeText(QLatin1String(mode)));
    m_edRefMp = newLineEdit(this, "edRefMp", 20);
    auto *rates = new QGroupBox(QStringLiteral("Tarif"), this);
    auto *tg = new QGridLayout(rates);
    const struct {
        const char *caption;
        QWidget *field;
    } amountFields[] = {
        {"Tarif HT/Jour : ", m_edTarif}, {"TVA % : ", m_edTva},     {"Dommages : ", m_edDomage},
        {"Km Sup. : ", m_edKmSup},       {"Remise : ", m_edRemise}, {"Avance : ", m_edAvance},
        {"Caution : ", m_edCaution},     {"Paiement : ", m_cmbMP},  {"Réf.: ", m_edRefMp}};
    // Three caption and field pairs per grid row: i = 4 (Remise) lands in row 1, caption in column
    // 2, field in column 3.
    int i = 0;
    for (const auto &f : amountFields) {
        tg->addWidget(new QLabel(QString::fromUtf8(f.caption), rates), i / 3, (i % 3) * 2);
        tg->addWidget(f.field, i / 3, (i % 3) * 2 + 1);
        ++i;
    }

    // Totals panel
    auto *totals = new QGroupBox(QStringLiteral("Totaux"), this);
    totals->setObjectName(QStringLiteral("grpTotaux"));
    auto *pg = new QGridLayout(totals);
    m_lNumCtr = newNameLabel(this, "lNumCtr");
    m_lClient1 = newNameLabel(this, "lClient1");
    pg->addWidget(new QLabel(QStringLiteral("Contrat n° : "), totals), 0, 0);
    pg->addWidget(m_lNumCtr, 0, 1);
    pg->addWidget(m_lClient1, 1, 0, 1, 2);
    const struct {
        const char *caption;
        const char *label;
    } lines[] = {{"Nombre de jours : ", "lNbDays"},
                 {"Tarif : ", "lTarif"},
                 {"Montant H.T : ", "lHT"},
                 {"Nbre de Km en sus : ", "lKmSup"},
                 {"Total de Km en sus : ", "lTotKmSup"},
                 {"Dommages : ", "lDommage"},
                 {"Total H.T : ", "lHtBrut"},
                 {"Remise : ", "lRem"},
                 {"H.T Net : ", "lHTNet"},
                 {"T.V.A : ", "lTVA"},
                 {"Timbre : ", "lTmb"},
                 {"Total T.T.C : ", "lTTC"},
                 {"Avance : ", "lAvance"},
                 {"Caution : ", "lCaution"},
                 {"Total à payer", "lAPayer"}};
    // Each amount gets room for the widest one, in its own font: no total is ever cut.
    const QString widest = (-NumberText::MaxAmount).toText();
    // Rows 0 and 1 hold the contract number and the client name, so the amounts start at row 2.
    int line = 2;
    for (const auto &l : lines) {
        auto *value = new QLabel(totals);
        value->setObjectName(QLatin1String(l.label));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *caption = new QLabel(QString::fromUtf8(l.caption), totals);
        if (qstrcmp(l.label, "lAPayer") == 0) {
            // In a large font the amount to pay needs the panel's whole width: a row of its own.
            QFont large = value->font();
            large.setPointSizeF(large.pointSizeF() * 1.6);
            large.setBold(true);
            value->setFont(large);
            pg->addWidget(caption, line++, 0, 1, 2);
            pg->addWidget(value, line++, 0, 1, 2);
        } else {
            pg->addWidget(caption, line, 0);
            pg->addWidget(value, line++, 1);
        }
        // Measured after the font is set, so the enlarged amount to pay gets room for its larger
        // text.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(widest) + 2 * value->margin() + 2);
        // m_panel maps each label's object name to its label; showStatement fills the panel and
        // priceDetailTexts reads it through these names.
        m_panel.insert(QLatin1String(l.label), value);
    }
    // The stretch row under the last line keeps the panel's rows at the top.
    pg->setRowStretch(line, 1);

    // Tool bar
    m_btnCalcul = newButton(this, "btnCalcul", QStringLiteral("Calculer"));
    m_btnDetails = newButton(this, "btnDetails", QStringLiteral("Détails"));
    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_btnPrior = new QToolButton(navigator);
    m_btnPrior->setObjectName(QStringLiteral("btnPrior"));
    m_btnPrior->setArrowType(Qt::LeftArrow);
    m_btnPrior->setToolTip(QStringLiteral("Précédent"));
    m_btnNext = new QToolButton(navigator);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnNext->setArrowType(Qt::RightArrow);
    m_btnNext->setToolTip(QStringLiteral("Suivant"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->addWidget(m_btnPrior);
    nav->addWidget(m_btnNext);
    m_btnOk = newButton(this, "btnOk", QStringLiteral("Valider"));
    m_btnCancel = newButton(this, "btnCancel", QStringLiteral("Annuler"));
    m_btnPlan =
        newButton(this, "btnPlan", QStringLiteral("Planning"), QStringLiteral("Planning des réservations"));
    m_btnPlanning1 = newButton(this, "btnPlanning1", QStringLiteral("Réserv."),
                               QStringLiteral("Consultation des réservations"));
    m_btnPrint = newButton(this, "btnPrint", QStringLiteral("Imprimer"));
    m_btnMenu =
        newButton(this, "btnMenu", QStringLiteral("&Menu"), QStringLiteral("Afficher un menu contextuel"));
    m_btnClose = newButton(this, "btnClose", QStringLiteral("Fermer"));
    // Planning and reservation viewing open other screens through openScreen, with this screen as
    // parent.
    connect(m_btnPlan, &QPushButton::clicked, this, [this] { openScreen(ScreenCommand::Planning, this); });
    connect(m_btnPlanning1, &QPushButton::clicked, this,
            [this] { openScreen(ScreenCommand::ViewReserve, this); });
    auto *toolBar = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_btnCalcul, m_btnDetails, navigator, m_btnOk, m_btnCancel,
                                          m_btnPlan, m_btnPlanning1, m_btnPrint, m_btnMenu})
        toolBar->addWidget(w);
    toolBar->addStretch();
    toolBar->addWidget(m_btnClose);

    auto *left = new QVBoxLayout;
    left->addWidget(contract);
    left->addWidget(car);
    left->addWidget(rates);
    left->addStretch();
    auto *body = new QHBoxLayout;
    // The left column takes three parts of the width and the totals panel one part.
    body->addLayout(left, 3);
    body->addWidget(totals, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolBar);
    layout->addLayout(body, 1);

    // Built after every button exists, because the menus connect to m_btnPlan.
    buildMenus();
    resize(850, 560);

    // Tab runs through the editable fields and pick buttons in screen order, from the contract
    // date to the payment reference.
    setTabOrder(m_edDateCTR, m_btnFindClient);
    setTabOrder(m_btnFindClient, m_btnChauf1);
    setTabOrder(m_btnChauf1, m_btnChauf2);
    setTabOrder(m_btnChauf2, m_edDateD);
    setTabOrder(m_edDateD, m_edHreD);
    setTabOrder(m_edHreD, m_edDateF);
    setTabOrder(m_edDateF, m_edHreF);
    setTabOrder(m_edHreF, m_edNote);
    setTabOrder(m_edNote, m_btnFindCar);
    setTabOrder(m_btnFindCar, m_edKmDep);
    setTabOrder(m_edKmDep, m_edKmAr);
    setTabOrder(m_edKmAr, m_edTarif);
    setTabOrder(m_edTarif, m_edTva);
    setTabOrder(m_edTva, m_edDomage);
    setTabOrder(m_edDomage, m_edRemise);
    setTabOrder(m_edRemise, m_edAvance);
    setTabOrder(m_edAvance, m_edCaution);
    setTabOrder(m_edCaution, m_cmbMP);
    setTabOrder(m_cmbMP, m_edRefMp);

    // Every field shown, read-only ones included, is watched for the modified state that enables
    // Valider and Annuler.
    watchFields({m_edNumCtr, m_edDateCTR, m_edClient,  m_edChauf1, m_edChauf2, m_edDateD,
                 m_edHreD,   m_edDateF,   m_edHreF,    m_edNote,   m_edCarId,  m_edKmDep,
                 m_edKmAr,   m_edKmSup,   m_edPxKmSup, m_edTarif,  m_edTva,    m_edDomage,
                 m_edRemise, m_edAvance,  m_edCaution, m_cmbMP,    m_edRefMp});
    enableWhenModified({m_btnOk, m_btnCancel});
    enterMovesOn({m_edDateCTR, m_edDateD, m_edHreD, m_edDateF, m_edHreF, m_edNote, m_edKmDep, m_edKmAr,
                  m_edTarif, m_edTva, m_edDomage, m_edRemise, m_edAvance, m_edCaution, m_cmbMP, m_edRefMp});

    // Any change to the period's dates or times redisplays the duration at once, without computing
    // a price.
    periodFields.connectChanged(this, &TfrmContrat::showDuration);

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmContrat::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmContrat::btnCancelClick);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmContrat::btnCloseClick);
    connect(m_btnCalcul, &QPushButton::clicked, this, &TfrmContrat::btnCalculClick);
    connect(m_btnDetails, &QPushButton::clicked, this, &TfrmContrat::btnDetailsClick);
    connect(m_btnFindRsrv, &QPushButton::clicked, this, &TfrmContrat::btnFindRsrvClick);
    connect(m_btnFindClient, &QPushButton::clicked, this, &TfrmContrat::btnFindClientClick);
    connect(m_btnChauf1, &QPushButton::clicked, this, &TfrmContrat::btnChauf1Click);
    connect(m_btnChauf2, &QPushButton::clicked, this, &TfrmContrat::btnChauf2Click);
    connect(m_btnFindCar, &QPushButton::clicked, this, &TfrmContrat::btnFindCarClick);
    connect(m_btnPrior, &QToolButton::clicked, this, &TfrmContrat::navigatePrior);
    connect(m_btnNext, &QToolButton::clicked, this, &TfrmContrat::navigateNext);
    connect(m_btnPrint, &QPushButton::clicked, this,
            [this] { m_popMnPrint->popup(m_btnPrint->mapToGlobal(QPoint(0, m_btnPrint->height()))); });
    connect(m_btnMenu, &QPushButton::clicked, this,
            [this] { m_popMnCtr->popup(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height()))); });
}

void TfrmContrat::buildMenus()
{
    // Adds the same print entries to the print button's menu and to the context menu's Imprimer
    // submenu. The prefix keeps the object names of the two sets apart, and only the caption of
    // the technical sheet differs.
    const auto addPrintEntries = [this](QMenu *menu, const QString &prefix, const QString &sheetCaption) {
        const auto entry = [&](const QString &caption, const char *name, void (TfrmContrat::*slot)()) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(prefix + QLatin1String(name));
            connect(a, &QAction::triggered, this, slot);
        };
        const auto documentEntry = [&](const QString &caption, const char *name, ContractDocument document) {
            // The contract number is read from the screen each time an action runs, not when the
            // menu is built, so the menu always follows the record shown.
            menu->addAction(newContractPrintAction(
                this, menu, document, caption, prefix + QLatin1String(name),
                [this] { return m_edNumCtr->text(); }, AfterFront::AskForBack));
        };
        documentEntry(QStringLiteral("Réservation"), "Reservation", ContractDocument::Reservation);
        documentEntry(QStringLiteral("Contrat de location"), "Contrat", ContractDocument::Front);
        documentEntry(QStringLiteral("Contrat de location - Verso"), "Verso", ContractDocument::Back);
        documentEntry(sheetCaption, "Fiche", ContractDocument::TechSheet);
        menu->addSeparator();
        entry(QStringLiteral("Facture"), "Facture", &TfrmContrat::btnFactClick);
        entry(QStringLiteral("Imprimer un Bon"), "Bon", &TfrmContrat::printPaymentVoucher);
        entry(QStringLiteral("Le détail du prix"), "Detail", &TfrmContrat::printPriceDetail);
        menu->addSeparator();
        documentEntry(QStringLiteral("Contrat vierge"), "Vierge", ContractDocument::Blank);
    };
    m_popMnPrint = new QMenu(this);
    m_popMnPrint->setObjectName(QStringLiteral("PopMnPrint"));
    addPrintEntries(m_popMnPrint, QStringLiteral("mnPrint"), QStringLiteral("Fiche de descriptive"));

    m_popMnCtr = new QMenu(this);
    m_popMnCtr->setObjectName(QStringLiteral("PopMnCtr"));
    const auto action = [this](const QString &caption, const char *name, void (TfrmContrat::*slot)()) {
        QAction *a = m_popMnCtr->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *ok = action(QStringLiteral("Valider"), "mnValider", &TfrmContrat::btnOkClick);
    QAction *cancel = action(QStringLiteral("Annuler"), "mnAnnuler", &TfrmContrat::btnCancelClick);
    // The menu's Valider and Annuler follow the modified state as the buttons do: they are set
    // now, then updated on every modifiedChanged.
    for (QAction *a : {ok, cancel}) {
        a->setEnabled(isModified());
        connect(this, &EntryScreen::modifiedChanged, a, &QAction::setEnabled);
    }
    m_popMnCtr->addSeparator();
    QAction *planning = m_popMnCtr->addAction(QStringLiteral("Voir le Planning"));
    planning->setObjectName(QStringLiteral("mnPlanning"));
    // Voir le Planning clicks the Planning button, so both run the same command.
    connect(planning, &QAction::triggered, m_btnPlan, &QPushButton::click);
    action(QStringLiteral("Choisir un Véhicule"), "mnChoixVehicule", &TfrmContrat::btnFindCarClick);
    action(QStringLiteral("Choisir un Client"), "mnChoixClient", &TfrmContrat::btnFindClientClick);
    m_popMnCtr->addSeparator();
    action(QStringLiteral("Calculer"), "mnCalculer", &TfrmContrat::btnCalculClick);
    action(QStringLiteral("Voir les détails"), "mnDetails", &TfrmContrat::btnDetailsClick);
    m_popMnCtr->addSeparator();
    QMenu *print = m_popMnCtr->addMenu(QStringLiteral("Imprimer"));
    print->setObjectName(QStringLiteral("mnImprimer"));
    addPrintEntries(print, QStringLiteral("mnCtrPrint"), QStringLiteral("Fiche Technique Descriptive"));
    m_popMnCtr->addSeparator();
    action(QStringLiteral("Fermer"), "mnFermer", &TfrmContrat::btnCloseClick);
}

void TfrmContrat::contextMenuEvent(QContextMenuEvent *event)
{
    // Right-clicking opens the same menu as the Menu button.
    m_popMnCtr->popup(event->globalPos());
}

void TfrmContrat::FormShow()
{
    // The work year is taken when the screen is shown and passed to saveContract on Valider.
    m_workYear = Shared::workYear();
    // The arrows are usable only when the caller supplied Navigate.
    m_btnPrior->setEnabled(bool(Navigate));
    m_btnNext->setEnabled(bool(Navigate));
    LoadRecord(RecordKey);
    // A new contract starts from its reservation (or, without one, its client).
    if (m_edNumCtr->text().isEmpty())
        m_btnFindRsrv->setFocus();
    // Opened again later, a black-listed client's contract warns as when the client was picked.
    if (!m_edClient->text().isEmpty())
        warnIfBlackListed(m_edClient->text());
}

void TfrmContrat::warnIfBlackListed(const QString &code)
{
    bool listed = false;
    QString error;
    // When the lookup fails, the engine's message is shown instead of the warning.
    if (!Records::ClientIsBlackListed(RentDb::database(), code, &listed, &error))
        ShowError(error);
    else if (listed)
        prompt().warning(QStringLiteral("Ce client est sur la liste noire !"));
}

void TfrmContrat::presetCarPeriod(const QString &car, const QDate &dateD, const QTime &timeD,
                                  const QDate &dateF, const QTime &timeF)
{
    // Kept for LoadRecord, which applies it only when no key is given.
    Rentals::Contract preset;
    preset.car = car;
    preset.dateD = dateD;
    preset.timeD = timeD;
    preset.dateF = dateF;
    preset.timeF = timeF;
    m_preset = preset;
}

void TfrmContrat::LoadRecord(const QString &key)
{
    LoadScope loading(this);
    const QDate today = Clock::today();
    // Amounts restart from defaults that carry the company's current tax rate and price per extra
    // kilometre; a stored record's own amounts replace them below.
    m_values = Rentals::ContractAmounts();
    m_values.Tva = CompanyParameters().Tva;
    m_values.TarifKmSup = CompanyParameters().PxKmSup;
    m_statement = PriceStatement();
    m_loaded.clear();
    // The shared current car is emptied; a stored or preset car is loaded into it again through
    // ShowCar.
    CurrentCar() = CarRecord();

    m_edNumCtr->clear();
    m_edDateCTR->setDate(today);
    m_edClient->clear();
    m_lClient->clear();
    for (QLineEdit *e : {m_edChauf1, m_edChauf2, m_edCarId, m_edNote, m_edRefMp})
        e->clear();
    for (QLabel *l : {m_lChauf1, m_lChauf2, m_lCar})
        l->clear();
    m_edDateD->setDate(today);
    m_edHreD->setTime(QTime(8, 0));
    // A new contract runs from 08:00 today to 08:00 tomorrow, hence the 1 day and 0 hours shown.
    m_edDateF->setDate(today.addDays(1));
    m_edHreF->setTime(QTime(8, 0));
    m_edNbDays->setText(QStringLiteral("1"));
    m_edNbHre->setText(QStringLiteral("0"));
    // Kilometre fields read 0; ShowCar later puts the car's allowance into the maximum field.
    for (QLineEdit *e : {m_edKmDep, m_edKmAr, m_edKmMax, m_edKmSup})
        e->setText(QStringLiteral("0"));
    // The read-only price per extra kilometre shows m_values, so a new contract displays the
    // company price.
    m_edPxKmSup->setValue(m_values.TarifKmSup);
    m_cmbMP->setCurrentIndex(0);
    m_edTarif->setValue(Money());
    m_edAvance->setValue(Money());
    m_edTva->setValue(m_values.Tva);
    for (MoneyEdit *e : {m_edRemise, m_edCaution, m_edDomage})
        e->setValue(Money());

    if (!key.isEmpty()) {
        const QSqlDatabase db = RentDb::database();
        Rentals::Contract c;
        bool found = false;
        QString error;
        // A failed load shows its message; the fields are filled only when found is true.
        if (!Rentals::loadContract(db, key, &c, &found, &error))
            ShowError(error);
        if (found) {
            m_values = c.amounts;
            m_loaded = c.loaded;
            m_edNumCtr->setText(key);
            m_edDateCTR->setDate(c.date);
            m_edClient->setText(c.client);
            m_lClient->setText(LookupClientName(db, c.client));
            m_edChauf1->setText(c.driver1);
            m_edChauf2->setText(c.driver2);
            m_lChauf1->setText(LookupDriverName(c.driver1));
            m_lChauf2->setText(LookupDriverName(c.driver2));
            ShowCar(c.car);
            m_edDateD->setDate(c.dateD);
            m_edHreD->setTime(c.timeD);
            m_edDateF->setDate(c.dateF);
            m_edHreF->setTime(c.timeF);
            m_edKmDep->setText(QString::number(c.amounts.KmDp));
            m_edKmAr->setText(QString::number(c.amounts.KmAr));
            m_edKmSup->setText(QString::number(c.amounts.KmSup));
            m_edPxKmSup->setValue(m_values.TarifKmSup);
            m_edTarif->setValue(m_values.Tarif);
            m_edAvance->setValue(m_values.Avance);
            m_edTva->setValue(m_values.Tva);
            m_edRemise->setValue(m_values.Remise);
            m_edCaution->setValue(m_values.Caution);
            m_edDomage->setValue(m_values.Domage);
            m_edNote->setText(c.notes);
            // A mode outside the combo's range leaves no item selected (index -1), which save then
            // refuses as a missing payment mode.
            m_cmbMP->setCurrentIndex(c.paymentMode >= 0 && c.paymentMode < m_cmbMP->count() ? c.paymentMode
                                                                                            : -1);
            m_edRefMp->setText(c.reference);
            // The stored record is priced straight away, so m_statement and the totals panel match
            // what was loaded.
            ComputePrice();
        }
    } else if (m_preset) {
        // Without a key, a car and period set through presetCarPeriod fill the new contract,
        // together with the car's daily rate; no price is computed for it.
        ShowCar(m_preset->car);
        m_values.Tarif = CurrentCar().TARIF;
        m_edTarif->setValue(m_values.Tarif);
        m_edDateD->setDate(m_preset->dateD);
        m_edHreD->setTime(m_preset->timeD);
        m_edDateF->setDate(m_preset->dateF);
        m_edHreF->setTime(m_preset->timeF);
        showDuration();
    }
    // Runs in every case, so after a reset the panel shows the all-zero statement.
    showStatement();
}

void TfrmContrat::showDuration()
{
    // Days and hours as RentalDuration gives them: whole days before ChargedDays adds any extra
    // day, and 0 and "00" for an end before the start.
    const RentalSpan span =
        RentalDuration(m_edDateD->date(), m_edHreD->time(), m_edDateF->date(), m_edHreF->time());
    m_edNbDays->setText(QString::number(span.days));
    m_edNbHre->setText(span.hoursText());
}

void TfrmContrat::ShowCar(const QString &code)
{
    // The fields show the current car as LoadCurrentCar leaves it; ComputePrice later reads that
    // car's KM as the daily allowance.
    LoadCurrentCar(RentDb::database(), code);
    const CarRecord &car = CurrentCar();
    m_edCarId->setText(car.CODE);
    m_lCar->setText(Rentals::carLabel(car.DESIG, car.IMMAT));
    m_edKmMax->setText(QString::number(car.KM));
}

Rentals::Contract TfrmContrat::contractOnScreen() const
{
    Rentals::Contract c;
    // The number comes from RecordKey, not from the number field. The amounts come from m_values,
    // the values last read by ValidateAmounts or loaded with the record.
    c.number = RecordKey;
    c.date = m_edDateCTR->date();
    c.client = m_edClient->text();
    c.driver1 = m_edChauf1->text();
    c.driver2 = m_edChauf2->text();
    c.car = m_edCarId->text();
    c.dateD = m_edDateD->date();
    c.timeD = m_edHreD->time();
    c.dateF = m_edDateF->date();
    c.timeF = m_edHreF->time();
    c.amounts = m_values;
    c.paymentMode = m_cmbMP->currentIndex();
    c.reference = m_edRefMp->text();
    c.notes = m_edNote->text();
    c.loaded = m_loaded;
    return c;
}

Rentals::AmountTexts TfrmContrat::amountTexts() const
{
    return {m_edKmDep->text(),   m_edKmAr->text(),  m_edKmSup->text(),  m_edPxKmSup->text(),
            m_edTarif->text(),   m_edTva->text(),   m_edRemise->text(), m_edAvance->text(),
            m_edCaution->text(), m_edDomage->text()};
}

bool TfrmContrat::ValidateAmounts()
{
    // The typed amount texts are read into m_values; when a text is refused, its field's error is
    // shown and false is returned.
    if (const auto error = Rentals::ValidateAmounts(amountTexts(), &m_values)) {
        showFieldError(*error);
        return false;
    }
    return true;
}

void TfrmContrat::ComputePrice()
{
    // The duration is redisplayed first, so the days shown match the period being priced.
    showDuration();
    // Priced from the screen's contract with the current car's KM as the daily allowance. Any
    // warning is shown once, then the computed excess kilometres replace the field's text.
    m_statement = Rentals::contractPrice(contractOnScreen(), CurrentCar().KM);
    if (!m_statement.warning.isEmpty())
        prompt().message(m_statement.warning);
    m_edKmSup->setText(QString::number(m_statement.KmSup));
    showStatement();
}

void TfrmContrat::showStatement()
{
    // The panel's number and client copy the screen's fields as they stand when the statement is
    // shown.
    m_lNumCtr->setText(m_edNumCtr->text());
    m_lClient1->setText(m_lClient->text());
    const QMap<QString, QString> texts = Rentals::statementTexts(m_statement);
    // Only names found in m_panel get a text; a text with no matching label is skipped.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (QLabel *label = m_panel.value(it.key()))
            label->setText(it.value());
}

void TfrmContrat::btnCalculClick()
{
    // The amounts are read first, so the price is computed only from values that passed.
    if (ValidateAmounts())
        ComputePrice();
}

void TfrmContrat::btnOkClick()
{
    // The context menu's Valider also lands here, so the button's enabled state gates both.
    if (!m_btnOk->isEnabled())
        return;
    runSave([this] { save(); });
}

void TfrmContrat::save()
{
    // Checks in the screen's order, the first failure stopping the save: checkContract on the
    // number, client, first driver, car and period, then the amounts, the payment mode, and the
    // insurance cover.
    Rentals::ContractInput in;
    in.ownNumber = m_edNumCtr->text();
    in.client = m_edClient->text();
    in.driver1 = m_edChauf1->text();
    in.car = m_edCarId->text();
    in.period = readRentalPeriod({m_edDateCTR, m_edDateD, m_edHreD, m_edDateF, m_edHreF}, m_edDateD, m_edHreD,
                                 m_edDateF, m_edHreF);

    const QSqlDatabase db = RentDb::database();
    std::optional<FieldError> problem;
    {
        // The wait cursor covers only the database check; the scope guard restores it however the
        // block is left.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        problem = Rentals::checkContract(db, in);
    }
    if (problem)
        return showFieldError(*problem);
    if (!ValidateAmounts())
        return;
    if (m_cmbMP->currentIndex() < 0)
        return showFieldError(
            {QStringLiteral("Le mode de paiement est manquant !"), QStringLiteral("cmbMP")});
    // confirmInsuranceCover decides from the car and the return date; a false answer ends the save
    // with nothing written.
    if (!Rentals::confirmInsuranceCover(db, in.car, in.period.dateF))
        return;

    if (prompt().confirm(QStringLiteral("Enregistrer le contrat ?"))) {
        QString number;
        QString error;
        // A failure that comes back with an empty message shows nothing here.
        if (!Rentals::saveContract(db, contractOnScreen(), m_workYear, &number, &error)) {
            if (!error.isEmpty())
                ShowError(error);
            return;
        }
        // The number the record was stored under becomes the key for the reload.
        RecordKey = number;
    }
    // Reached both after a save and after a declined confirmation: the screen reloads from
    // RecordKey either way, so edits are dropped when the user declined.
    LoadRecord(RecordKey);
}

void TfrmContrat::btnCancelClick()
{
    // Cancelling reloads the stored record, or a new contract's defaults and any preset.
    LoadRecord(RecordKey);
}

void TfrmContrat::btnCloseClick()
{
    reject();
}

void TfrmContrat::btnDetailsClick()
{
    TfrmDetCtr details(this);
    // The details show the last computed statement, not amounts typed since then.
    details.fill(m_edNumCtr->text(), m_lClient->text(), m_statement);
    ExecModal(&details);
}

void TfrmContrat::btnFindRsrvClick()
{
    TfrmListReserv picker(this);
    picker.PickMode = true;
    ExecModal(&picker);
    // Closing the picker without a choice leaves the screen as it was.
    if (picker.PickedCode.isEmpty())
        return;
    // The contract takes the reservation's place: saved under its number, in state "C".
    RecordKey = picker.PickedCode;
    LoadRecord(RecordKey);
    // The drivers are replaced by the loaded client's pair, whatever the record held.
    FillDrivers();
}

void TfrmContrat::btnFindClientClick()
{
    TfrmListClient picker(this);
    picker.PickMode = true;
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    // A client whose PickedIdPiece is not "0" needs drivers; without them the error is shown, but
    // the client is still taken.
    if (picker.PickedIdPiece != QLatin1String("0") && !ClientHasDrivers(picker.PickedCode))
        ShowError(QStringLiteral("Ce client n'a pas de permis de conduire ni de chauffeur !"));
    warnIfBlackListed(picker.PickedCode);
    m_edClient->setText(picker.PickedCode);
    m_lClient->setText(picker.PickedName);
    // Picking a client resets the drivers to that client's pair.
    FillDrivers();
}

bool TfrmContrat::ClientHasDrivers(const QString &code) const
{
    bool has = false;
    QString error;
    // If the lookup fails, its message is shown; has started out false.
    if (!Records::ClientHasDrivers(RentDb::database(), code, &has, &error))
        ShowError(error);
    return has;
}

void TfrmContrat::FillDrivers()
{
    Records::DriverPair drivers;
    QString error;
    // If the lookup fails, the current drivers stay.
    if (!Records::ClientDrivers(RentDb::database(), m_edClient->text(), &drivers, &error)) {
        ShowError(error);
        return;
    }
    // Drivers of a client chosen before never stay behind.
    m_edChauf1->setText(drivers.code1);
    m_lChauf1->setText(drivers.name1);
    m_edChauf2->setText(drivers.code2);
    m_lChauf2->setText(drivers.name2);
}

QString TfrmContrat::LookupDriverName(const QString &code) const
{
    // Names are looked up within the client on screen, which is why LoadRecord fills the client
    // field before the driver names.
    return Records::DriverName(RentDb::database(), m_edClient->text(), code);
}

void TfrmContrat::btnChauf1Click()
{
    TfrmListDriver picker(this);
    picker.PickMode = true;
    // The picker is given the client on screen, code and name.
    picker.ClientCode = m_edClient->text();
    picker.ClientName = m_lClient->text();
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    m_edChauf1->setText(picker.PickedCode);
    m_lChauf1->setText(picker.PickedName);
}

void TfrmContrat::btnChauf2Click()
{
    if (m_edChauf1->text().isEmpty())
        return ShowFieldError(QStringLiteral("Il faut d'abord choisir le 1er chauffeur !"), m_btnChauf1);
    // Cleared before the picker opens, so cancelling, or choosing the first driver again, leaves
    // no second driver.
    m_edChauf2->clear();
    m_lChauf2->clear();
    TfrmListDriver picker(this);
    picker.PickMode = true;
    picker.ClientCode = m_edClient->text();
    picker.ClientName = m_lClient->text();
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    if (picker.PickedCode == m_edChauf1->text())
        return ShowFieldError(QStringLiteral("Vous avez choisi le même chauffeur !"), m_btnChauf2);
    m_edChauf2->setText(picker.PickedCode);
    m_lChauf2->setText(picker.PickedName);
}

void TfrmContrat::btnFindCarClick()
{
    TfrmListCars picker(this);
    picker.PickMode = true;
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    ShowCar(picker.PickedCode);
    // The daily rate field takes the picked car's rate; m_values takes it only when the amounts
    // are next read.
    m_edTarif->setValue(CurrentCar().TARIF);
}

void TfrmContrat::btnFactClick()
{
    // Lines written under an empty number would belong to no contract.
    const QString number = m_edNumCtr->text().trimmed();
    if (number.isEmpty()) {
        ShowError(QStringLiteral("Veuillez d'abord enregistrer le contrat !"));
        return;
    }
    QString error;
    // Lines come from the last computed statement (billed days, excess kilometres) and from
    // m_values, not from edits typed since; the kilometres are passed as int.
    if (!GenerateInvoiceLines(RentDb::database(), number, m_statement.NbDays, m_values.Tarif, m_values.Tva,
                              int(m_statement.KmSup), m_values.TarifKmSup, m_values.Domage, &error)) {
        ShowError(error);
        return;
    }
    // The header is taken from the screen as it shows now, with the same trimmed number the lines
    // were generated under.
    InvoiceHeader header;
    header.number = number;
    header.date = m_edDateCTR->date().toString(QStringLiteral("dd/MM/yyyy"));
    header.client = m_lClient->text();
    header.payment = m_cmbMP->currentText();
    header.reference = m_edRefMp->text();
    TfrmFact invoice(this);
    invoice.RecordKey = number;
    invoice.setHeader(header);
    ExecModal(&invoice);
}

void TfrmContrat::navigate(int step)
{
    if (!Navigate)
        return;
    // Navigate gives the key one step away; an empty key means there is no record there, and the
    // screen stays. Otherwise loading the other record drops unsaved edits.
    const QString key = Navigate(step);
    if (key.isEmpty())
        return;
    RecordKey = key;
    LoadRecord(RecordKey);
}

void TfrmContrat::navigatePrior()
{
    navigate(-1);
}

void TfrmContrat::navigateNext()
{
    navigate(+1);
}

void TfrmContrat::printPaymentVoucher()
{
    Reports::PaymentVoucher voucher;
    voucher.number = m_edNumCtr->text();
    voucher.clientName = m_lClient->text();
    // Built from the days and hours fields as shown and from the last computed amount to pay.
    voucher.duration = Rentals::voucherDurationText(m_edNbDays->text(), m_edNbHre->text());
    voucher.amountToPay = m_statement.APayer;
    voucher.placeDate = CompanyParameters().Ville + QStringLiteral(", le ") +
                        m_edDateCTR->date().toString(QStringLiteral("dd/MM/yyyy"));
    // The builder captures the local voucher by reference and always reports success.
    previewReport(
        this,
        [&voucher](Reports::Document *doc, QString *) {
            *doc = Reports::paymentVoucherDocument(voucher, Reports::Company::current());
            return true;
        },
        voucher.number);
}

QMap<QString, QString> TfrmContrat::priceDetailTexts() const
{
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("lNoCtr"), m_lNumCtr->text());
    texts.insert(QStringLiteral("lNom"), m_lClient1->text());
    // The report's lDuree takes the days label; every other panel label passes under its own name.
    texts.insert(QStringLiteral("lDuree"), m_panel.value(QStringLiteral("lNbDays"))->text());
    for (auto it = m_panel.cbegin(); it != m_panel.cend(); ++it)
        if (it.key() != QLatin1String("lNbDays"))
            texts.insert(it.key(), it.value()->text());
    return texts;
}

void TfrmContrat::printPriceDetail()
{
    // The texts are those the panel shows, so the printout matches the statement last displayed.
    const QMap<QString, QString> texts = priceDetailTexts();
    previewReport(
        this,
        [&texts](Reports::Document *doc, QString *) {
            *doc = Reports::priceDetailDocument(texts, Reports::Company::current());
            return true;
        },
        m_edNumCtr->text());
}
