#pragma once

class QWidget;

// Window position of a window in the window-position file, under its object name.
void LoadFormPlacement(QWidget *window);
void SaveFormPlacement(QWidget *window);
