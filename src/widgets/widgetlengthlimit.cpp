#include "widgetlengthlimit.h"

#include "core/characterlimit.h"

#include <QLineEdit>
#include <QValidator>

namespace
{

// Typed or pasted text beyond the limit is dropped where it went in, as a length limit does.
class CharacterLimitValidator : public QValidator
{
public:
    CharacterLimitValidator(int limit, QObject *parent) : QValidator(parent), m_limit(limit) {}

    State validate(QString &input, int &pos) const override
    {
        input = withinCharacterLimit(input, m_limit, &pos);
        return Acceptable;
    }
    void fixup(QString &input) const override { input = leftCharacters(input, m_limit); }

private:
    int m_limit;
};

} // namespace

void limitLength(QLineEdit *edit, int characters)
{
    edit->setValidator(new CharacterLimitValidator(characters, edit));
}
