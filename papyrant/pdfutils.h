#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace Poppler {
class Document;
}

// One PDF file, opened on first use and kept open, so that the page count and
// every page rendering of one run share a single parse of the file.
class PdfUtils
{
public:
    explicit PdfUtils(QString path);
    ~PdfUtils();

    PdfUtils(const PdfUtils&) = delete;
    PdfUtils& operator=(const PdfUtils&) = delete;

    // The page rendered on white in ARGB32 premultiplied; null when the file
    // cannot be opened, is locked, has no such page, or the render would be
    // empty or larger than maxRenderPixels.
    QImage getPdfImage(int pageIndex, int xDpi, int yDpi);
    // -1 when the file cannot be opened or is locked.
    int getNumPages();
    // In points; -1 by -1 when the file cannot be opened, is locked or has no
    // such page.
    QSize getPageSize(int pageIndex);

    static QImage applyCMYKCorrection(const QImage& image);
    // 0 when the PDF was written, 1 otherwise. The file at outputPath is only
    // replaced by a complete PDF with at least one page.
    static int imagesToPdf(const QStringList& imagePaths, const QString& outputPath);

    // Renders and decoded images beyond this many pixels are refused: at four
    // bytes a pixel it bounds one image to 1.6 GB.
    static constexpr qint64 maxRenderPixels = 400LL * 1000 * 1000;
    // Longest side accepted for a render, whatever its area.
    static constexpr int maxRenderSide = 1 << 17;

private:
    bool openDocument(bool forRendering);

    Poppler::Document* pdfDocument = nullptr;
    QString pdfPath;
    int numPages = 0;
    QSize pageSize = QSize(-1, -1);
};

// Absolute paths of the image files of a folder, by name ignoring case.
QStringList getAllImageFilesInFolder(const QString& folderPath);
