#pragma once

#include <QWidget>

// Borderless loading window shown while the program starts.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
};
