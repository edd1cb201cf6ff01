/*
 * Gives the line edit a validator, owned by the edit, that counts characters as
 * core/characterlimit does. With RefuseWhole, an over-long result is rejected and the edit does
 * not take place. Otherwise the text is cut back to the limit, the cursor position is adjusted and
 * the result is accepted.
 */
#include "widgetlengthlimit.h"

#include "core/characterlimit.h"

#include <QLineEdit>
#include <QValidator>

namespace
{

// Dropped excess goes where it went in, so typing at the limit changes nothing.
class CharacterLimitValidator : public QValidator
{
public:
    CharacterLimitValidator(int limit, LimitOverflow overflow, QObject *parent)
        : QValidator(parent), m_limit(limit), m_overflow(overflow)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        if (m_overflow == LimitOverflow::RefuseWhole)
            return characterCount(input) > m_limit ? Invalid : Acceptable;
        input = withinCharacterLimit(input, m_limit, &pos);
        return Acceptable;
    }
    void fixup(QString &input) const override { input = leftCharacters(input, m_limit); }

private:
    int m_limit;
    LimitOverflow m_overflow;
};

} // namespace

void limitLength(QLineEdit *edit, int characters, LimitOverflow overflow)
{
    edit->setValidator(new CharacterLimitValidator(characters, overflow, edit));
}
