#pragma once

#include <QDialog>

// A dialog whose FormShow runs once, when it is first shown: the caller sets the screen's
// public fields between construction and exec, so the loading waits for the show.
class FirstShowDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FirstShowDialog(QWidget *parent = nullptr);

public slots:
    virtual void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
