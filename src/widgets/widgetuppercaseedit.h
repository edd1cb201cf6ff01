#pragma once

class QLineEdit;

// Upper-cases what is typed, keeping the cursor.
void makeUpperCaseEdit(QLineEdit *edit);
