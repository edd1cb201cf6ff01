#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Start-up password prompt: OK when the stored password is typed; after the fourth wrong
// attempt of the run it closes with Cancel.
class TfrmGlobalPW : public QDialog
{
    Q_OBJECT
public:
    // storedForm: the stored (hashed) password read at start-up.
    explicit TfrmGlobalPW(const QString &storedForm, QWidget *parent = nullptr);

    // After a correct entry of a password stored in an earlier form: the form to store now
    // (empty otherwise).
    QString upgradedForm() const { return m_upgradedForm; }

public slots:
    void btnOkClick();
    void btnCancelClick();

private:
    QString m_storedForm;
    QString m_upgradedForm;
    QLineEdit *m_edPW;
};
