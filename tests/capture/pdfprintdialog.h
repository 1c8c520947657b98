#pragma once

#include "capture/printdialogrunner.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>

// Prints into numbered PDF files instead of showing the dialog, and keeps
// where each job's printable area lies on its sheet (in points) and which
// window each dialog was given.
class PdfPrintDialog : public PrintDialogRunner
{
public:
    explicit PdfPrintDialog(QString folder) : m_folder(std::move(folder)) { setInstance(this); }
    ~PdfPrintDialog() override { setInstance(nullptr); }

    bool run(QPrinter* printer, QWidget* parent) override
    {
        ++runs;
        parents << parent;
        // Looked up by address only: a window that is gone must not be touched.
        if (parent && !QApplication::allWidgets().contains(parent))
            ++deadParents;
        if (!accept)
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        const QString out = m_folder + QStringLiteral("/printed-%1.pdf").arg(runs);
        QFile::remove(out);
        printer->setOutputFileName(out);
        outputs << out;
        area = printer->pageRect(QPrinter::Point);
        // What the user chose instead, where a case needs it.
        if (choose)
            choose(printer);
        return true;
    }

    bool accept = true;
    std::function<void(QPrinter*)> choose;
    int runs = 0;
    QStringList outputs;
    QList<QWidget*> parents; // compared, never used: they may be gone
    int deadParents = 0;     // dialogs given a window that no longer existed
    QRectF area;

private:
    QString m_folder;
};
