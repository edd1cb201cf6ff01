#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class DateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Entretien": a car's insurance expiry and the readings at which its next changes fall due,
// beside its current reading; a save closes it.
class TfrmEntretien : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmEntretien(QWidget *parent = nullptr);

    // The car whose upkeep is shown.
    QString RecordKey;

    void LoadRecord(const QString &car);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();

    QLabel *m_lCar, *m_lPolice, *m_lKmActuel;
    DateEdit *m_edDateExpAss;
    QLineEdit *m_edKmVdgMoteur, *m_edKmVdgBoite, *m_edKmFltHuile, *m_edKmFltCarb;
    QPushButton *m_btnOk, *m_btnCancel;
};
