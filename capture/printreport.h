#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class QPrinter;
class QWidget;

// What a print batch left out, gathered while it runs (partly on the sorting
// job's thread, so it holds plain values and is worded only on the GUI
// thread) and told to the user in one box when the batch ends.
class PrintReport
{
    Q_DECLARE_TR_FUNCTIONS(PrintReport)
public:
    void missing(const QString& path);
    // `ready` of the PDF's `total` pages came back from the conversion
    // program; a total of 0 means none could be made at all (the pages not
    // counted, or no folder to put them in).
    void pdfPagesMissing(const QString& path, int ready, int total);
    void imageUnreadable(const QString& path);
    void unreadable(const QString& path);
    // Only the first `bytes` of the text file were printed.
    void textCut(const QString& path, qint64 bytes);
    void notOpened(const QString& path);
    // No painter could be opened on the printer the user chose.
    void printerUnusable(const QPrinter& printer);
    // Something reached the printer or a default application.
    void printed() { m_printed = true; }
    // The user cancelled the print dialog: there is nothing to tell.
    void cancelled() { m_cancelled = true; }

    // The message for the user; empty when there is nothing to tell.
    QString text() const;
    // Shows the message in a box over `parent` (none: a window of its own)
    // and returns at once; nothing when there is nothing to tell.
    void tell(QWidget* parent) const;

private:
    enum class Kind { Missing, PdfPages, Image, Unreadable, TextCut, NotOpened };
    struct Entry
    {
        Kind kind;
        QString path;
        qint64 first = 0;
        qint64 second = 0;
    };
    QString line(const Entry& entry) const;

    QList<Entry> m_entries;
    bool m_printerFailed = false;
    QString m_printerName;
    QString m_outputFile;
    bool m_printed = false;
    bool m_cancelled = false;
};
