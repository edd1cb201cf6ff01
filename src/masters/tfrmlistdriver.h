#pragma once

#include "widgets/widgetlistscreen.h"

class QLabel;

// "Chauffeurs": the drivers of one client, to pick one (PickMode) or edit them.
class TfrmListDriver : public TfrmMasterList
{
    Q_OBJECT
public:
    explicit TfrmListDriver(QWidget *parent = nullptr);

    QString ClientCode;
    QString ClientName;

protected:
    void prepareList() override;
    void addRecord() override;
    void modifyRecord() override;
    void deleteRecord() override;

private:
    QLabel *m_lClient;
};
