/*
 * Provides a dd/MM/yyyy date field, built on TypedFieldEdit, with a calendar popup. Typed text is
 * read through readTypedDate against Clock::today(). read() hands the base class a canonical text
 * or a message, and date() returns a null QDate for anything that is not valid. valueCommitted
 * emits dateChanged only when the committed date differs from the last one emitted. The calendar
 * is created on first use and reused afterwards; picking a day in it writes the date back through
 * setDate.
 */
#include "widgetdateedit.h"

#include "core/clock.h"
#include "core/typeddate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace
{

const QString DateFormat = QStringLiteral("dd/MM/yyyy");

// A small sheet of a wall calendar, drawn in the palette's colours so it suits any style.
QIcon calendarIcon(const QPalette &palette)
{
    // The icon is drawn on a 16×16 transparent pixmap, and every colour comes from the palette
    // passed in.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = palette.color(QPalette::Text);
    p.setPen(ink);
    p.setBrush(palette.color(QPalette::Base));
    p.drawRect(1, 2, 13, 12);
    p.fillRect(1, 2, 14, 3, palette.color(QPalette::Highlight));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(3 + col * 3, 7 + row * 2 + row / 2, 2, 1, ink);
    return QIcon(pixmap);
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : TypedFieldEdit(parent)
{
    // Ten characters is exactly the length of dd/MM/yyyy.
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    QAction *open = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendrier (F4)"));
    connect(open, &QAction::triggered, this, &DateEdit::showCalendar);
}

DateEdit::DateEdit(QWidget *parent, const QString &objectName) : DateEdit(parent)
{
    setObjectName(objectName);
}

QDate DateEdit::date() const
{
    const TypedDate r = readTypedDate(text(), Clock::today());
    // Empty, incomplete or wrong text all read as a null QDate.
    return r.status == TypedDate::Status::Valid ? r.date : QDate();
}

void DateEdit::setDate(const QDate &date)
{
    // An invalid date clears the field instead of showing text.
    showValue(date.isValid() ? date.toString(DateFormat) : QString());
}

TypedFieldEdit::Reading DateEdit::read(const QString &text) const
{
    const TypedDate r = readTypedDate(text, Clock::today());
    Reading reading;
    reading.empty = r.status == TypedDate::Status::Empty;
    reading.ok = r.status == TypedDate::Status::Valid;
    // The text is rewritten in the canonical format only when the date is valid; otherwise it
    // stays empty and the message explains why.
    reading.text = reading.ok ? r.date.toString(DateFormat) : QString();
    reading.message = r.message;
    return reading;
}

void DateEdit::valueCommitted()
{
    const QDate d = date();
    // Comparing with m_lastDate means that leaving the field without changing its date emits
    // nothing.
    if (d != m_lastDate) {
        m_lastDate = d;
        emit dateChanged(d);
    }
}

QString DateEdit::emptyMessage() const
{
    return QStringLiteral("La date est obligatoire !");
}

QSize DateEdit::sizeHint() const
{
    const QSize hint = TypedFieldEdit::sizeHint();
    // The width never falls below minimumSizeHint, so the date and the button always fit.
    return {qMax(hint.width(), minimumSizeHint().width()), hint.height()};
}

QSize DateEdit::minimumSizeHint() const
{
    // Room for "00/00/0000", the button and the frame.
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000"));
    // The width left for the trailing calendar action is the small-icon size plus 12 pixels of
    // padding.
    const int button = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 12;
    const QMargins margins = textMargins();
    const QSize hint = TypedFieldEdit::minimumSizeHint();
    // The extra 12 pixels leave room for the frame.
    return {qMax(hint.width(), text + button + margins.left() + margins.right() + 12), hint.height()};
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // F4 or Alt+Down opens the calendar, and the key is consumed rather than passed to the text
    // editing.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    TypedFieldEdit::keyPressEvent(event);
}

void DateEdit::showCalendar()
{
    // Created only once and parented to this field; the Popup flag makes it close on its own when
    // the user clicks outside it.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        // The program runs in the C locale for its own formats; the calendar speaks French.
        m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateEdit::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateEdit::pick);
    }
    const QDate current = date();
    // With no valid date typed, the calendar opens on today.
    m_calendar->setSelectedDate(current.isValid() ? current : Clock::today());
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // When the popup would run past the bottom of the screen, it is placed above the field
        // instead.
        if (at.y() + m_calendar->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        // The x position is clamped so the popup stays on screen. For example, with area 0–1919, a
        // 300-pixel-wide calendar and x = 1800, the result is 1619. qMax keeps the upper bound at
        // least the lower one when the calendar is wider than the screen.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_calendar->width())));
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pick(const QDate &date)
{
    // Hides the popup, writes the chosen day into the field, then gives the focus back to the
    // field.
    m_calendar->hide();
    setDate(date);
    setFocus(Qt::PopupFocusReason);
}
