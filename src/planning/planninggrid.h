#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <QVector>

class QSqlDatabase;

// The planning grid's data and geometry: the fleet's cars one band each, the month's rental
// records one bar each, in pixels of the grid's content (the day header's top left is the
// origin). The screen paints what these functions return and nothing else.
namespace PlanningGrid
{

constexpr int DefaultColWidth = 28;
constexpr int MinColWidth = 28;
constexpr int MaxColWidth = 100;
constexpr int MinYear = 2000;
constexpr int MaxYear = 2100;
constexpr int HeaderRowHeight = 17;
constexpr int SeparatorTop = 30;
constexpr int FirstBandTop = 42;
constexpr int BandHeight = 35;
constexpr int RowPitch = 37;
constexpr int BarHeight = 29;
// A rental within the same couple of hours would have no width: it keeps this many pixels.
constexpr int MinBarWidth = 6;

struct Car {
    QString code; // trimmed
    QString designation;
    QString plate;
};

struct Rental {
    QString number;
    QString client;
    QString clientName; // "???" when the client has no row
    QString car;
    QDate start, end;
    QString startTime, endTime; // as stored ("HH:MM:SS"), empty when none
    QString state;
    bool isContract() const { return state == QLatin1String("C"); }
};

} // namespace PlanningGrid

// Months of a few thousand records grow and sort their vectors by moving bytes.
Q_DECLARE_TYPEINFO(PlanningGrid::Rental, Q_RELOCATABLE_TYPE);

namespace PlanningGrid
{

struct Month {
    int year = 0;
    int month = 0;
    QDate first() const { return QDate(year, month, 1); }
    QDate last() const { return first().addMonths(1).addDays(-1); }
    int days() const { return first().daysInMonth(); }
};

// Cars by designation (code for equal ones).
QVector<Car> loadCars(const QSqlDatabase &db, QString *error);
// Every record that overlaps the month (a rental running through the whole month included),
// by car then start, with the client's name: one statement, each part on a bounded range of
// one date index.
QVector<Rental> loadMonthRentals(const QSqlDatabase &db, const Month &month, QString *error);

// Hour of a stored time: its first two characters as a number, the fallback when they are
// not one (empty time).
int hourOf(const QString &time, int fallback);

// "Véh.: <car> - Client : <name> du <date> à <time> au <date> à <time>".
QString barText(const Rental &rental, const QString &carDesignation);

struct Bar {
    int rental = -1; // index in the month's records
    QRect rect;
    bool contract = false;
};

// One shape of the drawing; a list of them is painted in its order, the last on top.
struct DrawOp {
    enum Kind { Separator, Band, Bar, Label };
    Kind kind = Separator;
    QRect rect;
    int rental = -1; // bars and labels
    bool contract = false;
};

struct DayColumn {
    int day = 0;
    QString abbrev; // "Dim" .. "Sam"
    QString number;
    bool weekend = false; // drawn silver
};

// The month's header columns, day 1 to the last day; columns after it are not listed.
QVector<DayColumn> dayHeader(const Month &month);

// The bars of the month for one column width: row r holds the bars of cars[r], in start
// order. Records of a car not in the list are left out.
class Layout
{
public:
    Layout() = default;
    Layout(const QVector<Car> &cars, const QVector<Rental> &rentals, const Month &month, int colWidth);

    int colWidth() const { return m_w; }
    int rowCount() const { return m_rows.size(); }
    const QVector<Bar> &barsOfRow(int row) const { return m_rows.at(row); }
    int barCount() const;

    // The geometry of one record in its band (the band's top given).
    static QRect barRect(const Rental &rental, const Month &month, int colWidth, int bandTop);
    static int bandTop(int row) { return FirstBandTop + row * RowPitch; }
    QRect bandRect(int row) const;
    // Left of the separator after day p (1 to the last day).
    int separatorLeft(int p) const { return (m_w + 1) * p + 1; }
    // The opaque text box over a bar: the bar shows as a frame on its sides and top.
    static QRect labelRect(const QRect &bar);
    // The shapes that meet the area, bottom to top: separators (from the header's second row
    // down to the area's bottom at least), bands, every bar, then every label, so that a
    // later bar never hides an earlier record's text.
    QVector<DrawOp> drawOps(const QRect &area) const;
    // Size of the whole content: the header's 32 columns, and every band.
    int contentWidth() const { return 32 * (m_w + 1); }
    int contentHeight() const { return FirstBandTop + m_rows.size() * RowPitch; }

    // Rows whose band meets the vertical span [top, bottom]; first > last when none.
    void rowsBetween(int top, int bottom, int *first, int *last) const;
    // The record whose shape is on top under the point, or -1: labels lie over every bar.
    int rentalAt(const QPoint &point) const;

private:
    int m_w = DefaultColWidth;
    int m_days = 0;
    QVector<QVector<Bar>> m_rows;
};

} // namespace PlanningGrid
