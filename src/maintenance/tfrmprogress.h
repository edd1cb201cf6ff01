#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// Borderless, always-on-top progress window of the maintenance commands.
class TfrmProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);

    QLabel *lblProgress() const { return m_lblProgress; }
    QProgressBar *MyGauge() const { return m_gauge; }

protected:
    // It shows while maintenance works and goes when the work is over, never before.
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_lblProgress;
    QProgressBar *m_gauge;
};
