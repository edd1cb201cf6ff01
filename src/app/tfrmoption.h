#pragma once

#include "core/companyparams.h"
#include "widgets/widgetfirstshow.h"

#include <QVector>

class QLineEdit;
class MoneyEdit;

// The company parameters screen: edits the parameters file (on the agency server, the parameters
// stored there); OK writes them and reloads the parameters.
class TfrmOption : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmOption(const QString &paramsFilePath, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void btnOkClick();
    void btnCancelClick();

protected:
private:
    // A text field of the record with its edit box and the caption its messages name it by.
    struct TextField {
        QString CompanyParametersRecord::*field;
        QLineEdit *edit;
        QString caption;
    };

    QLineEdit *addEdit(const char *objectName);
    const TextField &textField(QString CompanyParametersRecord::*field) const;

    QString m_path;
    // On the agency server the parameters are read from and saved to its database.
    bool m_inDatabase = false;
    QLineEdit *m_edClient, *m_edStatut, *m_edCapital, *m_edAdr, *m_edVille, *m_edFax, *m_edTel, *m_edMob,
        *m_edRC, *m_edMF, *m_edRIB, *m_edAI, *m_edFormule;
    MoneyEdit *m_edTva, *m_edPxKmSup;
    QVector<TextField> m_textFields;
};
