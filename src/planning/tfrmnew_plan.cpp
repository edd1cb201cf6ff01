/*
 * Planning dialog that shows one month of rentals as bars, one band per car, with a year spinner,
 * twelve month tabs, a car filter and zoom buttons. TfrmNew_Plan owns the Layout, the month's
 * rentals and the car lists. PlanCanvas and its PlanDayHeader draw that Layout through a pointer
 * to it, and PlanCarList paints the cars beside the bands at the canvas's vertical offset. The
 * canvas reports hover, double-click and drag back through std::function callbacks set in the
 * constructor. Month, year and zoom changes all end in DrawPlanning, which reloads rentals and
 * cars and then, through applyFilter, rebuilds the Layout and the scroll ranges. A dropped bar is
 * checked, confirmed and saved, then the month is reloaded; saves from other counters bring a
 * delayed redraw that keeps the scroll position.
 */
#include "tfrmnew_plan.h"

#include "core/appcontext.h"
#include "core/clock.h"
#include "core/formplacement.h"
#include "core/prompt.h"
#include "core/sharedvalues.h"
#include "store/rentalchanges.h"
#include "store/rentdb.h"
#include "widgets/screencommands.h"
#include "widgets/widgetformplacement.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

using namespace PlanningGrid;

namespace
{

// Background of the canvas and the header, and the fill of the label boxes.
const QColor ScrollGrey(202, 202, 202);
const QColor BandGreen(225, 254, 222);
// Today: its header cells, and a line at the present hour over the rows.
const QColor TodayYellow(255, 226, 110);
const QColor NowBlue(0, 90, 255);
// The header's two rows and the gap above the first band, kept in view while scrolling.
constexpr int HeaderHeight = FirstBandTop;
// How long a notice from another counter waits for the others of its burst.
constexpr int RedrawDelayMs = 200;

// Paints the ops in list order, so a later op covers an earlier one. Separators and bands share
// the green, a bar takes the contract or reservation colour, and a label is a grey box with the
// rental's text from the callback, wrapped in the small font.
void paintOps(QPainter &p, const QVector<DrawOp> &ops, const std::function<QString(int)> &text)
{
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(8);
    p.setFont(small);
    p.setPen(Qt::black);
    for (const DrawOp &op : ops) {
        switch (op.kind) {
        case DrawOp::Separator:
        case DrawOp::Band:
            p.fillRect(op.rect, BandGreen);
            break;
        case DrawOp::Bar:
            p.fillRect(op.rect, op.contract ? Shared::ContractColor : Shared::ReservationColor);
            break;
        case DrawOp::Label:
            p.fillRect(op.rect, ScrollGrey);
            p.drawText(op.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text(op.rental));
            break;
        }
    }
}

} // namespace

// The day header: the month's columns, scrolled with the bars.
class PlanDayHeader : public QWidget
{
public:
    // The layout is not owned: it is the dialog's own member, which is rebuilt in place on each
    // redraw.
    PlanDayHeader(QWidget *parent, const Layout *layout, std::function<QString(int)> text)
        : QWidget(parent), m_layout(layout), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("grdDays"));
    }
    // Set by SetPeriod for the month shown.
    QVector<DayColumn> columns;
    int colWidth = DefaultColWidth;
    // Horizontal scroll value, that is, the content x at the header's left edge.
    int offset = 0;
    int todayDay = 0; // day of the month shown that is today, 0 when none

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ScrollGrey);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        for (const DayColumn &c : columns) {
            // Columns step by colWidth plus a one-pixel gap. Example: with colWidth 48, day 3
            // starts at 2 × 49 = 98, less the scroll.
            const int left = (c.day - 1) * (colWidth + 1) - offset;
            // Columns wholly out of view are not drawn.
            if (left + colWidth < 0 || left > width())
                continue;
            // Today's colour wins over the weekend grey.
            const QColor back = c.day == todayDay ? TodayYellow
                                : c.weekend       ? QColor(192, 192, 192)
                                                  : Qt::white;
            const QRect top(left, 0, colWidth, HeaderRowHeight);
            const QRect bottom(left, HeaderRowHeight + 1, colWidth, HeaderRowHeight);
            p.fillRect(top, back);
            p.fillRect(bottom, back);
            p.setPen(Qt::black);
            p.drawText(top.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, c.abbrev);
            p.drawText(bottom.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, c.number);
        }
        // The separators run up into the header's second row.
        p.translate(-offset, 0);
        // After the translate, the ops are asked for in content coordinates over the strip the
        // header shows, from content y 0 to the header's height.
        paintOps(p, m_layout->drawOps(QRect(offset, 0, width(), height())), m_text);
    }

private:
    const Layout *m_layout;
    std::function<QString(int)> m_text;
};

// The scrolling area: separators, bands, bars and their labels of the visible rows only.
class PlanCanvas : public QAbstractScrollArea
{
public:
    // The viewport margin leaves room above the viewport for the header, which resizeEvent places
    // there. Mouse tracking gives hover and cursor changes with no button held.
    PlanCanvas(QWidget *parent, const Layout *layout, std::function<QString(int)> text)
        : QAbstractScrollArea(parent), m_layout(layout), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("myScrollBox"));
        header = new PlanDayHeader(this, m_layout, m_text);
        setViewportMargins(0, HeaderHeight, 0, 0);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
    }
    PlanDayHeader *header;
    // Each callback is checked before it is called, so any of them may be left empty.
    std::function<void(int)> hovered;
    std::function<void()> scrolled;
    std::function<void(int)> activated;
    // Content x of the present moment, -1 outside the month shown.
    std::function<int()> nowX;
    // Where the bar would go, and what happens when it is let go.
    std::function<QRect(int rental, PlanningMove::Mode, const QPoint &, const QPoint &)> preview;
    std::function<void(int rental, PlanningMove::Mode, const QPoint &, const QPoint &)> dropped;

    // A drag lasts from a left press on a bar until release, Escape or a double-click.
    bool dragging() const { return m_drag.rental >= 0; }
    // The bar goes back where it was.
    void cancelDrag()
    {
        // The default state has rental −1, which ends dragging().
        m_drag = DragState();
        viewport()->unsetCursor();
        viewport()->update();
    }

    void relayout()
    {
        header->colWidth = m_layout->colWidth();
        // The scroll ranges are the content size less the viewport. The vertical range also drops
        // HeaderHeight, because the content above the first band is drawn by the header, not the
        // viewport.
        horizontalScrollBar()->setRange(0, qMax(0, m_layout->contentWidth() - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        verticalScrollBar()->setRange(
            0, qMax(0, m_layout->contentHeight() - HeaderHeight - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        // One arrow step scrolls by one row.
        verticalScrollBar()->setSingleStep(RowPitch);
        header->offset = horizontalScrollBar()->value();
        header->update();
        viewport()->update();
    }
    // The content point under a viewport point.
    QPoint contentPoint(const QPoint &viewportPoint) const
    {
        // The viewport's top shows content y = scroll value + HeaderHeight, the same mapping
        // paintEvent uses.
        return viewportPoint +
               QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value() + HeaderHeight);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        const QRect vp = viewport()->geometry();
        // Keeps the header in the margin straight above the viewport, with the viewport's width.
        header->setGeometry(vp.left(), vp.top() - HeaderHeight, vp.width(), HeaderHeight);
        relayout();
    }
    void scrollContentsBy(int, int) override
    {
        // The deltas are ignored: the whole view is repainted from the scroll values, and the car
        // list follows through scrolled.
        header->offset = horizontalScrollBar()->value();
        header->update();
        viewport()->update();
        if (scrolled)
            scrolled();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ScrollGrey);
        const int dx = horizontalScrollBar()->value();
        const int dy = verticalScrollBar()->value() + HeaderHeight;
        p.translate(-dx, -dy);
        // Only the ops within the visible rectangle are requested.
        paintOps(p, m_layout->drawOps(QRect(dx, dy, viewport()->width(), viewport()->height())), m_text);
        const int now = nowX ? nowX() : -1;
        // The present-hour line runs from the first band to the content's bottom, and only when
        // there are rows.
        if (now >= 0 && m_layout->rowCount() > 0)
            p.fillRect(QRect(now, FirstBandTop, 1, m_layout->contentHeight() - FirstBandTop), NowBlue);
        // The ghost appears only after the pointer has travelled the drag distance. preview gives
        // an invalid rectangle, and so no ghost, when the placement leaves the month.
        if (dragging() && m_drag.moved && preview) {
            const QRect ghost = preview(m_drag.rental, m_drag.mode, m_drag.press, m_drag.current);
            if (ghost.isValid()) {
                p.setPen(QPen(NowBlue, 2, Qt::DashLine));
                p.setBrush(QColor(0, 90, 255, 50));
                p.drawRect(ghost);
            }
        }
    }
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int rental = m_layout->rentalAt(contentPoint(help->pos()));
            if (rental >= 0)
                QToolTip::showText(help->globalPos(), m_text(rental), viewport());
            else
                QToolTip::hideText();
            // Returning true here stops the base handling of the tooltip event.
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint point = contentPoint(mouse->pos());
            // While the left button is held, moves only feed the drag. moved latches, so going
            // back near the press point still drops.
            if (dragging() && (mouse->buttons() & Qt::LeftButton)) {
                m_drag.current = point;
                m_drag.moved = m_drag.moved ||
                               (point - m_drag.press).manhattanLength() >= QApplication::startDragDistance();
                viewport()->update();
                return true;
            }
            // Hover is reported only over a rental, and the resize cursor shows only over a bar's
            // right end.
            const int rental = m_layout->rentalAt(point);
            if (rental >= 0 && hovered)
                hovered(rental);
            const Bar *bar = barOf(rental);
            if (bar && PlanningMove::onRightEnd(bar->rect, point))
                viewport()->setCursor(Qt::SizeHorCursor);
            else
                viewport()->unsetCursor();
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint point = contentPoint(mouse->pos());
            const int rental = m_layout->rentalAt(point);
            const Bar *bar = barOf(rental);
            // Only a left press on a bar starts a drag; other presses go to the base handler.
            if (mouse->button() == Qt::LeftButton && bar) {
                m_drag.rental = rental;
                m_drag.mode = PlanningMove::onRightEnd(bar->rect, point) ? PlanningMove::Mode::Resize
                                                                         : PlanningMove::Mode::Move;
                m_drag.press = m_drag.current = point;
                m_drag.moved = false;
                viewport()->setCursor(m_drag.mode == PlanningMove::Mode::Resize ? Qt::SizeHorCursor
                                                                                : Qt::ClosedHandCursor);
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease && dragging()) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Copied before cancelDrag resets the state. A release that never reached the drag
            // distance acts as a plain click and drops nothing.
            const DragState drag = m_drag;
            cancelDrag();
            if (drag.moved && dropped)
                dropped(drag.rental, drag.mode, drag.press, contentPoint(mouse->pos()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            const int rental = m_layout->rentalAt(contentPoint(static_cast<QMouseEvent *>(event)->pos()));
            if (rental >= 0 && activated) {
                // Any drag in progress is dropped before the rental's screen opens.
                cancelDrag();
                activated(rental);
            }
            // A double-click is consumed even when it is off every bar.
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    struct DragState {
        int rental = -1;
        PlanningMove::Mode mode = PlanningMove::Mode::Move;
        QPoint press, current;
        bool moved = false;
    };
    // Linear search over every row's bars. Gives null for −1 or a rental with no bar.
    const Bar *barOf(int rental) const
    {
        if (rental < 0)
            return nullptr;
        for (int row = 0; row < m_layout->rowCount(); ++row)
            for (const Bar &bar : m_layout->barsOfRow(row))
                if (bar.rental == rental)
                    return &bar;
        return nullptr;
    }
    DragState m_drag;

    const Layout *m_layout;
    std::function<QString(int)> m_text;
};

// The car list: designation, then plate and code, one row beside each band.
class PlanCarList : public QWidget
{
public:
    // Fixed at the 151-pixel cell plus 2.
    explicit PlanCarList(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("grdCars"));
        setFixedWidth(151 + 2);
        filter = new QLineEdit(this);
        filter->setObjectName(QStringLiteral("edFiltre"));
        filter->setPlaceholderText(QStringLiteral("Filtrer"));
        filter->setToolTip(QStringLiteral(
            "Garder les véhicules dont la désignation, l'immatriculation ou le code contient ce texte"));
        filter->setClearButtonEnabled(true);
    }
    QLineEdit *filter;
    QVector<Car> cars;
    // Vertical scroll value of the canvas, set through its scrolled callback.
    int offset = 0;
    // Top of the first band in this widget (the scrolling area's frame and header).
    int bandsTop = HeaderHeight;
    // The cell text of row r: designation, "\r", plate "  -  " code.
    QString cellText(int row) const
    {
        const Car &c = cars.at(row);
        return c.designation + QLatin1Char('\r') + c.plate + QStringLiteral("  -  ") + c.code;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        // Visible rows: from the row at the scroll offset to the row at the widget's bottom,
        // capped at the last car.
        const int first = offset / RowPitch;
        const int last = qMin(int(cars.size()) - 1, (offset + height() - bandsTop) / RowPitch);
        // The clip keeps scrolled rows off the title and the filter. After clipping ends, the top
        // strip and title are painted again over the rows.
        p.setClipRect(QRect(0, bandsTop, width(), height() - bandsTop));
        for (int r = first; r <= last; ++r) {
            const int top = bandsTop + r * RowPitch - offset;
            const QRect cell(0, top, 151, BandHeight);
            p.fillRect(cell, Qt::white);
            p.setPen(QColor(192, 192, 192));
            p.drawRect(cell.adjusted(0, 0, 0, -1));
            p.setPen(Qt::black);
            // The text is split at '\r' into the designation line and a second line cut to 50
            // characters.
            const QString text = cellText(r).trimmed();
            p.drawText(QRect(3, top + 1, 148, 16), Qt::AlignLeft | Qt::AlignTop,
                       text.section(QLatin1Char('\r'), 0, 0));
            p.drawText(QRect(3, top + 16, 148, 17), Qt::AlignLeft | Qt::AlignTop,
                       text.section(QLatin1Char('\r'), 1).left(50));
        }
        p.setClipping(false);
        p.fillRect(QRect(0, 0, width(), bandsTop), palette().window());
        p.drawText(QRect(3, 0, 148, FilterTop), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Véhicules"));
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The filter sits between the title and the first band, at least 16 pixels high.
        filter->setGeometry(1, FilterTop, 150, std::max(16, bandsTop - FilterTop - 2));
    }

private:
    static constexpr int FilterTop = 16;
};

TfrmNew_Plan::TfrmNew_Plan(QWidget *parent) : FirstShowDialog(parent)
{
    setObjectName(QStringLiteral("frmNew_Plan"));
    setWindowTitle(QStringLiteral("Planning"));
    resize(1100, 700);

    m_pnlExer = new QLabel(this);
    m_pnlExer->setObjectName(QStringLiteral("pnlExer"));
    m_pnlExer->setAlignment(Qt::AlignCenter);
    m_pnlExer->setStyleSheet(
        QStringLiteral("background: black; color: lime; font-size: 22pt; font-weight: bold;"));
    m_pnlExer->setFixedSize(110, 44);
    m_upDown = new QSpinBox(this);
    m_upDown->setObjectName(QStringLiteral("UpDown1"));
    m_upDown->setRange(MinYear, MaxYear);
    m_upDown->setFixedHeight(44);
    // Every value change reloads the year through UpDown1Click. FormShow and the Up/Down keys
    // block this signal and reload once themselves.
    connect(m_upDown, &QSpinBox::valueChanged, this, &TfrmNew_Plan::UpDown1Click);

    auto *top = new QHBoxLayout;
    top->addWidget(m_pnlExer);
    top->addWidget(m_upDown);
    static const char *const captions[] = {"JANVIER", "FEVRIER", "MARS",    "AVRIL",   "MAI",    "JUIN",
                                           "JUILLET", "AOUT",    "SEPTEM.", "OCTOBRE", "NOVEMB", "DECEMB"};
    for (int m = 1; m <= 12; ++m) {
        auto *tab = new QLabel(QString::fromLatin1(captions[m - 1]), this);
        tab->setObjectName(QStringLiteral("lMonth%1").arg(m));
        // eventFilter recognises a tab click from this property, on any watched widget whose Tag
        // is 1 to 12.
        tab->setProperty("Tag", m);
        tab->setAlignment(Qt::AlignCenter);
        tab->setMinimumWidth(62);
        tab->setFixedHeight(44);
        tab->setCursor(Qt::PointingHandCursor);
        tab->installEventFilter(this);
        m_tabs.append(tab);
        top->addWidget(tab);
    }
    top->addStretch();
    m_btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(m_btnClose);

    // The canvas keeps a pointer to m_layout, so rebuilding the member is enough for the canvas to
    // draw the new layout.
    m_scrollBox = new PlanCanvas(this, &m_layout, [this](int rental) { return barText(rental); });
    m_grdDays = m_scrollBox->header;
    m_scrollBox->hovered = [this](int rental) { showInfo(rental); };
    m_scrollBox->activated = [this](int rental) { openRental(rental); };
    m_scrollBox->dropped = [this](int rental, PlanningMove::Mode mode, const QPoint &press,
                                  const QPoint &release) { dropRental(rental, mode, press, release); };
    // Recomputes the placement for each move of the pointer. It gives an invalid rectangle when
    // the rental has no row or the new period lies wholly outside the month. Otherwise the bar is
    // drawn from a copy carrying the new dates and "HH:mm:ss" times, placed in the target row's
    // band.
    m_scrollBox->preview = [this](int rental, PlanningMove::Mode mode, const QPoint &press,
                                  const QPoint &release) {
        const int row = rowOfRental(rental);
        if (row < 0)
            return QRect();
        const PlanningMove::Placement to = PlanningMove::dragPlacement(
            m_rentals.at(rental), row, mode, press, release, m_month, m_colWidth, m_cars.size());
        if (to.dateF < m_month.first() || to.dateD > m_month.last())
            return QRect();
        Rental moved = m_rentals.at(rental);
        moved.start = to.dateD;
        moved.end = to.dateF;
        moved.startTime = to.timeD.toString(QStringLiteral("HH:mm:ss"));
        moved.endTime = to.timeF.toString(QStringLiteral("HH:mm:ss"));
        return Layout::barRect(moved, m_month, m_colWidth, Layout::bandTop(to.row));
    };
    m_scrollBox->nowX = [this]() {
        const QDateTime now = Clock::now();
        if (now.date() < m_month.first() || now.date() > m_month.last())
            return -1;
        // Same column formula as the header, plus colWidth / 24 pixels an hour; minutes are
        // ignored. Example: colWidth 48 on the 15th at 14:xx gives 14 × 49 + 2 × 14 + 2 = 716.
        return (now.date().day() - 1) * (m_colWidth + 1) + (m_colWidth / 24) * now.time().hour() + 2;
    };
    m_grdCars = new PlanCarList(this);
    m_edFiltre = m_grdCars->filter;
    connect(m_edFiltre, &QLineEdit::textChanged, this, &TfrmNew_Plan::applyFilter);
    // Keeps the car rows level with the bands while scrolling.
    m_scrollBox->scrolled = [this] {
        m_grdCars->offset = m_scrollBox->verticalScrollBar()->value();
        m_grdCars->update();
    };
    auto *centre = new QHBoxLayout;
    centre->setSpacing(0);
    centre->addWidget(m_grdCars);
    centre->addWidget(m_scrollBox, 1);
    // The canvas's frame is included so the car rows line up with the bands.
    m_grdCars->bandsTop = m_scrollBox->frameWidth() + HeaderHeight;

    m_lInfos = new QLabel(this);
    m_lInfos->setObjectName(QStringLiteral("lInfos"));
    m_btnPlus = new QToolButton(this);
    m_btnPlus->setObjectName(QStringLiteral("btn_Plus"));
    m_btnPlus->setText(QStringLiteral("+"));
    m_btnPlus->setToolTip(QStringLiteral("Agrandir l'affichage"));
    connect(m_btnPlus, &QToolButton::clicked, this, &TfrmNew_Plan::btn_PlusClick);
    m_btnMinus = new QToolButton(this);
    m_btnMinus->setObjectName(QStringLiteral("btn_Minus"));
    m_btnMinus->setText(QStringLiteral("-"));
    m_btnMinus->setToolTip(QStringLiteral("Réduire l'affichage"));
    connect(m_btnMinus, &QToolButton::clicked, this, &TfrmNew_Plan::btn_MinusClick);
    auto *bottom = new QHBoxLayout;
    const std::pair<QColor, QString> legend[] = {{Shared::ContractColor, QStringLiteral("Contrat")},
                                                 {Shared::ReservationColor, QStringLiteral("Réservation")},
                                                 {TodayYellow, QStringLiteral("Aujourd'hui")}};
    for (const auto &[colour, caption] : legend) {
        auto *swatch = new QLabel(this);
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(colour.name()));
        bottom->addWidget(swatch);
        bottom->addWidget(new QLabel(caption, this));
        bottom->addSpacing(8);
    }
    bottom->addWidget(m_lInfos, 1);
    bottom->addWidget(m_btnPlus);
    bottom->addWidget(m_btnMinus);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(this), 1);
    m_statusW = new QLabel(this);
    m_statusW->setObjectName(QStringLiteral("lColWidth"));
    m_statusW->setMinimumWidth(60);
    status->addWidget(m_statusW);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(centre, 1);
    main->addLayout(bottom);
    main->addWidget(status);

    // The table's keys act before the focused control sees them.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // Starts on the current month of the working year; FormShow sets the year and month again.
    m_month = Month{Shared::workYear(), Clock::today().month()};

    // Eight counters saving at once give one redraw, not eight in a row.
    m_redrawLater = new QTimer(this);
    m_redrawLater->setSingleShot(true);
    m_redrawLater->setInterval(RedrawDelayMs);
    connect(m_redrawLater, &QTimer::timeout, this, &TfrmNew_Plan::redrawKeepingView);
}

// An index out of range gives empty text. The designation is looked up by car code among all cars,
// so it is empty for an unknown code.
QString TfrmNew_Plan::barText(int rental) const
{
    if (rental < 0 || rental >= m_rentals.size())
        return {};
    const Rental &r = m_rentals.at(rental);
    return PlanningGrid::barText(r, m_designations.value(r.car));
}

void TfrmNew_Plan::FormShow()
{
    // Geometry and zoom are restored first, so the first draw uses the saved column width.
    LoadFormPlacement(this);
    m_lInfos->clear();
    m_colWidth = FormPlacement::readInt(appContext().formPlacementFile(), QStringLiteral("INFOS"),
                                        QStringLiteral("PLAN_COLWIDTH"), DefaultColWidth);
    const int year = Shared::workYear();
    m_pnlExer->setText(QString::number(year));
    {
        // Sets the year without firing UpDown1Click, so monthTabClick below draws only once.
        const QSignalBlocker block(m_upDown);
        m_upDown->setValue(year);
    }
    m_month.year = year;
    monthTabClick(Clock::today().month());
    // The change listener is created only once, however often the form is shown.
    if (!m_changes) {
        m_changes = new RentalChangeListener(RentDb::database(), this);
        connect(m_changes, &RentalChangeListener::rentalSaved, this, &TfrmNew_Plan::otherCounterSaved);
    }
}

void TfrmNew_Plan::otherCounterSaved()
{
    if (!m_redrawLater->isActive())
        m_redrawLater->start();
}

void TfrmNew_Plan::redrawKeepingView()
{
    // A hidden dialog skips the redraw.
    if (!isVisible())
        return;
    // A bar being dragged is known by its place in the month's records: redrawn once it is let go.
    if (m_scrollBox->dragging()) {
        // Retries after another delay instead of redrawing under the pointer.
        m_redrawLater->start();
        return;
    }
    // The scroll values are saved because DrawPlanning resets the ranges. setValue keeps them
    // within the new ranges.
    const int x = m_scrollBox->horizontalScrollBar()->value();
    const int y = m_scrollBox->verticalScrollBar()->value();
    DrawPlanning();
    m_scrollBox->horizontalScrollBar()->setValue(x);
    m_scrollBox->verticalScrollBar()->setValue(y);
}

void TfrmNew_Plan::SetPeriod(int year, int month)
{
    m_month.year = year;
    m_month.month = month;
    m_grdDays->columns = dayHeader(m_month);
    const QDate today = Clock::today();
    // 0 when the month shown is not the current one, so no column is marked as today.
    m_grdDays->todayDay = today.year() == year && today.month() == month ? today.day() : 0;
    m_grdDays->update();
}

void TfrmNew_Plan::ClearPlanning()
{
    // The layout's bars refer to m_rentals by index, so both are emptied together.
    m_layout = Layout();
    m_rentals.clear();
    m_scrollBox->viewport()->update();
}

void TfrmNew_Plan::DrawPlanning()
{
    ClearPlanning();
    m_statusW->setText(QString::number(m_colWidth));
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cars are loaded only when the rentals loaded. On any error both are emptied and the planning
    // is drawn empty after the message.
    m_rentals = loadMonthRentals(RentDb::database(), m_month, &error);
    if (error.isEmpty())
        m_allCars = loadCars(RentDb::database(), &error);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        m_rentals.clear();
        m_allCars.clear();
        ShowError(error);
    }
    // Built from every car, not the filtered ones, for the bar texts.
    m_designations.clear();
    for (const Car &c : m_allCars)
        m_designations.insert(c.code, c.designation);
    applyFilter();
}

void TfrmNew_Plan::applyFilter()
{
    // The layout's rows are the filtered cars, so a row number from the layout indexes m_cars, as
    // dropRental relies on.
    m_cars = PlanningMove::filterCars(m_allCars, m_edFiltre->text());
    m_layout = Layout(m_cars, m_rentals, m_month, m_colWidth);
    m_grdCars->cars = m_cars;
    m_grdCars->update();
    m_scrollBox->relayout();
}

// −1 when the rental has no bar in the current layout.
int TfrmNew_Plan::rowOfRental(int rental) const
{
    for (int row = 0; row < m_layout.rowCount(); ++row)
        for (const Bar &bar : m_layout.barsOfRow(row))
            if (bar.rental == rental)
                return row;
    return -1;
}

void TfrmNew_Plan::openRental(int rental)
{
    if (rental < 0 || rental >= m_rentals.size())
        return;
    ScreenArgs args;
    args.rental = m_rentals.at(rental).number;
    openScreen(ScreenCommand::OpenRental, this, args);
    // Reloads afterwards to show whatever the rental's screen changed.
    DrawPlanning();
}

// Order of steps: placement, no change means nothing to do, check, confirmation, save, then a
// reload. A refusal is shown and nothing is saved.
void TfrmNew_Plan::dropRental(int rental, PlanningMove::Mode mode, const QPoint &press, const QPoint &release)
{
    const int row = rowOfRental(rental);
    if (row < 0)
        return;
    const Rental r = m_rentals.at(rental);
    const PlanningMove::Placement to =
        PlanningMove::dragPlacement(r, row, mode, press, release, m_month, m_colWidth, m_cars.size());
    if (to == PlanningMove::placementOf(r, row))
        return;
    const Car car = m_cars.at(to.row);
    const QSqlDatabase db = RentDb::database();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto problem = PlanningMove::checkMove(db, r.number, car.code, to);
    QApplication::restoreOverrideCursor();
    if (problem) {
        ShowError(*problem);
        return;
    }
    if (!prompt().confirm(PlanningMove::moveQuestion(r.number, to, car.designation, car.plate)))
        return;
    QString error;
    // An empty message means a code generator has already shown its own, so nothing more is shown.
    // The reload runs after a failure too.
    if (!PlanningMove::saveMove(db, r.number, car.code, to, &error) && !error.isEmpty())
        ShowError(error);
    DrawPlanning();
}

void TfrmNew_Plan::markTab()
{
    for (QLabel *tab : m_tabs) {
        // The tab whose Tag equals the month shown gets the inset style.
        const bool selected = tab->property("Tag").toInt() == m_month.month;
        tab->setStyleSheet(
            selected
                ? QStringLiteral(
                      "QLabel { color: white; font-weight: bold; border: 3px inset #206020;"
                      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 green, stop:1 lime); }")
                : QStringLiteral(
                      "QLabel { color: silver; font-weight: bold; border: 1px outset #206020;"
                      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 green, stop:1 black); }"));
    }
}

void TfrmNew_Plan::monthTabClick(int month)
{
    // Cleared before the month changes, so the canvas draws nothing of the old month in between.
    ClearPlanning();
    m_month.month = month;
    markTab();
    SetPeriod(m_month.year, month);
    DrawPlanning();
}

void TfrmNew_Plan::UpDown1Click()
{
    // The month is kept; DrawPlanning clears the old planning itself.
    m_month.year = m_upDown->value();
    m_pnlExer->setText(QString::number(m_month.year));
    SetPeriod(m_month.year, m_month.month);
    DrawPlanning();
}

void TfrmNew_Plan::AdjacentMonthTab(bool forward)
{
    // Wraps within the same year: right from December goes to January of the year shown, and the
    // year is not changed.
    int month = m_month.month + (forward ? 1 : -1);
    if (month < 1)
        month = 12;
    if (month > 12)
        month = 1;
    monthTabClick(month);
}

void TfrmNew_Plan::zoomTo(int width)
{
    m_colWidth = width;
    // The header is updated directly, because DrawPlanning's relayout reads the layout built from
    // m_colWidth.
    m_grdDays->colWidth = width;
    DrawPlanning();
}

void TfrmNew_Plan::btn_PlusClick()
{
    // Zooms one pixel at a time within MinColWidth to MaxColWidth.
    if (m_colWidth < MaxColWidth)
        zoomTo(m_colWidth + 1);
}

void TfrmNew_Plan::btn_MinusClick()
{
    if (m_colWidth > MinColWidth)
        zoomTo(m_colWidth - 1);
}

void TfrmNew_Plan::showInfo(int rental)
{
    m_lInfos->setText(barText(rental));
}

bool TfrmNew_Plan::handleKey(QObject *watched, QKeyEvent *event)
{
    // Plus and minus act only from the keypad, so the typed characters are left to the control.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // In the filter the editing keys are its own.
    if (watched == m_edFiltre && event->key() != Qt::Key_Escape && event->key() != Qt::Key_Up &&
        event->key() != Qt::Key_Down)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape first cancels a drag and closes the dialog only when none is in progress.
        if (m_scrollBox->dragging())
            m_scrollBox->cancelDrag();
        else
            reject();
        return true;
    case Qt::Key_Home:
        monthTabClick(1);
        return true;
    case Qt::Key_End:
        monthTabClick(12);
        return true;
    case Qt::Key_Left:
        AdjacentMonthTab(false);
        return true;
    case Qt::Key_Right:
        AdjacentMonthTab(true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // setValue stays within MinYear to MaxYear, so at a bound the year stays the same, though
        // the month is still reloaded.
        const QSignalBlocker block(m_upDown);
        m_upDown->setValue(m_upDown->value() + (event->key() == Qt::Key_Up ? 1 : -1));
        UpDown1Click();
        return true;
    }
    case Qt::Key_Plus:
        if (!keypad)
            return false;
        btn_PlusClick();
        return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        btn_MinusClick();
        return true;
    default:
        return false;
    }
}

bool TfrmNew_Plan::eventFilter(QObject *watched, QEvent *event)
{
    // Receives keys from every child that had the filter installed, before the child sees them.
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        // Any press on a widget with a Tag from 1 to 12 selects that month and is consumed.
        const int month = watched->property("Tag").toInt();
        if (month >= 1 && month <= 12) {
            monthTabClick(month);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmNew_Plan::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the dialog itself get the same handling.
    if (!handleKey(this, event))
        QDialog::keyPressEvent(event);
}

void TfrmNew_Plan::done(int result)
{
    // Stopped so that a pending notice cannot redraw after closing. The zoom is saved, and the
    // planning is cleared before the geometry is saved.
    m_redrawLater->stop();
    FormPlacement::writeInt(appContext().formPlacementFile(), QStringLiteral("INFOS"),
                            QStringLiteral("PLAN_COLWIDTH"), m_colWidth);
    ClearPlanning();
    SaveFormPlacement(this);
    FirstShowDialog::done(result);
}
