#pragma once

#include "store/recordmapper.h"
#include "widgets/widgetentryscreen.h"

class DateEdit;
class QLineEdit;
class QPushButton;

// "Dépense": one expense; a save closes it.
class TfrmDepense : public EntryScreen
{
    Q_OBJECT
public:
    explicit TfrmDepense(QWidget *parent = nullptr);

    // In: the expense to edit, empty for a new one. Out: the expense saved (unchanged when none was).
    QString RecordKey;

    void LoadRecord(const QString &code);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();

private:
    // The record as loaded: its save is refused if another counter changed it since.
    Records::LoadedRow m_loaded;
    void save();

    DateEdit *m_edDateDep;
    QLineEdit *m_edLibelle, *m_edMontant;
    QPushButton *m_btnOk, *m_btnCancel;
};
