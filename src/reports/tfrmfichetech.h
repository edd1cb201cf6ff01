#pragma once

#include <QDialog>

class QComboBox;
class DateEdit;
class QPushButton;

// Asks which inspection (departure or return) and its date, then previews the sheet.
class TfrmFicheTech : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFicheTech(QWidget *parent = nullptr);

    QString RecordKey;

    // "AU DEPART DU 15/03/2024" from the chosen entry and date.
    QString inspectionLine() const;
    void btnOkClick();

private:
    QComboBox *m_cmbDepRet;
    DateEdit *m_edDateFT;
    QPushButton *m_btnOk, *m_btnCancel;
};
