#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class MasterGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Fiche client": one client, its wilaya, identity document, black-list flag and its
// (at most two, from here) drivers. Stays open after each save.
class TfrmClient : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmClient(QWidget *parent = nullptr);

    // In: the client to edit, empty for a new one. Out: the client last saved here.
    QString RecordKey;

    void LoadRecord(const QString &code);
    void UpdateBlackListSign();

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();
    void btnCloseClick();
    void btnWilClick();
    void btnAddDrvClick();
    void btnModifDrvClick();
    void btnDelDrvClick();

protected:
    void escapePressed() override;

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();
    void loadWilayas();
    void openDrivers(const QString &client);
    void setDriverButtons();

    QLineEdit *m_edCode, *m_edNom, *m_edAdr, *m_edTel, *m_edNumPiece, *m_edDatePiece, *m_edAutorite;
    QComboBox *m_cmbVille, *m_cmbPiece;
    QCheckBox *m_chkBlackList;
    QLabel *m_shpBlackList;
    QPushButton *m_btnOk, *m_btnCancel, *m_btnClose, *m_btnWil, *m_btnAddDrv, *m_btnModifDrv, *m_btnDelDrv;
    MasterGrid *m_grdDriver;
};
