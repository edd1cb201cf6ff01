#include "widgettextwidth.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void ShowCharacters(QLineEdit *edit, int count)
{
    const QFontMetrics fm = edit->fontMetrics();
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps a 2-pixel margin on each side of the text, and the cursor after the last character.
    const int text = fm.horizontalAdvance(QString(count, QLatin1Char('W'))) + margins.left() +
                     margins.right() + 2 * 2 +
                     edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit) + 1;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QSize size =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, fm.height()), edit);
    edit->setMinimumWidth(size.width());
}
