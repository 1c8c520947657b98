#include "capture/printdialogrunner.h"

#include "capture/replaceable.h"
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

} // namespace

using Runner = Replaceable<PrintDialogRunner, SystemPrintDialog>;

PrintDialogRunner* PrintDialogRunner::instance()
{
    return Runner::get();
}

void PrintDialogRunner::setInstance(PrintDialogRunner* runner)
{
    Runner::set(runner);
}
