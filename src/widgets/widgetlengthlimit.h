#pragma once

class QLineEdit;

// What becomes of typed or pasted text beyond the limit.
enum class LimitOverflow {
    DropExcess,  // the characters beyond it are left out, as a length limit does
    RefuseWhole, // the edit is refused: a number cut short would be another number
};

// Holds the field to `characters` characters as its column counts them. Used instead of
// QLineEdit::setMaxLength, which counts UTF-16 units and cuts an emoji in half.
void limitLength(QLineEdit *edit, int characters, LimitOverflow overflow = LimitOverflow::DropExcess);
