#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>

class PrintReport;
class QWidget;

// Prints the files the user picked: raster images one per page (PDF pages
// become images through the conversion program first), else text files as
// one document, else opens the files with their default applications. The
// one instance lives as long as the process. Progress goes out through the
// five plain signals, always on the GUI thread. Whatever a batch has to leave
// out (a PDF that could not be converted in time, an unreadable file, a
// printer that cannot be opened) is told to the user in one box at its end.
class Print : public QObject
{
    Q_OBJECT
public:
    static Print* getInstance();
    // The parent of the dialogs. The window may go (sign-out) while a batch
    // still converts; its dialogs then go with the active window.
    static void setMainWindow(QWidget* window);
    static void addPrintFiles(QStringList files);
    // Ends every batch under way without printing: a conversion that runs is
    // stopped, the page images go, and no dialog or box comes up for it. A
    // batch ends so with its close-mask signal. Sign-out calls it before the
    // window it printed for goes.
    static void cancelBatches();
    // Whether a batch was cancelled (cancelBatches) since it began.
    using Cancelled = std::function<bool()>;

    void showPrintDialog(QWidget* parent, const QStringList& imagePaths);
    void printMultipleFiles(QWidget* parent, const QStringList& textPaths);
    static bool printWithSystemDefault(const QString& path);
    // The file as UTF-8 text, at most kMaxTextBytes of it.
    static QString readFileContent(const QString& path);
    // A text file is printed up to this many bytes; the rest is left out and
    // the user told so.
    static constexpr qint64 kMaxTextBytes = 1024 * 1024;

    // Where an image of `image` pixels goes on a page of `page` device
    // pixels: scaled by `scale` (up or down) to fit, centred at `offset`.
    struct Placement
    {
        QPoint offset;
        double scale = 0;
        QSize size;
    };
    static Placement placeOnPage(const QSize& page, const QSize& image);

    // A PDF's page images may take `baseMs` plus `perPageMs` for every page
    // (60 s and 20 s); a conversion that runs longer is stopped and that PDF
    // is left out. Tests shorten them; values below 1 restore the defaults.
    static void setConversionLimits(int baseMs, int perPageMs);

signals:
    void signalStartMaskIn();
    void signalStartMask();
    void signalProcessStartIn();
    void signalProcessStart();
    void signalProcessingIn(QString path);
    void signalProcessing(QString path);
    void signalProcessOverIn();
    void signalProcessOver();
    void signalCloseMaskIn();
    void signalCloseMask();

public slots:
    void onFilesClassified(const QStringList& imagePaths, const QStringList& textPaths,
                           const QStringList& otherPaths);

private:
    explicit Print(QObject* parent = nullptr);

    // The end of a batch: prints one kind of file, tells the user what was
    // left out, emits signalCloseMaskIn. A cancelled batch only ends.
    void finishBatch(const QStringList& imagePaths, const QStringList& textPaths,
                     const QStringList& otherPaths, PrintReport& report, const Cancelled& cancelled);
    void printImages(QWidget* parent, const QStringList& imagePaths, PrintReport& report,
                     const Cancelled& cancelled);
    void printTexts(QWidget* parent, const QStringList& textPaths, PrintReport& report, const Cancelled& cancelled);
    static QWidget* dialogParent();

    static Print* curPrint;
    static QPointer<QWidget> mainWindow;
};
