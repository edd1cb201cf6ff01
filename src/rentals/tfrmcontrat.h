#pragma once

#include "contractentry.h"
#include "pricing.h"
#include "widgets/widgetentryscreen.h"

#include <QMap>

#include <functional>
#include <optional>

class DateEdit;
class MoneyEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TimeEdit;

// "Contrat": one rental contract, new or existing, with its drivers, car, period, readings,
// amounts and payment, the price statement on the right. Checks the car's availability
// before it saves the record in state "C".
class TfrmContrat : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmContrat(QWidget *parent = nullptr);

    // In: the number of the record to show, empty for a new one. Out: the number saved under.
    QString RecordKey;
    // Set by a list that opens the screen: moves the list's current row by step (-1, +1) and
    // returns that row's number, empty when the list cannot move. Unset: no navigation.
    std::function<QString(int step)> Navigate;

    const Rentals::ContractAmounts &workingValues() const { return m_values; }

    // A new contract for that car (its rate) over that period, applied when the screen loads
    // with no record.
    void presetCarPeriod(const QString &car, const QDate &dateD, const QTime &timeD, const QDate &dateF,
                         const QTime &timeF);

    void LoadRecord(const QString &key);
    bool ValidateAmounts();
    void ComputePrice();
    void FillDrivers();
    QString LookupDriverName(const QString &code) const;
    bool ClientHasDrivers(const QString &code) const;
    void warnIfBlackListed(const QString &code);
    void ShowCar(const QString &code);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();
    void btnCloseClick();
    void btnCalculClick();
    void btnDetailsClick();
    void btnFindRsrvClick();
    void btnFindClientClick();
    void btnChauf1Click();
    void btnChauf2Click();
    void btnFindCarClick();
    void btnFactClick();
    void navigatePrior();
    void navigateNext();
    void printPaymentVoucher();
    void printPriceDetail();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void save();
    void navigate(int step);
    void showDuration();
    void showStatement();
    void buildMenus();
    Rentals::Contract contractOnScreen() const;
    Rentals::AmountTexts amountTexts() const;
    // The totals panel's texts under the price detail's label names.
    QMap<QString, QString> priceDetailTexts() const;

    QLineEdit *m_edNumCtr, *m_edClient, *m_edChauf1, *m_edChauf2, *m_edNbDays, *m_edNbHre, *m_edNote,
        *m_edCarId, *m_edKmDep, *m_edKmAr, *m_edKmMax, *m_edKmSup, *m_edRefMp;
    QLabel *m_lClient, *m_lChauf1, *m_lChauf2, *m_lCar;
    DateEdit *m_edDateCTR, *m_edDateD, *m_edDateF;
    TimeEdit *m_edHreD, *m_edHreF;
    MoneyEdit *m_edPxKmSup, *m_edTarif, *m_edTva, *m_edDomage, *m_edRemise, *m_edAvance, *m_edCaution;
    QComboBox *m_cmbMP;
    QPushButton *m_btnFindRsrv, *m_btnFindClient, *m_btnChauf1, *m_btnChauf2, *m_btnFindCar;
    QPushButton *m_btnCalcul, *m_btnDetails, *m_btnOk, *m_btnCancel, *m_btnPlan, *m_btnPlanning1, *m_btnPrint,
        *m_btnMenu, *m_btnClose;
    QToolButton *m_btnPrior, *m_btnNext;
    QMap<QString, QLabel *> m_panel;
    QLabel *m_lNumCtr, *m_lClient1;
    QMenu *m_popMnPrint, *m_popMnCtr;

    Rentals::ContractAmounts m_values;
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    PriceStatement m_statement;
    int m_workYear = 0;
    std::optional<Rentals::Contract> m_preset;
};
