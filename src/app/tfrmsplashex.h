#pragma once

#include <QDialog>

// The about box.
class TfrmSplashEx : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSplashEx(QWidget *parent = nullptr);
};
