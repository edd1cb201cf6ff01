#pragma once

#include "upkeep.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Alertes": what falls due over the fleet; a row opens its car.
class TfrmAlerts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAlerts(QWidget *parent = nullptr);

    // Reads the alerts again; false with the message shown when the tables cannot be read.
    bool ReloadList();
    const QVector<Owner::Alert> &alerts() const { return m_alerts; }

    void btnOpenClick();
    void btnEntretienClick();

private:
    QString currentCar() const;

    QTableWidget *m_grdAlertes;
    QLabel *m_stBar;
    QPushButton *m_btnOpen, *m_btnEntretien, *m_btnClose;
    QVector<Owner::Alert> m_alerts;
};
