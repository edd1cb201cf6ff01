#pragma once

class QLineEdit;

// Makes the edit wide enough to show the given number of characters of its font, the widest
// included, so a full-length entry is never cut off whatever the font chosen.
void ShowCharacters(QLineEdit *edit, int count);
