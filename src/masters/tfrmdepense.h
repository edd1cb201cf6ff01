#pragma once

#include <QDialog>

class DateEdit;
class QLineEdit;
class QPushButton;

// "Dépense": one expense; a save closes it.
class TfrmDepense : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDepense(QWidget *parent = nullptr);

    // In: the expense to edit, empty for a new one. Out: the expense saved (unchanged when none was).
    QString RecordKey;

    void LoadRecord(const QString &code);

public slots:
    void FormShow();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:

    bool m_shown = false;
    DateEdit *m_edDateDep;
    QLineEdit *m_edLibelle, *m_edMontant;
    QPushButton *m_btnOk, *m_btnCancel;
};
