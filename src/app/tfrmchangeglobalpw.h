#pragma once

#include <QDialog>

class QLineEdit;
class InstallationSettings;

// Change of the access password; the former password is checked against the one valid at start-up.
class TfrmChangeGlobalPW : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangeGlobalPW(InstallationSettings *settings, QWidget *parent = nullptr);

public slots:
    void btnOkClick();
    void btnCancelClick();

private:
    InstallationSettings *m_settings;
    QLineEdit *m_edPW;
    QLineEdit *m_edNewPW;
};
