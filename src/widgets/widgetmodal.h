#pragma once

#include <functional>

class QDialog;

// Shows a screen modally and returns its result. Tests replace the way it is shown (to
// drive the screen headless) with setModalRunner; nullptr restores exec().
int ExecModal(QDialog *dialog);
void setModalRunner(std::function<int(QDialog *)> runner);
