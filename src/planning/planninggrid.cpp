/*
 * Reads the fleet and the month's rentals and turns them into the grid's geometry.
 * loadMonthRentals returns records ordered by car, then by start. Layout relies on that order to
 * find each car's contiguous run, and stores one Bar per record by its index in that vector, so
 * the same rentals vector must be kept alongside the Layout. drawOps lists the separators, bands,
 * bars and labels that meet an area, in painting order, and rentalAt hit-tests through that same
 * list.
 */
#include "planninggrid.h"

#include "core/sharedvalues.h"
#include "core/sqlvalues.h"
#include "records/carrecords.h"
#include "records/monthrentals.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace PlanningGrid
{

namespace
{

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString timeText(const QString &stored)
{
    // An empty stored time becomes a null QVariant, hence an invalid time, hence empty text in the
    // bar.
    const QTime t = SqlValues::toTime(stored.isEmpty() ? QVariant() : QVariant(stored));
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

} // namespace

QVector<Car> loadCars(const QSqlDatabase &db, QString *error)
{
    QVector<Car> cars;
    const QVector<Records::FleetCar> fleet = Records::ReadFleet(db, error);
    cars.reserve(fleet.size());
    for (const Records::FleetCar &c : fleet)
        cars.append({c.code, c.designation, c.plate});
    return cars;
}

QVector<Rental> loadMonthRentals(const QSqlDatabase &db, const Month &month, QString *error)
{
    QVector<Rental> rentals;
    const QDate first = month.first(), last = month.last();
    QVector<Rental> read;
    read.reserve(4096);
    // On failure, the empty vector is returned and error carries the message; records already read
    // are dropped.
    if (!Records::visitMonthRentals(
            db, first, last,
            [&](const RowView &row) {
                Rental r;
                r.number = row.text(0);
                r.client = row.text(1);
                r.car = row.text(2).trimmed();
                r.start = row.date(3);
                r.end = row.date(4);
                r.startTime = row.text(5);
                r.endTime = row.text(6);
                r.state = row.text(7);
                r.clientName = row.isNull(8) ? QStringLiteral("???") : row.text(8);
                read.append(std::move(r));
            },
            error))
        return rentals;
    // Sorted as places, then moved once: a few thousand records of nine texts each.
    QVector<int> order(read.size());
    // An index vector is sorted instead of the records, so that each record is moved only once
    // afterwards; the stable sort keeps read order for equal car and start.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Rental &x = read.at(a), &y = read.at(b);
        // Car codes were trimmed on read, so the same car with different padding still forms one
        // run.
        return x.car != y.car ? x.car < y.car : x.start < y.start;
    });
    rentals.reserve(read.size());
    for (int i : order)
        rentals.append(std::move(read[i]));
    return rentals;
}

int hourOf(const QString &time, int fallback)
{
    bool ok = false;
    // For example, "08:30:00" gives 8. An empty time gives the fallback: 0 for a start and 24 for
    // an end, so a missing end time runs the bar to the end of its day.
    const int h = time.left(2).toInt(&ok);
    return ok ? h : fallback;
}

QString barText(const Rental &rental, const QString &carDesignation)
{
    return QStringLiteral("Véh.: ") + carDesignation + QStringLiteral(" - Client : ") + rental.clientName +
           QStringLiteral(" du ") + dateText(rental.start) + QStringLiteral(" à ") +
           timeText(rental.startTime) + QStringLiteral(" au ") + dateText(rental.end) +
           QStringLiteral(" à ") + timeText(rental.endTime);
}

QVector<DayColumn> dayHeader(const Month &month)
{
    const QString weekend1 = Shared::dayAbbrev(Shared::WeekendFirstDay);
    const QString weekend2 = Shared::dayAbbrev(Shared::WeekendFirstDay + 1);
    QVector<DayColumn> columns;
    const QDate first = month.first();
    for (int d = 1; d <= month.days(); ++d) {
        // Qt counts Monday 1 .. Sunday 7; the name table counts Sunday 1 .. Saturday 7.
        const int dayOfWeek = first.addDays(d - 1).dayOfWeek() % 7 + 1;
        DayColumn c;
        c.day = d;
        c.abbrev = Shared::dayAbbrev(dayOfWeek);
        c.number = QString::number(d);
        // A day is a weekend when its abbreviation matches one of the two weekend days'
        // abbreviations.
        c.weekend = c.abbrev == weekend1 || c.abbrev == weekend2;
        columns.append(c);
    }
    return columns;
}

Layout::Layout(const QVector<Car> &cars, const QVector<Rental> &rentals, const Month &month, int colWidth)
    : m_w(colWidth), m_days(month.days()), m_rows(cars.size())
{
    // The records come by car: each car's run is found once.
    QHash<QString, QPair<int, int>> runs;
    // Each car's records lie in one block [i, j) because of loadMonthRentals' order; if a car's
    // records were split, the later block would replace the earlier one in runs.
    for (int i = 0; i < rentals.size();) {
        int j = i;
        while (j < rentals.size() && rentals.at(j).car == rentals.at(i).car)
            ++j;
        runs.insert(rentals.at(i).car, {i, j});
        i = j;
    }
    for (int row = 0; row < cars.size(); ++row) {
        const auto run = runs.constFind(cars.at(row).code);
        // A car with no records keeps an empty row; records whose car is not in cars are never
        // placed.
        if (run == runs.constEnd())
            continue;
        QVector<Bar> &bars = m_rows[row];
        for (int i = run->first; i < run->second; ++i)
            bars.append({i, barRect(rentals.at(i), month, m_w, bandTop(row)), rentals.at(i).isContract()});
    }
}

int Layout::barCount() const
{
    int n = 0;
    for (const QVector<Bar> &row : m_rows)
        n += row.size();
    return n;
}

QRect Layout::barRect(const Rental &rental, const Month &month, int colWidth, int bandTop)
{
    // q is the pixels per hour: a column of 28 gives 1 and a column of 48 gives 2; each column is
    // followed by a one-pixel separator.
    const int q = colWidth / 24;
    int d1 = rental.start.day();
    int h1 = hourOf(rental.startTime, 0);
    // A rental that starts before the month is drawn from day 1 at 0h.
    if (rental.start < month.first()) {
        d1 = 1;
        h1 = 0;
    }
    // For example, with a column width of 28, a start on day 3 at 10h gives 2×29 + 1×10 + 2 = 70.
    const int left = (d1 - 1) * (colWidth + 1) + q * h1 + 2;
    // A rental that ends after the month runs to the last day's right edge. Otherwise, for
    // example, an end on day 5 with no time gives 4×29 + 1×24 = 140.
    const int right = rental.end > month.last()
                          ? month.days() * (colWidth + 1)
                          : (rental.end.day() - 1) * (colWidth + 1) + q * hourOf(rental.endTime, 24);
    // A start and end within a few hours of each other can make right ≤ left; the width is then
    // floored at MinBarWidth.
    return QRect(left, bandTop + 3, std::max(right - left, MinBarWidth), BarHeight);
}

QRect Layout::bandRect(int row) const
{
    return QRect(0, bandTop(row), m_days * (m_w + 1), BandHeight);
}

QRect Layout::labelRect(const QRect &bar)
{
    return QRect(bar.left() + 2, bar.top() + 1, bar.width() - 4, BarHeight);
}

QVector<DrawOp> Layout::drawOps(const QRect &area) const
{
    QVector<DrawOp> ops;
    // Separators run at least to the content's bottom, or further down when the area goes past it.
    const int bottom = std::max(contentHeight(), area.bottom() + 1);
    for (int p = 1; p <= m_days; ++p) {
        const QRect rect(separatorLeft(p), SeparatorTop, 1, bottom - SeparatorTop);
        if (rect.intersects(area))
            ops.append({DrawOp::Separator, rect});
    }
    // These start values mean no row when rowsBetween finds none.
    int first = 0, last = -1;
    rowsBetween(area.top(), area.bottom(), &first, &last);
    for (int row = first; row <= last; ++row)
        ops.append({DrawOp::Band, bandRect(row)});
    const int barsFrom = ops.size();
    for (int row = first; row <= last; ++row)
        for (const Bar &bar : m_rows.at(row))
            if (bar.rect.united(labelRect(bar.rect)).intersects(area))
                ops.append({DrawOp::Bar, bar.rect, bar.rental, bar.contract});
    const int barsTo = ops.size();
    // Labels are appended after every bar, in bar order; a bar of 4 pixels or less has no room for
    // text and gets no label.
    for (int i = barsFrom; i < barsTo; ++i) {
        const QRect label = labelRect(ops.at(i).rect);
        if (label.width() > 0)
            ops.append({DrawOp::Label, label, ops.at(i).rental, ops.at(i).contract});
    }
    return ops;
}

void Layout::rowsBetween(int top, int bottom, int *first, int *last) const
{
    *first = std::max(0, (top - FirstBandTop - BandHeight) / RowPitch);
    while (*first < m_rows.size() && bandTop(*first) + BandHeight <= top)
        ++*first;
    *last = bottom < FirstBandTop ? -1 : std::min(int(m_rows.size()) - 1, (bottom - FirstBandTop) / RowPitch);
}

int Layout::rentalAt(const QPoint &point) const
{
    // Uses the same list the painter uses, over a one-pixel area, and scans it from the end, so
    // the shape drawn last wins; a label is therefore found before the bar beneath it.
    const QVector<DrawOp> ops = drawOps(QRect(point, QSize(1, 1)));
    for (int i = ops.size() - 1; i >= 0; --i)
        if (ops.at(i).rental >= 0 && ops.at(i).rect.contains(point))
            return ops.at(i).rental;
    return -1;
}

} // namespace PlanningGrid
