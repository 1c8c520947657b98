#include "capture/print.h"

#include "capture/printdialogrunner.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <vector>

Print* Print::curPrint = nullptr;
QWidget* Print::mainWindow = nullptr;

namespace {

constexpr int kDefaultBaseMs = 60 * 1000;
constexpr int kDefaultPerPageMs = 20 * 1000;
QAtomicInt baseLimitMs(kDefaultBaseMs);
QAtomicInt perPageLimitMs(kDefaultPerPageMs);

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

QStringList pageImages(const QString& pdfPath, PageFolders& folders)
{
    const int pages = CommonFunc::getPdfPage(pdfPath);
    if (pages <= 0) {
        qWarning().noquote() << "No pages to print in:" << pdfPath;
        return {};
    }
    const QString work = CommonFunc::getDocumentsLocation() + QStringLiteral("/tmp");
    QDir().mkpath(work);
    auto folder = std::make_unique<QTemporaryDir>(work + QStringLiteral("/print-XXXXXX"));
    if (!folder->isValid()) {
        qWarning().noquote() << "Cannot make a folder for the pages of:" << pdfPath << folder->errorString();
        return {};
    }
    const qint64 limit = qint64(baseLimitMs.loadRelaxed()) + qint64(perPageLimitMs.loadRelaxed()) * pages;
    const QStringList images = CompanionProgram::conversionPageImages(
        pdfPath, folder->path() + QLatin1Char('/'), int(qMin<qint64>(limit, INT_MAX)));
    if (images.size() < pages)
        qWarning().noquote() << "Only" << images.size() << "of" << pages << "pages ready within" << limit
                             << "ms for:" << pdfPath;
    folders.push_back(std::move(folder));
    return images;
}

void sortBatch(Print* print, const QStringList& files)
{
    QStringList images, texts, pdfs, others;
    for (const QString& path : files) {
        emit print->signalProcessingIn(path);
        if (!QFileInfo::exists(path))
            continue;
        switch (kindOf(path)) {
        case Kind::Image: images << path; break;
        case Kind::Text: texts << path; break;
        case Kind::Pdf: pdfs << path; break;
        case Kind::Other: others << path; break;
        }
    }
    auto folders = std::make_shared<PageFolders>();
    for (const QString& pdf : qAsConst(pdfs)) {
        emit print->signalProcessingIn(pdf);
        images << pageImages(pdf, *folders);
    }
    QMetaObject::invokeMethod(print, [print, images, texts, others, folders]() mutable {
        print->onFilesClassified(images, texts, others);
        // Printing is done once the slot returns: the page images can go.
        folders.reset();
    }, Qt::QueuedConnection);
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
    QThreadPool::globalInstance()->start([print, files] { sortBatch(print, files); });
}

void Print::onFilesClassified(const QStringList& imagePaths, const QStringList& textPaths,
                              const QStringList& otherPaths)
{
    emit signalProcessOverIn();
    QWidget* parent = mainWindow ? mainWindow : QApplication::activeWindow();
    if (!imagePaths.isEmpty()) {
        showPrintDialog(parent, imagePaths);
    } else if (!textPaths.isEmpty()) {
        printMultipleFiles(parent, textPaths);
    } else {
        for (const QString& path : otherPaths)
            printWithSystemDefault(path);
        emit signalCloseMaskIn();
    }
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
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintDialogRunner::instance()->run(&printer, parent)) {
        emit signalCloseMaskIn();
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
            continue;
        }
        if (!painter.isActive()) {
            if (!painter.begin(&printer)) {
                qWarning().noquote() << "Cannot print to" << printer.printerName() << printer.outputFileName();
                break;
            }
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
        painter.end();
    emit signalCloseMaskIn();
}

void Print::printMultipleFiles(QWidget* parent, const QStringList& textPaths)
{
    auto* editor = new QTextEdit;
    editor->setReadOnly(true);
    QTextCursor cursor = editor->textCursor();
    bool anyText = false;
    for (const QString& path : textPaths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        cursor.insertText(QString::fromUtf8(file.readAll()));
        cursor.insertBlock();
        anyText = true;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    if (!anyText)
        qWarning() << "None of the text files could be read:" << textPaths;
    else if (PrintDialogRunner::instance()->run(&printer, parent))
        editor->document()->print(&printer);
    editor->deleteLater();
    emit signalCloseMaskIn();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Cannot open file:" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}
