#pragma once

#include <QDialog>

class QLineEdit;

// The locked counter: only the current user's password opens it again. Wrong passwords keep
// it locked, however many.
class TfrmLock : public QDialog
{
    Q_OBJECT
public:
    TfrmLock(const QString &userName, const QString &storedForm, QWidget *parent = nullptr);

public slots:
    void btnOkClick();

protected:
    void reject() override;

private:
    QString m_storedForm;
    QLineEdit *m_edPW;
};
