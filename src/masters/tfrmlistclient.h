#pragma once

#include "widgets/widgetlistscreen.h"

// "Clients": browse and edit the clients, or pick one (PickMode).
class TfrmListClient : public TfrmMasterList
{
    Q_OBJECT
public:
    explicit TfrmListClient(QWidget *parent = nullptr);

    QString PickedIdPiece;

protected:
    void prepareList() override;
    void addRecord() override;
    void modifyRecord() override;
    void deleteRecord() override;
    void takePicked(bool picked) override;
};
