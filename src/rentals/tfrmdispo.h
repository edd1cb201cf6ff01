#pragma once

#include "freecars.h"
#include "widgets/widgetfirstshow.h"

class DateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TimeEdit;

// "Véhicules disponibles": the cars free over a period, with their daily rate, allowance and
// the price of the period. Enter starts a new reservation of the chosen car for the period,
// Ctrl+Enter (or F6) a new contract.
class TfrmDispo : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmDispo(QWidget *parent = nullptr);

    const Rentals::FreeCarList &freeCars() const { return m_list; }
    // The car of the current row, empty when none.
    QString currentCar() const;

public slots:
    void FormShow() override;
    // Reads the list again for the period and filter on screen.
    void refresh();
    void btnReserveClick();
    void btnContratClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openForCar(bool contract);

    DateEdit *m_edDateD, *m_edDateF;
    TimeEdit *m_edHreD, *m_edHreF;
    QLineEdit *m_edFiltre;
    QLabel *m_lDuree;
    QTableWidget *m_grdDispo;
    QPushButton *m_btnReserve, *m_btnContrat, *m_btnClose;
    Rentals::FreeCarList m_list;
    RentalPeriod m_period;
};
