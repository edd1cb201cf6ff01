/*
 * Converts a typed comma, and the keypad's decimal key whether it reports a comma or a point, into
 * a point inserted at the cursor. The original key press is always swallowed, so a read-only field
 * receives nothing. The filter is a child of its edit and is destroyed with it.
 */
#include "widgetdecimalcomma.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace
{

class DecimalCommaFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool keypadDecimal = (key->modifiers() & Qt::KeypadModifier) &&
                                       (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period);
            if (key->text() == QLatin1String(",") || keypadDecimal) {
                auto *edit = static_cast<QLineEdit *>(watched);
                if (!edit->isReadOnly())
                    edit->insert(QStringLiteral("."));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installDecimalCommaRule(QLineEdit *edit)
{
    edit->installEventFilter(new DecimalCommaFilter(edit));
}
