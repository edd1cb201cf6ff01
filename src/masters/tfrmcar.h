#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class QLineEdit;
class QPushButton;

// "Fiche véhicule": one car of the fleet. A successful save closes it.
class TfrmCar : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmCar(QWidget *parent = nullptr);

    // In: the car to edit, empty for a new one. Out: the car saved (empty when none was).
    QString RecordKey;

    void LoadRecord(const QString &code);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();
    // The car's upkeep; a new car is saved first.
    void btnEntretienClick();

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();

    QLineEdit *m_edCode, *m_edDesig, *m_edImmat, *m_edMarque, *m_edNoSerie, *m_edTarif, *m_edKmDay,
        *m_edNoPolice, *m_edDateD, *m_edDateF;
    QPushButton *m_btnOk, *m_btnCancel;
};
