#pragma once

#include "pricing.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QPushButton;

// "Détails du paiement": the contract screen's last price statement, line by line, as the
// customer reads it. It shows; it never calculates.
class TfrmDetCtr : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDetCtr(QWidget *parent = nullptr);

    void fill(const QString &contractNumber, const QString &clientName, const PriceStatement &statement);
    // The label texts under the price detail report's names.
    QMap<QString, QString> reportTexts() const;

public slots:
    void btnPrintClick();

private:
    QMap<QString, QLabel *> m_labels;
    QPushButton *m_btnPrint, *m_btnClose;
};
