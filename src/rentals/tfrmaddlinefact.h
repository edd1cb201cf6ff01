#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class QLineEdit;
class QPushButton;

// "Ligne facture": one line of a contract's invoice; a save closes it.
class TfrmAddLineFact : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmAddLineFact(QWidget *parent = nullptr);

    // In: the rental number of the line's invoice.
    QString ContractNumber;
    // In: the line code, empty for a new line. Out: the code the line was saved under.
    QString RecordKey;

    void LoadRecord();

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();

    QLineEdit *m_edDesig, *m_edQte, *m_edTarif, *m_edTva, *m_edTot;
    QPushButton *m_btnOk, *m_btnCancel;
};
