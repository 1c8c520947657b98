#pragma once

class QPrinter;
class QWidget;

// Asks the user where and how to print: the system's print dialog (CUPS) in
// the program, a scripted answer in tests.
class PrintDialogRunner
{
public:
    virtual ~PrintDialogRunner() = default;

    // Lets the user set up `printer`; true when printing should go ahead.
    virtual bool run(QPrinter* printer, QWidget* parent) = 0;

    // Not owned by the caller.
    static PrintDialogRunner* instance();
    // Tests install their own; nullptr restores the system dialog.
    static void setInstance(PrintDialogRunner* runner);
};
