#pragma once

class QApplication;

// Launch: formats and names, splash (1200 ms), main window start-up, message loop.
int runKalvis(QApplication &app);
