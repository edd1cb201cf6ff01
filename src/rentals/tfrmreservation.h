#pragma once

#include "core/money.h"
#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

#include <QDate>

class DateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TimeEdit;

// "Réservation": one reservation (a rental record in state "R"), new or existing: client,
// car, period, daily rate and advance. Checks the car's availability before it saves.
class TfrmReservation : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmReservation(QWidget *parent = nullptr);

    // In: the number of the record to show, empty for a new one. Out: the number saved under.
    QString RecordKey;

    // Presets of a new reservation (main window, list): no client, no car, rate 0.00, today
    // 8:00 to tomorrow 8:00, the advance given. Presets never count as changes.
    void presetNew(Money advance);
    // Preset car of the monthly view: code, designation, plate and rate, from the chosen day
    // at 8:00 to the next day at 8:00.
    void presetCar(const QString &code, const QString &designation, const QString &plate, Money rate,
                   const QDate &day);

    // A whole period for the preset car (the free cars' list): start and end moments.
    void presetPeriod(const QDate &dateD, const QTime &timeD, const QDate &dateF, const QTime &timeF);

    void LoadRecord(const QString &key);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();
    void btnCloseClick();
    void btnPrintClick();
    void btnPlanningClick();
    void btnFindClientClick();
    void btnNewClientClick();
    void btnFindCarClick();

private:
    void save();
    void periodChanged();
    void dayCountChanged();
    void showDuration();
    void updatePrintButton();
    void warnIfBlackListed(const QString &code);

    QLineEdit *m_edClient, *m_edAvance, *m_edCarId, *m_edImmat, *m_edTarif, *m_edNbDays, *m_edNbHre,
        *m_edNumRes;
    QLabel *m_lNomClient, *m_lCar;
    DateEdit *m_edDateD, *m_edDateF;
    TimeEdit *m_edHreD, *m_edHreF;
    QPushButton *m_btnFindClient, *m_btnNewClient, *m_btnFindCar, *m_btnPlanning, *m_btnPrint, *m_btnOk,
        *m_btnCancel, *m_btnClose;
    // Set once shown: the caller's presets before that do not move the end date.
    bool m_reacting = false;
    bool m_settingDays = false;
    bool m_movingEndDate = false;
    // The record on screen is stored as a contract.
    bool m_showsContract = false;
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
};
