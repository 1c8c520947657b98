#include "capture/printdialogrunner.h"

#include "capture/replaceable.h"
#include "core/commonfunc.h"

#include <QPointer>
#include <QPrintDialog>

namespace {

class SystemPrintDialog : public PrintDialogRunner
{
public:
    bool run(QPrinter* printer, QWidget* parent) override
    {
        // Not on the stack: should the parent go while the dialog is up, it
        // takes the dialog with it, and a stack object would then be
        // destroyed twice.
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer, parent);
        if (parent)
            CommonFunc::moveToScreenCenter(dialog);
        const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
        delete dialog.data();
        return accepted;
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
