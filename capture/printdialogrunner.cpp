#include "capture/printdialogrunner.h"

#include "core/commonfunc.h"

#include <QPrintDialog>

namespace {

class SystemPrintDialog : public PrintDialogRunner
{
public:
    bool run(QPrinter* printer, QWidget* parent) override
    {
        QPrintDialog dialog(printer, parent);
        if (parent)
            CommonFunc::moveToScreenCenter(&dialog);
        return dialog.exec() == QDialog::Accepted;
    }
};

PrintDialogRunner* installedRunner = nullptr;

} // namespace

PrintDialogRunner* PrintDialogRunner::instance()
{
    if (installedRunner)
        return installedRunner;
    static SystemPrintDialog system;
    return &system;
}

void PrintDialogRunner::setInstance(PrintDialogRunner* runner)
{
    installedRunner = runner;
}
