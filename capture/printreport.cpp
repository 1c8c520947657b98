/*
 * Collects what went wrong in a print batch and words it as one message. The recording methods
 * only store plain values, in the order they are called. text() turns them into sentences through
 * line(), and tell() shows the result. Once cancelled() was called, text() stays empty whatever
 * else was recorded.
 */
#include "capture/printreport.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>

void PrintReport::missing(const QString& path)
{
    m_entries.append({Kind::Missing, path});
}

void PrintReport::pdfPagesMissing(const QString& path, int ready, int total)
{
    m_entries.append({Kind::PdfPages, path, ready, total});
}

void PrintReport::imageUnreadable(const QString& path)
{
    m_entries.append({Kind::Image, path});
}

void PrintReport::unreadable(const QString& path)
{
    m_entries.append({Kind::Unreadable, path});
}

void PrintReport::textCut(const QString& path, qint64 bytes)
{
    m_entries.append({Kind::TextCut, path, bytes});
}

void PrintReport::notOpened(const QString& path)
{
    m_entries.append({Kind::NotOpened, path});
}

void PrintReport::printerUnusable(const QPrinter& printer)
{
    m_printerFailed = true;
    m_printerName = printer.printerName();
    // Stays empty unless the output is a PDF file; text() relies on that to choose between naming
    // the file and naming the printer.
    m_outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

QString PrintReport::line(const Entry& entry) const
{
    const QString name = QFileInfo(entry.path).fileName();
    switch (entry.kind) {
    case Kind::Missing:
        return tr("%1: the file is no longer there.").arg(name);
    case Kind::PdfPages:
        // The total is tested first, because 0 of 0 would otherwise be reported as a lack of time.
        // 0 of 12 gets the second wording, 3 of 12 the third.
        if (entry.second <= 0)
            return tr("%1: its pages could not be prepared for printing.").arg(name);
        if (entry.first <= 0)
            return tr("%1: its pages could not be prepared in time.").arg(name);
        return tr("%1: only %2 of its %3 pages could be prepared in time.").arg(name).arg(entry.first).arg(entry.second);
    case Kind::Image:
        return tr("%1: the picture could not be read.").arg(name);
    case Kind::Unreadable:
        return tr("%1: the file could not be read.").arg(name);
    case Kind::TextCut:
        // Whole division: 1048576 bytes give 1, and anything less would show as 0.
        return tr("%1: it was cut off after its first %2 MB.").arg(name).arg(entry.first / (1024 * 1024));
    case Kind::NotOpened:
        return tr("%1: no application could open it.").arg(name);
    }
    return name;
}

QString PrintReport::text() const
{
    if (m_cancelled || (m_entries.isEmpty() && !m_printerFailed))
        return {};
    QStringList lines;
    if (m_printerFailed) {
        if (!m_outputFile.isEmpty())
            lines << tr("The file \"%1\" could not be written.").arg(m_outputFile);
        else if (!m_printerName.isEmpty())
            lines << tr("The printer \"%1\" could not be used.").arg(m_printerName);
        else
            lines << tr("No printer could be used.");
    }
    for (const Entry& entry : m_entries)
        lines << line(entry);
    // A printer failure selects the first heading even if printed() was called.
    const bool nothing = m_printerFailed || !m_printed;
    return (nothing ? tr("Nothing was printed:") : tr("Not everything could be printed:")) + QStringLiteral("\n\n")
        + lines.join(QLatin1Char('\n'));
}

void PrintReport::tell(QWidget* parent) const
{
    const QString message = text();
    if (message.isEmpty())
        return;
    // Not exec(): the batch ends now, and no event loop of its own runs
    // under the caller while the user reads.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Print"), message, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("printReportBox"));
    // File names go into the message as they are; with automatic detection, one that looks like
    // HTML could turn the text rich and lose its line breaks.
    box->setTextFormat(Qt::PlainText);
    // open() returns while the box is still up, so the box has to delete itself, above all when
    // there is no parent.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
