/*
 * Holds one process-wide runner that ExecModal calls in place of QDialog::exec whenever one is
 * set.
 */
#include "widgetmodal.h"

#include <QDialog>

namespace
{

std::function<int(QDialog *)> &runner()
{
    static std::function<int(QDialog *)> r;
    return r;
}

} // namespace

int ExecModal(QDialog *dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

void setModalRunner(std::function<int(QDialog *)> r)
{
    runner() = std::move(r);
}
