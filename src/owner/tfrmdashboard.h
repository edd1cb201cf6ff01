#pragma once

#include "dashboard.h"
#include "dashboardtables.h"

#include <QDialog>
#include <QImage>

#include <functional>

class DateEdit;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// "Tableau de bord": the owner's figures for a month, a quarter, a year or two dates, in
// tables and charts; each table exports to CSV, everything prints through the preview.
class TfrmDashboard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDashboard(QWidget *parent = nullptr);

    // The period chosen in the fields; false with the message and the field to focus.
    bool chosenPeriod(Owner::Period *period, QString *message, QWidget **field) const;
    const Owner::Dashboard &dashboard() const { return m_dashboard; }
    const QVector<Owner::Table> &tables() const { return m_tables; }
    // The chart of each kind drawn for paper.
    QList<QImage> chartImages() const;

    void btnShowClick();
    void btnCsvClick();
    void btnPrintClick();

    // Seam for tests: the CSV save dialog (an empty name cancels).
    using CsvNameAsker = std::function<QString(QWidget *, const QString &suggested)>;
    static void setCsvNameAsker(CsvNameAsker asker);

private:
    void kindChanged();
    void fillTables();
    void fillCharts();
    void updateButtons();

    QComboBox *m_cmbKind, *m_cmbMonth, *m_cmbQuarter;
    QSpinBox *m_seYear;
    DateEdit *m_edFrom, *m_edTo;
    QPushButton *m_btnShow, *m_btnCsv, *m_btnPrint, *m_btnClose;
    QLabel *m_lPeriod, *m_lSummary;
    QTabWidget *m_tabs;
    QList<QChartView *> m_chartViews;
    QList<QTableWidget *> m_grids;
    Owner::Dashboard m_dashboard;
    QVector<Owner::Table> m_tables;
};

// The three charts of a dashboard: takings against expenses per month, fleet use per month,
// takings by payment mode.
QChart *dashboardChart(const Owner::Dashboard &dashboard, int which);
