/*
 * A dialog where the user picks a month, quarter, year or date range and computes the dashboard
 * for it. The first tab shows three charts, and each later tab shows one table. btnShowClick is
 * the one place that fills m_dashboard and m_tables. The charts, grids, CSV export and print all
 * read those two, and tab i+1 shows m_tables[i]. Charts are rebuilt from the dashboard each time
 * they are needed: once for the screen views, and again off screen as images for the printed
 * document. An installed CsvNameAsker replaces the save dialog.
 */
#include "tfrmdashboard.h"

#include "core/clock.h"
#include "core/companyparams.h"
#include "core/prompt.h"
#include "dashboarddocument.h"
#include "reports/companyheader.h"
#include "reports/tfrmpreview.h"
#include "store/rentdb.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetdateedit.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Owner;

namespace
{

// A function-local static, so the asker outlives every dialog; an empty function means the
// standard save dialog is used.
TfrmDashboard::CsvNameAsker &csvNameAsker()
{
    static TfrmDashboard::CsvNameAsker asker;
    return asker;
}

// ChartCount must match ChartTitles and the three cases of dashboardChart; ChartTitles.value gives
// an empty title for any other index.
const int ChartCount = 3;
const QStringList ChartTitles = {QStringLiteral("Recettes H.T et dépenses par mois"),
                                 QStringLiteral("Utilisation du parc par mois (%)"),
                                 QStringLiteral("Recettes T.T.C. par mode de paiement")};

// "60 000 000", grouped as the program shows every amount.
QString groupedWhole(double value)
{
    // The value is truncated to a whole number. Blanks are inserted every three digits from the
    // right, stopping before a leading minus: -600000 gives "-600 000", not "- 600 000".
    QString text = QString::number(qint64(value));
    for (qsizetype i = text.size() - 3; i > 0 && text.at(i - 1) != QLatin1Char('-'); i -= 3)
        text.insert(i, QLatin1Char(' '));
    return text;
}

// An amount axis from 0 to a round number above top, its ticks labelled grouped; a value
// axis would print "60000000".
QCategoryAxis *amountAxis(double top, const QColor &color)
{
    // The step is the first of 1, 2, 5, 10, 20, 50 and so on that reaches a fifth of top, and the
    // axis gets as many whole steps as cover top, at least one. For a top of 60 000 000 the fifth
    // is 12 000 000, so the step is 20 000 000 and the ticks are 0, 20 000 000, 40 000 000 and 60
    // 000 000. A top of 0 gives one step of 1.
    double step = 1;
    const double rough = qMax(top, 1.0) / 5;
    for (double unit = 1; step < rough; unit *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (step < rough)
                step = factor * unit;
    auto *axis = new QCategoryAxis;
    // Labels sit on their tick values rather than between them, which lets category labels act as
    // value ticks.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(0);
    int ticks = 0;
    while (ticks * step < top || ticks == 0)
        ++ticks;
    for (int i = 0; i <= ticks; ++i)
        axis->append(groupedWhole(i * step), i * step);
    axis->setRange(0, ticks * step);
    axis->setLabelsColor(color);
    axis->setTruncateLabels(false);
    return axis;
}

} // namespace

// Builds a new chart, which the caller owns. Index 0 gives takings bars with an expenses line, 1
// gives fleet use bars, and any other index gives the payment-mode pie. The bar categories come
// from chartBars, one label per bar.
QChart *dashboardChart(const Dashboard &d, int which)
{
    auto *chart = new QChart;
    chart->setTitle(ChartTitles.value(which));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    const QVector<ChartBar> bars = chartBars(d);
    QStringList categories;
    for (const ChartBar &bar : bars)
        categories << bar.label;
    if (which == 0 || which == 1) {
        auto *x = new QBarCategoryAxis;
        x->append(categories);
        // Beyond half a year the labels no longer fit side by side.
        if (categories.size() > 6)
            x->setLabelsAngle(-90);
        // Charts cut a turned label to the room it guesses, down to "..." alone.
        x->setTruncateLabels(false);
        chart->addAxis(x, Qt::AlignBottom);
        auto *series = new QBarSeries;
        chart->addSeries(series);
        series->attachAxis(x);
        if (which == 0) {
            // Expenses are often a small part of the takings: a line on an axis of their own.
            const QColor takingsColor(40, 110, 180), expensesColor(220, 120, 40);
            auto *takings = new QBarSet(QStringLiteral("Recettes H.T"));
            takings->setColor(takingsColor);
            auto *expenses = new QLineSeries;
            expenses->setName(QStringLiteral("Dépenses"));
            expenses->setPen(QPen(expensesColor, 2));
            expenses->setPointsVisible(bars.size() <= 24);
            // The two maxima size the two axes separately, so small expenses still use the full
            // height of the right-hand axis.
            double topTakings = 0, topExpenses = 0;
            for (int i = 0; i < bars.size(); ++i) {
                *takings << bars.at(i).takings.toDouble();
                expenses->append(i, bars.at(i).expenses.toDouble());
                topTakings = qMax(topTakings, bars.at(i).takings.toDouble());
                topExpenses = qMax(topExpenses, bars.at(i).expenses.toDouble());
            }
            series->append(takings);
            chart->addSeries(expenses);
            expenses->attachAxis(x);
            QCategoryAxis *left = amountAxis(topTakings, takingsColor);
            QCategoryAxis *right = amountAxis(topExpenses, expensesColor);
            chart->addAxis(left, Qt::AlignLeft);
            chart->addAxis(right, Qt::AlignRight);
            series->attachAxis(left);
            expenses->attachAxis(right);
        } else {
            auto *use = new QBarSet(QStringLiteral("Utilisation (%)"));
            use->setColor(QColor(60, 150, 80));
            // use() is scaled by 100 to match the axis, which is fixed at 0 to 100.
            for (const ChartBar &bar : bars)
                *use << bar.use() * 100;
            series->append(use);
            auto *y = new QValueAxis;
            y->setRange(0, 100);
            y->setLabelFormat(QStringLiteral("%.0f %%"));
            chart->addAxis(y, Qt::AlignLeft);
            series->attachAxis(y);
        }
    } else {
        auto *pie = new QPieSeries;
        // Modes without a positive T.T.C. get no slice. Each label shows the mode's share of the
        // period T.T.C. with one decimal: 250 of 1000 shows "25.0 %". With a zero period T.T.C.
        // the share is 0.
        for (int mode = 0; mode < PaymentModeCount; ++mode) {
            const double ttc = d.byMode[mode].ttc.toDouble();
            if (ttc <= 0)
                continue;
            QPieSlice *slice = pie->append(paymentModeText(mode), ttc);
            slice->setLabel(
                QStringLiteral("%1 %2 %")
                    .arg(paymentModeText(mode))
                    .arg(d.takings.ttc.isZero() ? 0.0 : ttc * 100 / d.takings.ttc.toDouble(), 0, 'f', 1));
            slice->setLabelVisible(true);
        }
        chart->addSeries(pie);
        // The slice labels already name each mode, so the legend is hidden.
        chart->legend()->setVisible(false);
    }
    return chart;
}

TfrmDashboard::TfrmDashboard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDashboard"));
    setWindowTitle(QStringLiteral("Tableau de bord"));

    m_cmbKind = new QComboBox(this);
    m_cmbKind->setObjectName(QStringLiteral("cmbPeriode"));
    m_cmbKind->addItems({QStringLiteral("Mois"), QStringLiteral("Trimestre"), QStringLiteral("Année"),
                         QStringLiteral("Entre deux dates")});
    m_cmbMonth = new QComboBox(this);
    m_cmbMonth->setObjectName(QStringLiteral("cmbMois"));
    // The month names come from monthLabel, keeping only its first blank-separated word; the year
    // is only there to make a valid date.
    for (int m = 1; m <= 12; ++m)
        m_cmbMonth->addItem(monthLabel(QDate(2000, m, 1)).section(QLatin1Char(' '), 0, 0));
    m_cmbQuarter = new QComboBox(this);
    m_cmbQuarter->setObjectName(QStringLiteral("cmbTrimestre"));
    m_cmbQuarter->addItems({QStringLiteral("1er trimestre"), QStringLiteral("2e trimestre"),
                            QStringLiteral("3e trimestre"), QStringLiteral("4e trimestre")});
    m_seYear = new QSpinBox(this);
    m_seYear->setObjectName(QStringLiteral("seAnnee"));
    m_seYear->setRange(1990, 2099);
    m_edFrom = new DateEdit(this, QStringLiteral("edDu"));
    m_edTo = new DateEdit(this, QStringLiteral("edAu"));
    m_btnShow = newButton(this, "btnAfficher", QStringLiteral("Afficher"),
                          QStringLiteral("Calculer les chiffres de la période"));
    m_btnCsv = newButton(this, "btnCsv", QStringLiteral("Exporter en CSV"),
                         QStringLiteral("Exporter le tableau affiché"));
    m_btnPrint =
        newButton(this, "btnImprimer", QStringLiteral("Imprimer"), QStringLiteral("Aperçu avant impression"));
    m_btnClose = newButton(this, "btnFermer", QStringLiteral("Fermer"), QStringLiteral("Quitter cet écran"));

    const QDate today = Clock::today();
    m_seYear->setValue(today.year());
    m_cmbMonth->setCurrentIndex(today.month() - 1);
    m_cmbQuarter->setCurrentIndex((today.month() - 1) / 3);
    m_edFrom->setDate(QDate(today.year(), 1, 1));
    m_edTo->setDate(today);
    // Year is the default kind. It is set before currentIndexChanged is connected, so kindChanged
    // is called by hand at the end to hide the unused fields.
    m_cmbKind->setCurrentIndex(2);

    auto *chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel(QStringLiteral("Période : "), this));
    chooser->addWidget(m_cmbKind);
    chooser->addWidget(m_cmbMonth);
    chooser->addWidget(m_cmbQuarter);
    chooser->addWidget(m_seYear);
    chooser->addWidget(new QLabel(QStringLiteral("Du : "), this));
    chooser->addWidget(m_edFrom);
    chooser->addWidget(new QLabel(QStringLiteral("Au : "), this));
    chooser->addWidget(m_edTo);
    chooser->addWidget(m_btnShow);
    chooser->addStretch();

    m_lPeriod = new QLabel(this);
    m_lPeriod->setObjectName(QStringLiteral("lPeriode"));
    QFont big = m_lPeriod->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_lPeriod->setFont(big);
    m_lSummary = new QLabel(this);
    m_lSummary->setObjectName(QStringLiteral("lResume"));
    m_lSummary->setWordWrap(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgTableaux"));
    auto *charts = new QWidget(m_tabs);
    auto *chartGrid = new QGridLayout(charts);
    for (int i = 0; i < ChartCount; ++i) {
        auto *view = new QChartView(charts);
        view->setObjectName(QStringLiteral("chart%1").arg(i + 1));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 260);
        m_chartViews << view;
        chartGrid->addWidget(view, i / 2, i % 2);
    }
    m_tabs->addTab(charts, QStringLiteral("Graphiques"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnCsv);
    buttons->addWidget(m_btnPrint);
    buttons->addStretch();
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(chooser);
    layout->addWidget(m_lPeriod);
    layout->addWidget(m_lSummary);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(1100, 760);

    connect(m_cmbKind, &QComboBox::currentIndexChanged, this, &TfrmDashboard::kindChanged);
    connect(m_btnShow, &QPushButton::clicked, this, &TfrmDashboard::btnShowClick);
    connect(m_btnCsv, &QPushButton::clicked, this, &TfrmDashboard::btnCsvClick);
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmDashboard::btnPrintClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TfrmDashboard::updateButtons);
    kindChanged();
    // With no figures yet, the CSV and print buttons both start disabled.
    updateButtons();
}

void TfrmDashboard::setCsvNameAsker(CsvNameAsker asker)
{
    csvNameAsker() = std::move(asker);
}

// Month shows only for kind 0, quarter only for 1, the year for every kind but the date range, and
// the two dates only for kind 3. The "Du : " and "Au : " labels are found by their text, so
// changing that text in the constructor would stop them from being hidden.
void TfrmDashboard::kindChanged()
{
    const int kind = m_cmbKind->currentIndex();
    m_cmbMonth->setVisible(kind == 0);
    m_cmbQuarter->setVisible(kind == 1);
    m_seYear->setVisible(kind != 3);
    m_edFrom->setVisible(kind == 3);
    m_edTo->setVisible(kind == 3);
    for (QLabel *label : findChildren<QLabel *>())
        if (label->text() == QLatin1String("Du : ") || label->text() == QLatin1String("Au : "))
            label->setVisible(kind == 3);
}

// Kinds 0 to 2 build the period from the year spin box and cannot fail. For the date range both
// dates must be valid and the start must not be after the end. Otherwise message and field (the
// widget to focus) are set, and period is left alone.
bool TfrmDashboard::chosenPeriod(Period *period, QString *message, QWidget **field) const
{
    const int year = m_seYear->value();
    switch (m_cmbKind->currentIndex()) {
    case 0:
        *period = monthPeriod(year, m_cmbMonth->currentIndex() + 1);
        return true;
    case 1:
        *period = quarterPeriod(year, m_cmbQuarter->currentIndex() + 1);
        return true;
    case 2:
        *period = yearPeriod(year);
        return true;
    default:
        break;
    }
    if (!m_edFrom->date().isValid()) {
        *message = QStringLiteral("La date de début de la période est invalide !");
        *field = m_edFrom;
        return false;
    }
    if (!m_edTo->date().isValid()) {
        *message = QStringLiteral("La date de fin de la période est invalide !");
        *field = m_edTo;
        return false;
    }
    if (m_edFrom->date() > m_edTo->date()) {
        *message = QStringLiteral("La date de début de la période est après sa date de fin !");
        *field = m_edFrom;
        return false;
    }
    *period = datesPeriod(m_edFrom->date(), m_edTo->date());
    return true;
}

void TfrmDashboard::btnShowClick()
{
    Period period;
    QString message;
    QWidget *field = nullptr;
    if (!chosenPeriod(&period, &message, &field)) {
        ShowError(message);
        if (field)
            field->setFocus();
        return;
    }
    // The wait cursor is restored before any error box, so the box never shows a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Dashboard d;
    QString error;
    const bool ok = computeDashboard(RentDb::database(), period, CompanyParameters().Formule, &d, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowError(error);
        return;
    }
    // The dashboard and tables are replaced only after a successful compute, so a failed one
    // leaves the previous figures on screen.
    m_dashboard = d;
    m_tables = dashboardTables(d);
    m_lPeriod->setText(d.period.label);
    // The stamp warning is added on its own line only when the stamp formula was found invalid.
    m_lSummary->setText(QStringLiteral("Recettes T.T.C. : %1   H.T : %2   Dépenses : %3   Marge : %4   "
                                       "Utilisation du parc : %5 %   Nouveaux clients : %6%7")
                            .arg(d.takings.ttc.toText().trimmed(), d.takings.htNet.toText().trimmed(),
                                 d.expenses.toText().trimmed(), d.margin().toText().trimmed())
                            .arg(d.fleetShare * 100, 0, 'f', 1)
                            .arg(d.newClients)
                            .arg(d.stampValid
                                     ? QString()
                                     : QStringLiteral("\nLa formule du timbre est incorrecte : "
                                                      "le timbre des factures en espèces est compté à 0.")));
    fillCharts();
    fillTables();
    updateButtons();
}

void TfrmDashboard::fillCharts()
{
    // The new chart is set before the old one is deleted. setChart releases the previous chart
    // instead of freeing it, so it is deleted here, and deleting it first would leave the view
    // pointing at a freed chart.
    for (int i = 0; i < m_chartViews.size(); ++i) {
        QChart *old = m_chartViews.at(i)->chart();
        m_chartViews.at(i)->setChart(dashboardChart(m_dashboard, i));
        delete old;
    }
}

void TfrmDashboard::fillTables()
{
    const int current = m_tabs->currentIndex();
    // Every tab after the charts tab is removed and its grid deleted. Then one grid per table is
    // added in m_tables order, which keeps tab i+1 paired with m_tables[i].
    while (m_tabs->count() > 1) {
        QWidget *page = m_tabs->widget(1);
        m_tabs->removeTab(1);
        delete page;
    }
    m_grids.clear();
    for (const Table &table : std::as_const(m_tables)) {
        auto *grid = new QTableWidget(table.rows.size(), table.headers.size(), m_tabs);
        grid->setObjectName(QStringLiteral("grd_") + table.name);
        grid->setHorizontalHeaderLabels(table.headers);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setAlternatingRowColors(true);
        grid->verticalHeader()->setVisible(false);
        for (int r = 0; r < table.rows.size(); ++r)
            for (int c = 0; c < table.rows.at(r).size(); ++c) {
                const Cell &cell = table.rows.at(r).at(c);
                auto *item = new QTableWidgetItem(displayText(cell));
                item->setTextAlignment((cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                grid->setItem(r, c, item);
            }
        grid->resizeColumnsToContents();
        m_grids << grid;
        m_tabs->addTab(grid, table.title);
    }
    // The open tab stays open when as many tables come back; otherwise the index is clamped to the
    // last tab.
    m_tabs->setCurrentIndex(qBound(0, current, m_tabs->count() - 1));
}

void TfrmDashboard::updateButtons()
{
    // CSV export needs a table tab to be open; print needs computed tables.
    m_btnCsv->setEnabled(m_tabs->currentIndex() > 0 && m_tabs->currentIndex() - 1 < m_tables.size());
    m_btnPrint->setEnabled(!m_tables.isEmpty());
}

QList<QImage> TfrmDashboard::chartImages() const
{
    QList<QImage> images;
    // Each chart is built again in an off-screen view of a fixed 960 by 440 size, so the printed
    // images do not depend on the on-screen view sizes. The view owns its chart, and both are
    // freed at the end of each pass.
    for (int i = 0; i < ChartCount; ++i) {
        QChartView view;
        view.setRenderHint(QPainter::Antialiasing);
        view.setChart(dashboardChart(m_dashboard, i));
        view.resize(960, 440);
        images << view.grab().toImage();
    }
    return images;
}

void TfrmDashboard::btnCsvClick()
{
    // Tab 0 holds the charts, so the table index is the tab index minus one.
    const int index = m_tabs->currentIndex() - 1;
    if (index < 0 || index >= m_tables.size())
        return;
    const Table &table = m_tables.at(index);
    // The suggested path is the Documents folder, then the table name and the period's first and
    // last dates as yyyyMMdd, as in marge_<first>_<last>.csv.
    const QString suggested =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + table.name +
        QLatin1Char('_') + m_dashboard.period.first.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
        m_dashboard.period.last.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
    const QString path =
        csvNameAsker() ? csvNameAsker()(this, suggested)
                       : QFileDialog::getSaveFileName(this, QStringLiteral("Exporter en CSV"), suggested,
                                                      QStringLiteral("Fichiers CSV (*.csv)"));
    // An empty path means the choice was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!writeTableCsv(table, path, &error))
        ShowError(error);
}

void TfrmDashboard::btnPrintClick()
{
    if (m_tables.isEmpty())
        return;
    // The chart images are taken once, before the preview opens. The document is then built from
    // the current dashboard, tables and company name, and the builder always reports success.
    const QList<QImage> charts = chartImages();
    previewReport(
        this,
        [&](Reports::Document *doc, QString *) {
            *doc = dashboardDocument(m_dashboard, m_tables, charts, Reports::Company::current().name);
            return true;
        },
        m_dashboard.period.label);
}
