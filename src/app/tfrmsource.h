#pragma once

#include "store/datasource.h"
#include "widgets/widgetentryscreen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "Source des données": the local files or the agency server, the server's connection test,
// the move of the local files onto it. The settings take effect at the next start: the
// screens open now keep the source they started with.
class TfrmSource : public EntryScreen
{
    Q_OBJECT
public:
    TfrmSource(const QString &settingsFile, const QString &dataDir, QWidget *parent = nullptr);

    // The settings as the fields give them (the password is never part of them).
    ServerSettings fieldSettings() const;

public slots:
    void FormShow() override;
    void rbSourceClick();
    void btnTesterClick();
    void btnTransfererClick();
    void btnOkClick();
    void btnCancelClick();

private:
    // The first missing or wrong server field: its message shown and the focus put there.
    bool checkServerFields();
    void transfer();
    void save();

    QString m_settingsFile;
    QString m_dataDir;
    QRadioButton *m_rbFichiers, *m_rbServeur;
    QLineEdit *m_edHote, *m_edPort, *m_edBase, *m_edUtilisateur, *m_edMotDePasse;
    QComboBox *m_cbSSL;
    QCheckBox *m_chkSauvegardeAuto;
    QLabel *m_lProgress;
    QProgressBar *m_pBar;
    QPushButton *m_btnTester, *m_btnTransferer, *m_btnOk, *m_btnCancel;
};
