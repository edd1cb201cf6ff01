/*
 * Shows and edits one car's upkeep. LoadRecord fills read-only labels (car, policy, current
 * reading) and the editable insurance end and four change readings from the database, and keeps
 * the loaded row in m_loaded. The OK button runs save, which checks the date, then the readings
 * through Owner::validateUpkeepReadings, then the car key, and writes with Records::SaveUpkeep
 * before accepting. FormShow loads from RecordKey, so RecordKey must be set before the screen is
 * shown.
 */
#include "tfrmentretien.h"

#include "core/prompt.h"
#include "records/carrecords.h"
#include "records/upkeeprecords.h"
#include "store/rentdb.h"
#include "upkeep.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"
#include "widgets/widgetfielderror.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QString readingText(const std::optional<qint64> &km)
{
    // An absent reading shows as an empty field, which validateUpkeepReadings reads back as no
    // reading, so a load and save round-trips it.
    return km ? QString::number(*km) : QString();
}

QLineEdit *readingEdit(QWidget *parent, const char *name)
{
    QLineEdit *edit = newLineEdit(parent, name, 9);
    // Readings are numbers, so they are right-aligned like the figures in the labels.
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

} // namespace

TfrmEntretien::TfrmEntretien(QWidget *parent) : EntryScreen(parent)
{
    setObjectName(QStringLiteral("frmEntretien"));
    setWindowTitle(QStringLiteral("Entretien"));

    m_lCar = new QLabel(this);
    m_lCar->setObjectName(QStringLiteral("lCar"));
    QFont bold = m_lCar->font();
    bold.setBold(true);
    m_lCar->setFont(bold);
    m_lPolice = new QLabel(this);
    m_lPolice->setObjectName(QStringLiteral("lPolice"));
    m_lKmActuel = new QLabel(this);
    m_lKmActuel->setObjectName(QStringLiteral("lKmActuel"));
    m_edDateExpAss = new DateEdit(this, QStringLiteral("edDateExpAss"));
    m_edKmVdgMoteur = readingEdit(this, "edKmVdgMoteur");
    m_edKmVdgBoite = readingEdit(this, "edKmVdgBoite");
    m_edKmFltHuile = readingEdit(this, "edKmFltHuile");
    m_edKmFltCarb = readingEdit(this, "edKmFltCarb");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Véhicule : "), m_lCar);
    form->addRow(QStringLiteral("Police d'assurance : "), m_lPolice);
    form->addRow(QStringLiteral("Fin d'assurance : "), m_edDateExpAss);
    form->addRow(QStringLiteral("Kilométrage actuel : "), m_lKmActuel);
    form->addRow(QStringLiteral("Vidange moteur à (km) : "), m_edKmVdgMoteur);
    form->addRow(QStringLiteral("Vidange boîte à (km) : "), m_edKmVdgBoite);
    form->addRow(QStringLiteral("Filtre à huile à (km) : "), m_edKmFltHuile);
    form->addRow(QStringLiteral("Filtre à carburant à (km) : "), m_edKmFltCarb);

    const ValidateRow buttons = newValidateRow(this);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    // The width is at least 440 pixels and the height is what the layout asks for; the size is
    // fixed so the dialog cannot be stretched.
    setFixedSize(qMax(440, sizeHint().width()), sizeHint().height());

    const QList<QWidget *> fields{m_edDateExpAss, m_edKmVdgMoteur, m_edKmVdgBoite, m_edKmFltHuile,
                                  m_edKmFltCarb};
    watchFields(fields);
    enterMovesOn(fields);
    enableWhenModified({m_btnOk});
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmEntretien::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmEntretien::btnCancelClick);
}

void TfrmEntretien::FormShow()
{
    LoadRecord(RecordKey);
    m_edDateExpAss->setFocus();
}

void TfrmEntretien::LoadRecord(const QString &car)
{
    // The scope object lives until LoadRecord returns, so every field update below happens inside
    // it.
    LoadScope loading(this);
    // Cleared first so that a load that fails leaves no row from a previous car to be passed back
    // on save.
    m_loaded.clear();
    const QSqlDatabase db = RentDb::database();
    QString error;
    Records::CarData data;
    bool carFound = false;
    if (!Records::LoadCar(db, car, &data, &carFound, &error))
        ShowError(error);
    m_lCar->setText(
        carFound
            ? QStringLiteral("%1 - %2 - %3").arg(data.code, data.designation.trimmed(), data.plate.trimmed())
            : QStringLiteral("????"));
    // Three cases: no car gives an empty label; a valid policy end shows the number (or "sans
    // numéro" when blank) with the date; otherwise the end is shown as missing.
    m_lPolice->setText(!carFound ? QString()
                       : data.policyEnd.isValid()
                           ? QStringLiteral("%1, valable jusqu'au %2")
                                 .arg(data.policy.trimmed().isEmpty() ? QStringLiteral("sans numéro")
                                                                      : data.policy.trimmed(),
                                      data.policyEnd.toString(QStringLiteral("dd/MM/yyyy")))
                           : QStringLiteral("fin non renseignée"));
    qint64 reading = 0;
    if (!Records::ReadCarReading(db, car, &reading, &error))
        ShowError(error);
    // Zero or below, including a read that failed and left the initial 0, shows as unknown.
    m_lKmActuel->setText(reading > 0 ? QStringLiteral("%1 km").arg(reading)
                                     : QStringLiteral("inconnu (aucun retour enregistré)"));

    Records::UpkeepData upkeep;
    bool found = false;
    if (!Records::LoadUpkeep(db, car, &upkeep, &found, &error))
        ShowError(error);
    // Taken even when no upkeep row was found; save hands it back so the store can tell whether
    // the row changed since.
    m_loaded = upkeep.loaded;
    m_edDateExpAss->setDate(upkeep.insuranceEnd);
    m_edKmVdgMoteur->setText(readingText(upkeep.engineOil));
    m_edKmVdgBoite->setText(readingText(upkeep.gearboxOil));
    m_edKmFltHuile->setText(readingText(upkeep.oilFilter));
    m_edKmFltCarb->setText(readingText(upkeep.fuelFilter));
}

void TfrmEntretien::btnOkClick()
{
    runSave([this] { save(); });
}

void TfrmEntretien::save()
{
    // The checks follow screen order: the date first, then the four readings, and only then the
    // car key, so field errors are reported before a missing car.
    if (!m_edDateExpAss->problem().isEmpty())
        return ShowFieldError(m_edDateExpAss->problem(), m_edDateExpAss);
    Records::UpkeepData upkeep;
    upkeep.car = RecordKey.trimmed();
    upkeep.insuranceEnd = m_edDateExpAss->date();
    const Owner::UpkeepReadings in{m_edKmVdgMoteur->text(), m_edKmVdgBoite->text(), m_edKmFltHuile->text(),
                                   m_edKmFltCarb->text()};
    // On an error, upkeep keeps its readings unset and the message names the field to focus; on
    // success all four readings are written into upkeep.
    if (const auto error = Owner::validateUpkeepReadings(in, &upkeep))
        return showFieldError(*error);
    if (upkeep.car.isEmpty())
        return ShowError(
            QStringLiteral("Aucun véhicule n'est choisi : l'entretien ne peut être enregistré !"));
    upkeep.loaded = m_loaded;
    QString error;
    if (!Records::SaveUpkeep(RentDb::database(), &upkeep, &error)) {
        ShowError(error);
        return;
    }
    QCoreApplication::processEvents();
    accept();
}

void TfrmEntretien::btnCancelClick()
{
    // Closing without saving discards every edit, since nothing is written before save.
    reject();
}
