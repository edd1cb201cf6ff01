#pragma once

#include "widgets/widgetlistscreen.h"

// "Dépenses": the agency's expenses, oldest first, opened on the most recent one.
class TfrmListDepense : public TfrmMasterList
{
    Q_OBJECT
public:
    explicit TfrmListDepense(QWidget *parent = nullptr);

protected:
    void prepareList() override;
    void addRecord() override;
    void modifyRecord() override;
    void deleteRecord() override;
    void afterShow() override;
};
