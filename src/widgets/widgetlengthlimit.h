#pragma once

class QLineEdit;

// Holds the field to `characters` characters as its column counts them. Used instead of
// QLineEdit::setMaxLength, which counts UTF-16 units and cuts an emoji in half.
void limitLength(QLineEdit *edit, int characters);
