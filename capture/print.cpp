#include "capture/print.h"

#include "capture/printdialogrunner.h"
#include "capture/printreport.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QAtomicInt>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

Print* Print::curPrint = nullptr;
QPointer<QWidget> Print::mainWindow;

namespace {

constexpr int kDefaultBaseMs = 60 * 1000;
constexpr int kDefaultPerPageMs = 20 * 1000;
QAtomicInt baseLimitMs(kDefaultBaseMs);
QAtomicInt perPageLimitMs(kDefaultPerPageMs);
// Counts the cancellations: a batch that began under an earlier count is
// cancelled.
QAtomicInt cancellations(0);

Print::Cancelled cancelledSinceNow()
{
    const int at = cancellations.loadAcquire();
    return [at] { return cancellations.loadAcquire() != at; };
}

bool never()
{
    return false;
}

enum class Kind { Image, Text, Pdf, Other };

Kind kindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff")};
    if (images.contains(suffix))
        return Kind::Image;
    if (suffix == QLatin1String("txt"))
        return Kind::Text;
    if (suffix == QLatin1String("pdf"))
        return Kind::Pdf;
    return Kind::Other;
}

// Page images of one batch. Each PDF gets a private folder of its own, so two
// PDFs of the same name, or two batches at once, never share a page file; the
// folders go when the batch has been printed.
using PageFolders = std::vector<std::unique_ptr<QTemporaryDir>>;

QStringList pageImages(const QString& pdfPath, PageFolders& folders, PrintReport& report,
                       const Print::Cancelled& cancelled)
{
    const int pages = CompanionProgram::conversionPageCount(pdfPath, cancelled);
    if (cancelled())
        return {};
    if (pages <= 0) {
        qWarning().noquote() << "No pages to print in:" << pdfPath;
        report.pdfPagesMissing(pdfPath, 0, 0);
        return {};
    }
    const QString work = CommonFunc::getDocumentsLocation() + QStringLiteral("/tmp");
    QDir().mkpath(work);
    auto folder = std::make_unique<QTemporaryDir>(work + QStringLiteral("/print-XXXXXX"));
    if (!folder->isValid()) {
        qWarning().noquote() << "Cannot make a folder for the pages of:" << pdfPath << folder->errorString();
        report.pdfPagesMissing(pdfPath, 0, 0);
        return {};
    }
    const qint64 limit = qint64(baseLimitMs.loadRelaxed()) + qint64(perPageLimitMs.loadRelaxed()) * pages;
    const QStringList images = CompanionProgram::conversionPageImages(
        pdfPath, folder->path() + QLatin1Char('/'), int(qMin<qint64>(limit, INT_MAX)), cancelled);
    // The folder goes with the batch, and the pages in it.
    folders.push_back(std::move(folder));
    if (cancelled())
        return {};
    if (images.size() < pages) {
        qWarning().noquote() << "Only" << images.size() << "of" << pages << "pages ready within" << limit
                             << "ms for:" << pdfPath;
        report.pdfPagesMissing(pdfPath, images.size(), pages);
    }
    return images;
}

// A batch sorted by kind, the PDFs already turned into page images.
struct SortedBatch
{
    QStringList images, texts, others;
    std::shared_ptr<PageFolders> folders = std::make_shared<PageFolders>();
    PrintReport report;
    Print::Cancelled cancelled;
};

SortedBatch sortBatch(Print* print, const QStringList& files, const Print::Cancelled& cancelled)
{
    SortedBatch batch;
    batch.cancelled = cancelled;
    QStringList pdfs;
    for (const QString& path : files) {
        if (cancelled())
            return batch;
        emit print->signalProcessingIn(path);
        const QFileInfo info(path);
        if (!info.exists()) {
            batch.report.missing(path);
            continue;
        }
        // A folder or a pipe under a file's name would block or mislead the
        // readers below.
        if (!info.isFile()) {
            batch.report.unreadable(path);
            continue;
        }
        switch (kindOf(path)) {
        case Kind::Image: batch.images << path; break;
        case Kind::Text: batch.texts << path; break;
        case Kind::Pdf: pdfs << path; break;
        case Kind::Other: batch.others << path; break;
        }
    }
    for (const QString& pdf : qAsConst(pdfs)) {
        if (cancelled())
            return batch;
        emit print->signalProcessingIn(pdf);
        batch.images << pageImages(pdf, *batch.folders, batch.report, cancelled);
    }
    return batch;
}

// The start of a text file, at most Print::kMaxTextBytes of it; `cut` tells
// whether there was more. False when the file cannot be read.
bool readText(const QString& path, QString& text, bool& cut)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "Cannot open file:" << path;
        return false;
    }
    QByteArray bytes = file.read(Print::kMaxTextBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << "Cannot read file:" << path << file.errorString();
        return false;
    }
    cut = bytes.size() > Print::kMaxTextBytes;
    if (cut)
        bytes.truncate(int(Print::kMaxTextBytes));
    text = QString::fromUtf8(bytes);
    // The cut may split the last character.
    if (cut && text.endsWith(QChar(QChar::ReplacementCharacter)))
        text.chop(1);
    return true;
}

// Opens the painter on the printer the user chose, or notes that it could
// not be opened (no printer there, an output file that cannot be written).
bool beginPrinting(QPainter& painter, QPrinter& printer, PrintReport& report)
{
    if (painter.begin(&printer))
        return true;
    qWarning().noquote() << "Cannot print to" << printer.printerName() << printer.outputFileName();
    report.printerUnusable(printer);
    return false;
}

// Ends the job begun on the painter; the printer may still refuse it here
// (a spool or output file that fails on the last write).
void endPrinting(QPainter& painter, QPrinter& printer, PrintReport& report)
{
    if (painter.end())
        report.printed();
    else
        report.printerUnusable(printer);
}

// Lays the texts out on the printer's pages as the toolkit's own document
// printing does (2 cm margins), but on a painter opened here, so that a
// printer that cannot be opened is known.
void paintTexts(const QStringList& texts, QPainter& painter, QPrinter& printer)
{
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&printer);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setMargin(2 / 2.54 * printer.logicalDpiY());
    document.rootFrame()->setFrameFormat(frame);
    QTextCursor cursor(&document);
    for (const QString& text : texts) {
        // Each file starts a paragraph of its own.
        cursor.insertText(text);
        cursor.insertBlock();
    }
    const QSizeF page(printer.width(), printer.height());
    document.setPageSize(page);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        const QRectF view(QPointF(0, i * page.height()), page);
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

} // namespace

Print::Print(QObject* parent) : QObject(parent)
{
    curPrint = this;
    connect(this, &Print::signalStartMaskIn, this, &Print::signalStartMask);
    connect(this, &Print::signalProcessStartIn, this, &Print::signalProcessStart);
    connect(this, &Print::signalProcessingIn, this, &Print::signalProcessing);
    connect(this, &Print::signalProcessOverIn, this, &Print::signalProcessOver);
    connect(this, &Print::signalCloseMaskIn, this, &Print::signalCloseMask);
}

Print* Print::getInstance()
{
    if (!curPrint)
        new Print;
    return curPrint;
}

void Print::setMainWindow(QWidget* window)
{
    mainWindow = window;
}

QWidget* Print::dialogParent()
{
    return mainWindow ? mainWindow.data() : QApplication::activeWindow();
}

void Print::setConversionLimits(int baseMs, int perPageMs)
{
    baseLimitMs.storeRelaxed(baseMs > 0 ? baseMs : kDefaultBaseMs);
    perPageLimitMs.storeRelaxed(perPageMs > 0 ? perPageMs : kDefaultPerPageMs);
}

void Print::addPrintFiles(QStringList files)
{
    Print* print = getInstance();
    files.removeAll(QString());
    if (files.isEmpty()) {
        emit print->signalCloseMaskIn();
        return;
    }
    emit print->signalStartMaskIn();
    emit print->signalProcessStartIn();
    QThreadPool::globalInstance()->start([print, files, cancelled = cancelledSinceNow()] {
        auto batch = std::make_shared<SortedBatch>(sortBatch(print, files, cancelled));
        // A cancelled batch is done with its pages at once, whenever (and
        // whether) the window's thread comes to the call below.
        if (cancelled())
            batch->folders.reset();
        QMetaObject::invokeMethod(print, [print, batch] {
            print->finishBatch(batch->images, batch->texts, batch->others, batch->report, batch->cancelled);
            // Printing is done: the page images can go.
            batch->folders.reset();
        }, Qt::QueuedConnection);
    });
}

void Print::cancelBatches()
{
    cancellations.fetchAndAddOrdered(1);
}

void Print::onFilesClassified(const QStringList& imagePaths, const QStringList& textPaths,
                              const QStringList& otherPaths)
{
    PrintReport report;
    finishBatch(imagePaths, textPaths, otherPaths, report, cancelledSinceNow());
}

void Print::finishBatch(const QStringList& imagePaths, const QStringList& textPaths,
                        const QStringList& otherPaths, PrintReport& report, const Cancelled& cancelled)
{
    emit signalProcessOverIn();
    if (cancelled()) {
        // The window it was for is going (sign-out): nothing is asked or told.
    } else if (!imagePaths.isEmpty()) {
        printImages(dialogParent(), imagePaths, report, cancelled);
    } else if (!textPaths.isEmpty()) {
        printTexts(dialogParent(), textPaths, report, cancelled);
    } else {
        for (const QString& path : otherPaths) {
            if (printWithSystemDefault(path))
                report.printed();
            else
                report.notOpened(path);
        }
    }
    if (!cancelled())
        report.tell(dialogParent());
    emit signalCloseMaskIn();
}

Print::Placement Print::placeOnPage(const QSize& page, const QSize& image)
{
    Placement p;
    if (image.isEmpty() || page.isEmpty())
        return p;
    p.scale = qMin(double(page.width()) / image.width(), double(page.height()) / image.height());
    p.size = QSize(int(p.scale * image.width()), int(p.scale * image.height()));
    p.offset = QPoint((page.width() - p.size.width()) / 2, (page.height() - p.size.height()) / 2);
    return p;
}

void Print::showPrintDialog(QWidget* parent, const QStringList& imagePaths)
{
    PrintReport report;
    printImages(parent, imagePaths, report, never);
    report.tell(parent);
    emit signalCloseMaskIn();
}

void Print::printImages(QWidget* parent, const QStringList& imagePaths, PrintReport& report,
                        const Cancelled& cancelled)
{
    QPrinter printer(QPrinter::HighResolution);
    // Cancelled while the dialog was up: the user signed out meanwhile.
    if (!PrintDialogRunner::instance()->run(&printer, parent) || cancelled()) {
        report.cancelled();
        return;
    }
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const QSize page(qRound(area.right()) - qRound(area.left()), qRound(area.bottom()) - qRound(area.top()));

    // The painter starts with the first image that loads and a new page only
    // comes before the next one that does: a file that fails leaves no blank
    // sheet, and a batch in which none loads prints nothing.
    QPainter painter;
    for (const QString& path : imagePaths) {
        const QPixmap pixmap(path);
        if (pixmap.isNull()) {
            qWarning().noquote() << "Failed to load image:" << path;
            report.imageUnreadable(path);
            continue;
        }
        if (!painter.isActive()) {
            if (!beginPrinting(painter, printer, report))
                return;
        } else {
            printer.newPage();
        }
        const Placement place = placeOnPage(page, pixmap.size());
        painter.resetTransform();
        painter.translate(place.offset);
        painter.scale(place.scale, place.scale);
        painter.drawPixmap(0, 0, pixmap);
    }
    if (painter.isActive())
        endPrinting(painter, printer, report);
}

void Print::printMultipleFiles(QWidget* parent, const QStringList& textPaths)
{
    PrintReport report;
    printTexts(parent, textPaths, report, never);
    report.tell(parent);
    emit signalCloseMaskIn();
}

void Print::printTexts(QWidget* parent, const QStringList& textPaths, PrintReport& report,
                       const Cancelled& cancelled)
{
    QStringList texts;
    for (const QString& path : textPaths) {
        QString text;
        bool cut = false;
        if (!readText(path, text, cut)) {
            report.unreadable(path);
            continue;
        }
        if (cut)
            report.textCut(path, kMaxTextBytes);
        texts << text;
    }
    if (texts.isEmpty())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    if (!PrintDialogRunner::instance()->run(&printer, parent) || cancelled()) {
        report.cancelled();
        return;
    }
    QPainter painter;
    if (!beginPrinting(painter, printer, report))
        return;
    paintTexts(texts, painter, printer);
    endPrinting(painter, printer, report);
}

bool Print::printWithSystemDefault(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << "File does not exist:" << path;
        return false;
    }
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        qWarning().noquote() << "QDesktopServices::openUrl failed for:" << path;
    return opened;
}

QString Print::readFileContent(const QString& path)
{
    QString text;
    bool cut = false;
    return readText(path, text, cut) ? text : QString();
}
