#pragma once

#include "planninggrid.h"
#include "planningmove.h"
#include "widgets/widgetfirstshow.h"

#include <QVector>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QPushButton;
class PlanCarList;
class PlanDayHeader;
class PlanCanvas;
class QTimer;
class RentalChangeListener;

// "Planning": the fleet's month, one band per car and one bar per rental record that overlaps
// the month, placed by day and hour; today's column marked. The column width is kept between
// openings. A filter keeps the matching cars; a double-click on a bar opens its record, and a
// bar dragged moves its rental in time or onto another car, or by its right end changes the
// return, once the move is checked and confirmed. A rental saved or deleted at another counter
// draws the month again where the user is.
class TfrmNew_Plan : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmNew_Plan(QWidget *parent = nullptr);

    int PlanYear() const { return m_month.year; }
    int PlanMonth() const { return m_month.month; }
    int PlanColWidth() const { return m_colWidth; }
    const PlanningGrid::Layout &layout() const { return m_layout; }
    // The bar text of a record of the month shown.
    QString barText(int rental) const;
    // The cars shown, those the filter keeps.
    const QVector<PlanningGrid::Car> &cars() const { return m_cars; }
    const QVector<PlanningGrid::Rental> &rentals() const { return m_rentals; }
    // The row of a record's bar, -1 when it has none.
    int rowOfRental(int rental) const;

    void SetPeriod(int year, int month);
    void DrawPlanning();
    void ClearPlanning();
    void AdjacentMonthTab(bool forward);

public slots:
    void FormShow() override;
    void UpDown1Click();
    void btn_PlusClick();
    void btn_MinusClick();
    void monthTabClick(int month);
    // Hover of a bar: its text in the information line, where it stays.
    void showInfo(int rental);
    // Keeps the cars that match the filter's text.
    void applyFilter();
    // Opens the record of the bar in its screen, then draws the month again.
    void openRental(int rental);
    // A bar let go after a drag from press to release (content points): checked, asked, saved.
    void dropRental(int rental, PlanningMove::Mode mode, const QPoint &press, const QPoint &release);
    // A rental saved elsewhere: the month is drawn again shortly, once for a burst of saves.
    void otherCounterSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    bool handleKey(QObject *watched, QKeyEvent *event);
    void markTab();
    void zoomTo(int width);
    void redrawKeepingView();

    PlanningGrid::Month m_month;
    int m_colWidth = PlanningGrid::DefaultColWidth;
    QVector<PlanningGrid::Car> m_allCars;
    QVector<PlanningGrid::Car> m_cars;
    QVector<PlanningGrid::Rental> m_rentals;
    QHash<QString, QString> m_designations;
    PlanningGrid::Layout m_layout;

    QLabel *m_pnlExer, *m_lInfos, *m_statusW;
    QLineEdit *m_edFiltre;
    QSpinBox *m_upDown;
    QVector<QLabel *> m_tabs;
    QPushButton *m_btnClose;
    QToolButton *m_btnPlus, *m_btnMinus;
    PlanCarList *m_grdCars;
    PlanDayHeader *m_grdDays;
    PlanCanvas *m_scrollBox;
    RentalChangeListener *m_changes = nullptr;
    QTimer *m_redrawLater;
};
