/*
 * Runs the base show handling, then runs FormShow on the first showEvent only.
 */
#include "widgetfirstshow.h"

FirstShowDialog::FirstShowDialog(QWidget *parent) : QDialog(parent) {}

void FirstShowDialog::FormShow() {}

void FirstShowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}
