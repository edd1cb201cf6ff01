#pragma once

#include "widgets/widgetlistscreen.h"

// "Listing des Véhicules": browse and edit the fleet, or pick one car (PickMode).
class TfrmListCars : public TfrmMasterList
{
    Q_OBJECT
public:
    explicit TfrmListCars(QWidget *parent = nullptr);

    QString PickedImmat;

protected:
    void prepareList() override;
    void addRecord() override;
    void modifyRecord() override;
    void deleteRecord() override;
    void takePicked(bool picked) override;
};
