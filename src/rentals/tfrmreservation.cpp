/*
 * Edits one reservation. The constructor builds and lays out the client, car and period fields and
 * wires their signals. The preset methods fill a new record before the screen shows, and FormShow
 * loads the record named by RecordKey before it turns on reactions to period edits. The period
 * fields and the day count drive each other: a period change recomputes the days and hours shown,
 * and a typed day count moves the return date. The flags m_settingDays and m_movingEndDate stop
 * each side from re-triggering the other. Saving checks the input, asks its confirmations, writes
 * the record and reloads it under the number it was saved with.
 */
#include "tfrmreservation.h"

#include "core/clock.h"
#include "core/numbertext.h"
#include "core/prompt.h"
#include "core/recordhelpers.h"
#include "insurancecover.h"
#include "masters/tfrmlistcars.h"
#include "masters/tfrmlistclient.h"
#include "records/carrecords.h"
#include "records/clientrecords.h"
#include "records/codes.h"
#include "rentalrules.h"
#include "reports/reportjobs.h"
#include "reports/tfrmpreview.h"
#include "reservationentry.h"
#include "store/rentdb.h"
#include "widgetrentalperiod.h"
#include "widgets/screencommands.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetdecimalcomma.h"
#include "widgets/widgetlengthlimit.h"
#include "widgets/widgetmodal.h"
#include "widgets/widgettimeedit.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace
{

// The day count the field holds: three digits.
constexpr int DayCountDigits = 3;
// This is the upper bound that readCount accepts for the day count, the largest value the
// three-digit field can hold.
constexpr qint64 MaxDayCount = 999;

// Every money field gets the same treatment: right-aligned, width capped at 140, and the
// decimal-comma rule installed.
QLineEdit *amountEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = newLineEdit(parent, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaximumWidth(140);
    installDecimalCommaRule(e);
    return e;
}

// Lets only digits (and editing keys) into a count field.
class DigitsOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    // Swallows a key press whose text starts with a printable character unless that text is
    // exactly one digit. For example, "a" or "-" is dropped and "7" passes. Keys with empty or
    // non-printable text, such as arrows or Backspace, go through to the field.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() &&
                !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Enter on a picker button opens its picker, as Space does.
class EnterClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    // This filter is installed only on the car picker button, so the cast to QPushButton holds.
    // Return or Enter clicks the button and is consumed, so the key goes no further.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                static_cast<QPushButton *>(watched)->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TfrmReservation::TfrmReservation(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmReservation"));
    setWindowTitle(QStringLiteral("Réservation"));

    m_edClient = newReadOnlyEdit(this, "edClient");
    m_edClient->setMaximumWidth(80);
    m_btnFindClient =
        newButton(this, "btnFindClient", QStringLiteral("..."), QStringLiteral("Sélectionner un client"));
    m_btnNewClient =
        newButton(this, "btnNewClient", QStringLiteral("+"), QStringLiteral("Ajouter un nouveau client"));
    for (QPushButton *b : {m_btnFindClient, m_btnNewClient})
        b->setFixedWidth(32);
    m_lNomClient = newNameLabel(this, "lNomClient");
    m_lNomClient->setMinimumWidth(260);
    m_edAvance = amountEdit(this, "edAvance");

    m_edCarId = newReadOnlyEdit(this, "edCarId");
    m_edCarId->setMaximumWidth(80);
    m_btnFindCar =
        newButton(this, "btnFindCar", QStringLiteral("..."), QStringLiteral("Sélectionner un véhicule"));
    m_btnFindCar->setFixedWidth(32);
    m_lCar = newNameLabel(this, "lCar");
    m_lCar->setMinimumWidth(260);
    m_edImmat = newReadOnlyEdit(this, "edImmat");
    m_edImmat->setMaximumWidth(160);
    m_edTarif = amountEdit(this, "edTarif");

    // Entry::Required means none of the four period fields may be left empty. The screen keeps its
    // own pointers to the fields and lays them out itself.
    const RentalPeriodFields periodFields(this, RentalPeriodFields::Entry::Required);
    m_edDateD = periodFields.dateD;
    m_edHreD = periodFields.timeD;
    m_edDateF = periodFields.dateF;
    m_edHreF = periodFields.timeF;
    m_edNbDays = newLineEdit(this, "edNbDays");
    // A longer text is refused whole, never cut into another number.
    limitLength(m_edNbDays, DayCountDigits, LimitOverflow::RefuseWhole);
    // The hour count is display only; showDuration fills it from the dates and times.
    m_edNbHre = newReadOnlyEdit(this, "edNbHre");
    m_edNbHre->setMaxLength(2);
    // Each filter is parented to its edit, so it is destroyed together with that edit.
    for (QLineEdit *e : {m_edNbDays, m_edNbHre}) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(60);
        e->installEventFilter(new DigitsOnly(e));
    }
    m_btnPlanning = newButton(this, "btnPlanning", QStringLiteral("Planning"));

    // The number a reservation is saved under, shown as soon as it has one.
    m_edNumRes = newReadOnlyEdit(this, "edNumRes");
    m_edNumRes->setMaximumWidth(90);
    m_btnPrint = newButton(this, "btnPrint", QStringLiteral("Imprimer"));
    m_btnOk = newButton(this, "btnOk", QStringLiteral("Valider"));
    m_btnCancel = newButton(this, "btnCancel", QStringLiteral("Annuler"));
    m_btnClose = newButton(this, "btnClose", QStringLiteral("Fermer"));

    auto *client = new QGroupBox(QStringLiteral("Client"), this);
    auto *clientGrid = new QGridLayout(client);
    clientGrid->addWidget(new QLabel(QStringLiteral("Code : "), client), 0, 0);
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(m_edClient);
    clientRow->addWidget(m_btnFindClient);
    clientRow->addWidget(m_btnNewClient);
    clientRow->addWidget(m_lNomClient, 1);
    clientGrid->addLayout(clientRow, 0, 1, 1, 3);
    clientGrid->addWidget(new QLabel(QStringLiteral("Avance : "), client), 1, 0);
    clientGrid->addWidget(m_edAvance, 1, 1);
    clientGrid->setColumnStretch(3, 1);

    auto *car = new QGroupBox(QStringLiteral("Véhicule"), this);
    auto *carGrid = new QGridLayout(car);
    carGrid->addWidget(new QLabel(QStringLiteral("Code : "), car), 0, 0);
    auto *carRow = new QHBoxLayout;
    carRow->addWidget(m_edCarId);
    carRow->addWidget(m_btnFindCar);
    carRow->addWidget(m_lCar, 1);
    carGrid->addLayout(carRow, 0, 1, 1, 3);
    carGrid->addWidget(new QLabel(QStringLiteral("Immatr. : "), car), 1, 0);
    carGrid->addWidget(m_edImmat, 1, 1);
    carGrid->addWidget(new QLabel(QStringLiteral("Tarif : "), car), 1, 2, Qt::AlignRight);
    carGrid->addWidget(m_edTarif, 1, 3);
    carGrid->setColumnStretch(4, 1);

    auto *period = new QGroupBox(QStringLiteral("Réservation"), this);
    auto *periodGrid = new QGridLayout(period);
    periodGrid->addWidget(new QLabel(QStringLiteral("Du : "), period), 0, 0);
    periodGrid->addWidget(m_edDateD, 0, 1);
    periodGrid->addWidget(new QLabel(QStringLiteral("à : "), period), 0, 2, Qt::AlignRight);
    periodGrid->addWidget(m_edHreD, 0, 3);
    periodGrid->addWidget(new QLabel(QStringLiteral("Nb Jours : "), period), 0, 4, Qt::AlignRight);
    periodGrid->addWidget(m_edNbDays, 0, 5);
    periodGrid->addWidget(new QLabel(QStringLiteral("Au : "), period), 1, 0);
    periodGrid->addWidget(m_edDateF, 1, 1);
    periodGrid->addWidget(new QLabel(QStringLiteral("à : "), period), 1, 2, Qt::AlignRight);
    periodGrid->addWidget(m_edHreF, 1, 3);
    periodGrid->addWidget(new QLabel(QStringLiteral("Nb Hres : "), period), 1, 4, Qt::AlignRight);
    periodGrid->addWidget(m_edNbHre, 1, 5);
    periodGrid->addWidget(m_btnPlanning, 0, 6, 2, 1);
    periodGrid->setColumnStretch(6, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("N° : "), this));
    buttons->addWidget(m_edNumRes);
    buttons->addWidget(m_btnPrint);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(client);
    layout->addWidget(car);
    layout->addWidget(period);
    layout->addLayout(buttons);
    setMinimumWidth(620);

    // Tab follows the counter's order: client, advance, car, rate, period, count.
    setTabOrder(m_btnFindClient, m_btnNewClient);
    setTabOrder(m_btnNewClient, m_edAvance);
    setTabOrder(m_edAvance, m_btnFindCar);
    setTabOrder(m_btnFindCar, m_edTarif);
    setTabOrder(m_edTarif, m_edDateD);
    setTabOrder(m_edDateD, m_edHreD);
    setTabOrder(m_edHreD, m_edDateF);
    setTabOrder(m_edDateF, m_edHreF);
    setTabOrder(m_edHreF, m_edNbDays);
    setTabOrder(m_edNbDays, m_btnPlanning);
    setTabOrder(m_btnPlanning, m_btnOk);

    // The nine watched fields feed the screen's modified state, and Valider and Annuler are tied
    // to that state.
    watchFields(
        {m_edClient, m_edCarId, m_edAvance, m_edTarif, m_edDateD, m_edHreD, m_edDateF, m_edHreF, m_edNbDays});
    enableWhenModified({m_btnOk, m_btnCancel});
    enterMovesOn({m_edAvance, m_edTarif, m_edDateD, m_edHreD, m_edDateF, m_edHreF, m_edNbDays, m_edNbHre});
    // Moving on passes over buttons; without a car, its picker is the next thing to fill.
    connect(m_edAvance, &QLineEdit::returnPressed, this, [this] {
        if (m_edCarId->text().isEmpty())
            m_btnFindCar->setFocus(Qt::TabFocusReason);
    });
    m_btnFindCar->installEventFilter(new EnterClicks(m_btnFindCar));
    // The print button is re-evaluated on every change of the modified state, and once here for
    // the initial state.
    connect(this, &EntryScreen::modifiedChanged, this, &TfrmReservation::updatePrintButton);
    updatePrintButton();

    // Both handlers also run on changes made by code, not only on typing. This is why they check
    // m_reacting, m_settingDays and m_movingEndDate before doing anything.
    periodFields.connectChanged(this, &TfrmReservation::periodChanged);
    connect(m_edNbDays, &QLineEdit::textChanged, this, &TfrmReservation::dayCountChanged);

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmReservation::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmReservation::btnCancelClick);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmReservation::btnCloseClick);
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmReservation::btnPrintClick);
    connect(m_btnPlanning, &QPushButton::clicked, this, &TfrmReservation::btnPlanningClick);
    connect(m_btnFindClient, &QPushButton::clicked, this, &TfrmReservation::btnFindClientClick);
    connect(m_btnNewClient, &QPushButton::clicked, this, &TfrmReservation::btnNewClientClick);
    connect(m_btnFindCar, &QPushButton::clicked, this, &TfrmReservation::btnFindCarClick);
}

// All presets run inside a LoadScope. The day count "2" written here is replaced when FormShow
// calls LoadRecord, because LoadRecord always ends with showDuration recomputing the count from
// the dates.
void TfrmReservation::presetNew(Money advance)
{
    LoadScope presetting(this);
    const QDate today = Clock::today();
    m_edClient->clear();
    m_lNomClient->clear();
    m_edCarId->clear();
    m_lCar->clear();
    m_edImmat->clear();
    m_edTarif->setText(QStringLiteral("0.00"));
    m_edDateD->setDate(today);
    m_edHreD->setTime(QTime(8, 0));
    m_edNbDays->setText(QStringLiteral("2"));
    m_edNbHre->setText(QStringLiteral("0"));
    m_edDateF->setDate(today.addDays(1));
    m_edHreF->setTime(QTime(8, 0));
    m_edAvance->setText(advance.toText());
}

// Overrides whatever period presetNew set: the given day at 8:00 to the next day at 8:00.
void TfrmReservation::presetCar(const QString &code, const QString &designation, const QString &plate,
                                Money rate, const QDate &day)
{
    LoadScope presetting(this);
    m_edCarId->setText(code);
    m_lCar->setText(designation);
    m_edImmat->setText(plate);
    m_edTarif->setText(rate.toText());
    m_edDateD->setDate(day);
    m_edHreD->setTime(QTime(8, 0));
    m_edDateF->setDate(day.addDays(1));
    m_edHreF->setTime(QTime(8, 0));
}

void TfrmReservation::presetPeriod(const QDate &dateD, const QTime &timeD, const QDate &dateF,
                                   const QTime &timeF)
{
    LoadScope presetting(this);
    m_edDateD->setDate(dateD);
    m_edHreD->setTime(timeD);
    m_edDateF->setDate(dateF);
    m_edHreF->setTime(timeF);
}

// LoadRecord runs while m_reacting is still false, so the loaded or preset dates neither recompute
// the count through periodChanged nor move the return date through dayCountChanged. Edits made
// after this point do react.
void TfrmReservation::FormShow()
{
    LoadRecord(RecordKey);
    m_reacting = true;
    // The first thing left to fill; a reservation opened from the list starts on its advance.
    if (m_edClient->text().isEmpty())
        m_btnFindClient->setFocus();
    else if (m_edCarId->text().isEmpty())
        m_btnFindCar->setFocus();
    else
        m_edAvance->setFocus();
    // Opened again later, a black-listed client's record warns as when the client was picked.
    if (!RecordKey.isEmpty())
        warnIfBlackListed(m_edClient->text());
}

// m_showsContract and m_loaded are reset first, so a key that is not found keeps nothing from an
// earlier record. When the record is not found, the fields keep their current values and only the
// number field is cleared.
void TfrmReservation::LoadRecord(const QString &key)
{
    LoadScope loading(this);
    m_showsContract = false;
    m_loaded.clear();
    if (!key.isEmpty()) {
        const QSqlDatabase db = RentDb::database();
        Rentals::Reservation r;
        bool found = false;
        QString error;
        if (!Rentals::loadReservation(db, key, &r, &found, &error))
            ShowError(error);
        if (found) {
            m_edClient->setText(r.clientCode);
            m_lNomClient->setText(LookupClientName(db, r.clientCode));
            m_edCarId->setText(r.car);
            // The designation and plate come from the car's current data, but the rate shown is
            // the one stored with the reservation.
            LoadCurrentCar(db, r.car);
            m_lCar->setText(CurrentCar().DESIG);
            m_edImmat->setText(CurrentCar().IMMAT);
            m_edTarif->setText(r.rate.toText());
            m_edDateD->setDate(r.dateD);
            m_edHreD->setTime(r.timeD);
            m_edDateF->setDate(r.dateF);
            m_edHreF->setTime(r.timeF);
            m_edAvance->setText(r.advance.toText());
            m_showsContract = r.isContract;
            m_loaded = r.loaded;
        }
        m_edNumRes->setText(found ? key : QString());
    } else {
        m_edNumRes->clear();
    }
    // The counts are recomputed and the print button re-evaluated whether or not a record was
    // found, since RecordKey may differ from the last load.
    showDuration();
    updatePrintButton();
}

// m_settingDays is raised around the writes so that dayCountChanged ignores the text change they
// cause. The scope guard lowers the flag on every exit path.
void TfrmReservation::showDuration()
{
    const RentalSpan span =
        RentalDuration(m_edDateD->date(), m_edHreD->time(), m_edDateF->date(), m_edHreF->time());
    m_settingDays = true;
    const auto done = qScopeGuard([this] { m_settingDays = false; });
    m_edNbDays->setText(QString::number(span.days));
    m_edNbHre->setText(span.hoursText());
}

void TfrmReservation::periodChanged()
{
    // Returns early before the screen is shown, and while dayCountChanged is itself moving the
    // return date. Without the second check, typing "3" would set the end date, which would fire
    // this method and rewrite the count field in the middle of typing.
    if (!m_reacting || m_movingEndDate)
        return;
    showDuration();
}

// An emptied field becomes "0" and is selected. Otherwise the count must read as a whole number
// from 0 to 999. The return date becomes the start date plus that many days, while the return time
// is left as it was. For example, a start on day 10 with "3" typed gives a return on day 13.
void TfrmReservation::dayCountChanged()
{
    if (!m_reacting || m_settingDays)
        return;
    QString text = m_edNbDays->text();
    if (text.trimmed().isEmpty()) {
        m_settingDays = true;
        m_edNbDays->setText(QStringLiteral("0"));
        // Selected, so that the digits typed next replace it rather than follow it.
        m_edNbDays->selectAll();
        m_settingDays = false;
        text = QStringLiteral("0");
    }
    qint64 days = 0;
    // If the count cannot be read, the error is shown and the return date stays where it was.
    if (!NumberText::readCount(text, 0, MaxDayCount, &days)) {
        ShowError(QStringLiteral("Le nombre de jours doit être numérique !"));
        return;
    }
    m_movingEndDate = true;
    const auto done = qScopeGuard([this] { m_movingEndDate = false; });
    m_edDateF->setDate(m_edDateD->date().addDays(days));
    // The screen is marked modified explicitly, since the change came from the count field rather
    // than from the date field alone.
    setModified(true);
}

void TfrmReservation::updatePrintButton()
{
    // Printing is offered only for a record that has been saved and has no unsaved change.
    // btnPrintClick checks the same state again before it prints.
    m_btnPrint->setEnabled(!isModified() && !RecordKey.isEmpty());
}

void TfrmReservation::btnOkClick()
{
    runSave([this] { save(); });
}

// The steps run in a fixed order: the contract confirmation, building the input, the checks under
// a wait cursor, insurance cover, the zero-advance question, the final confirmation, then the
// write and reload. Any refusal along the way returns and leaves the screen as it is.
void TfrmReservation::save()
{
    if (m_showsContract && !prompt().confirm(Rentals::contractAsReservationQuestion()))
        return;
    // The name is trimmed on screen too, so the saved name matches what the screen shows.
    m_lNomClient->setText(m_lNomClient->text().trimmed());
    Rentals::ReservationInput in;
    in.ownNumber = RecordKey;
    in.clientName = m_lNomClient->text();
    in.car = m_edCarId->text();
    // All four fields are checked, and the first unreadable one is carried in in.period as its
    // field problem.
    in.period = readRentalPeriod({m_edDateD, m_edHreD, m_edDateF, m_edHreF}, m_edDateD, m_edHreD, m_edDateF,
                                 m_edHreF);
    in.advance = m_edAvance->text();
    in.rate = m_edTarif->text();

    const QSqlDatabase db = RentDb::database();
    Rentals::ReservationAmounts amounts;
    std::optional<FieldError> problem;
    {
        // The wait cursor covers only checkReservation. The guard restores the cursor when the
        // block ends.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        problem = Rentals::checkReservation(db, in, &amounts);
    }
    // A field problem is shown on its field and stops the save.
    if (problem)
        return showFieldError(*problem);
    if (!Rentals::confirmInsuranceCover(db, in.car, in.period.dateF))
        return;

    // When the advance is zero and the user declines to go on, focus returns to the advance field.
    if (amounts.advance.isZero() && !prompt().confirm(Rentals::noAdvanceQuestion())) {
        m_edAvance->setFocus();
        return;
    }
    if (!prompt().confirm(QStringLiteral("Enregistrer la réservation ?")))
        return;

    // Rate and advance are taken from the checked amounts, not from the raw field text. The loaded
    // row goes with the record for the save.
    Rentals::Reservation reservation;
    reservation.number = RecordKey;
    reservation.clientCode = m_edClient->text();
    reservation.clientName = m_lNomClient->text();
    reservation.car = m_edCarId->text();
    reservation.dateD = in.period.dateD;
    reservation.dateF = in.period.dateF;
    reservation.timeD = in.period.timeD;
    reservation.timeF = in.period.timeF;
    reservation.rate = amounts.rate;
    reservation.advance = amounts.advance;
    reservation.loaded = m_loaded;
    const Rentals::ReservationTerms terms = Rentals::currentReservationTerms();

    Rentals::Reservation saved;
    QString error;
    // A failure that comes with an empty message shows nothing.
    if (!Rentals::saveReservation(db, reservation, terms, &saved, &error)) {
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    // Reloading under the saved number shows the new number, refreshes the counts and, once
    // nothing is modified, enables printing.
    RecordKey = saved.number;
    LoadRecord(RecordKey);
}

void TfrmReservation::btnCancelClick()
{
    // For a saved record, reloading discards unsaved edits by reading the stored values again.
    LoadRecord(RecordKey);
}

void TfrmReservation::btnCloseClick()
{
    reject();
}

void TfrmReservation::btnPrintClick()
{
    if (!m_btnPrint->isEnabled())
        return;
    const QString key = RecordKey;
    previewReport(
        this,
        [&key](Reports::Document *doc, QString *error) {
            return Reports::buildReservationVoucher(RentDb::database(), key, doc, error);
        },
        key);
}

void TfrmReservation::btnPlanningClick()
{
    openScreen(ScreenCommand::Planning, this);
}

// An empty code is skipped. If the blacklist lookup fails, its error is shown in place of the
// warning.
void TfrmReservation::warnIfBlackListed(const QString &code)
{
    if (code.isEmpty())
        return;
    bool listed = false;
    QString error;
    if (!Records::ClientIsBlackListed(RentDb::database(), code, &listed, &error))
        ShowError(error);
    else if (listed)
        prompt().warning(QStringLiteral("Ce client est sur la liste noire !"));
}

// Cancelling or picking an empty code leaves the client unchanged. After a pick, focus moves to
// the advance with its text selected, so typing replaces it. The blacklist warning comes last,
// after the fields are filled.
void TfrmReservation::btnFindClientClick()
{
    TfrmListClient picker(this);
    picker.PickMode = true;
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    m_edClient->setText(picker.PickedCode);
    m_lNomClient->setText(picker.PickedName);
    m_edAvance->setFocus();
    m_edAvance->selectAll();
    warnIfBlackListed(picker.PickedCode);
}

// The new client is taken only when no client is on screen yet; otherwise the returned code is
// ignored. An empty returned code clears nothing visible, and warnIfBlackListed skips it.
void TfrmReservation::btnNewClientClick()
{
    const ScreenResult client = openScreen(ScreenCommand::NewClient, this);
    if (!m_edClient->text().isEmpty())
        return;
    m_edClient->setText(client.code);
    m_lNomClient->setText(client.name);
    warnIfBlackListed(client.code);
}

// A pick loads the car and overwrites the rate with the car's current tariff. Focus then goes to
// the rate with its text selected, so the rate can be changed at once.
void TfrmReservation::btnFindCarClick()
{
    TfrmListCars picker(this);
    picker.PickMode = true;
    if (ExecModal(&picker) != QDialog::Accepted || picker.PickedCode.isEmpty())
        return;
    const QSqlDatabase db = RentDb::database();
    LoadCurrentCar(db, picker.PickedCode);
    m_edCarId->setText(picker.PickedCode);
    m_lCar->setText(CurrentCar().DESIG);
    m_edImmat->setText(CurrentCar().IMMAT);
    m_edTarif->setText(CurrentCar().TARIF.toText());
    m_edTarif->setFocus();
    m_edTarif->selectAll();
}
