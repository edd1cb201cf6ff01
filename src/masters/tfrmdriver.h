#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Fiche chauffeur": one driver of one client. A successful save closes it.
class TfrmDriver : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmDriver(QWidget *parent = nullptr);

    // In: the driver to edit, empty for a new one; receives the new code on a save.
    QString RecordKey;
    QString ClientCode;
    QString ClientName;
    // The client's own identity, offered for import when the client is itself a driver.
    QString ClientNumPiece, ClientDatePiece, ClientAutorite, ClientAdr, ClientTel, ClientWilaya;

    void LoadRecord(const QString &code);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();
    void btnInfosClientClick();

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();

    QLabel *m_lClient;
    QLineEdit *m_edCode, *m_edNom, *m_edDN, *m_edLN, *m_edAdr, *m_edTel, *m_edNationalite, *m_edNumPiece,
        *m_edDatePiece, *m_edAutorite, *m_edNumPsp, *m_edDatePsp, *m_edAutoritePsp;
    QPushButton *m_btnOk, *m_btnCancel, *m_btnInfosClient;
};
