#include "papyrant/pdfutils.h"

#include <poppler/qt5/poppler-qt5.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Whether a page of the given size in points may be rendered at these
// resolutions. Corrupt files can declare absurd page boxes and callers may
// pass any resolution, so the render size is bounded before the library is
// asked to allocate it.
bool renderSizeAcceptable(const QSizeF& points, int xDpi, int yDpi)
{
    if (xDpi <= 0 || yDpi <= 0)
        return false;
    const double w = points.width() * xDpi / 72.0;
    const double h = points.height() * yDpi / 72.0;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return false;
    // One pixel more than the library's rounding can give.
    const double pw = std::ceil(w) + 1;
    const double ph = std::ceil(h) + 1;
    return pw <= PdfUtils::maxRenderSide && ph <= PdfUtils::maxRenderSide
        && pw * ph <= double(PdfUtils::maxRenderPixels);
}

// Reads an image file, refusing files whose declared size would need more
// memory than any render may take (a few bytes of header can claim
// gigapixels).
QImage loadImage(const QString& path)
{
    QImageReader reader(path);
    const QSize declared = reader.size();
    if (declared.isValid()
        && qint64(declared.width()) * declared.height() > PdfUtils::maxRenderPixels) {
        qWarning() << "Image too large:" << path << declared;
        return QImage();
    }
    return reader.read();
}

} // namespace

PdfUtils::PdfUtils(QString path)
    : pdfPath(std::move(path))
{
}

PdfUtils::~PdfUtils()
{
    delete pdfDocument;
}

bool PdfUtils::openDocument(bool forRendering)
{
    if (pdfDocument)
        return true;
    Poppler::Document* doc = Poppler::Document::load(pdfPath, QByteArray(), QByteArray());
    if (!doc)
        return false;
    if (doc->isLocked()) {
        delete doc;
        return false;
    }
    pdfDocument = doc;
    // The look of thumbnails: no smoothing, thin lines kept visible. A
    // document first opened for counting keeps the library's defaults for
    // every later rendering, which is what the print pages are made with.
    if (forRendering) {
        pdfDocument->setRenderBackend(Poppler::Document::SplashBackend);
        pdfDocument->setRenderHint(Poppler::Document::Antialiasing, false);
        pdfDocument->setRenderHint(Poppler::Document::TextAntialiasing, false);
        pdfDocument->setRenderHint(Poppler::Document::ThinLineShape, true);
        pdfDocument->setRenderHint(Poppler::Document::OverprintPreview, false);
    }
    return true;
}

QImage PdfUtils::getPdfImage(int pageIndex, int xDpi, int yDpi)
{
    if (!openDocument(true))
        return QImage();
    if (pageIndex < 0 || pageIndex >= pdfDocument->numPages())
        return QImage();
    std::unique_ptr<Poppler::Page> page(pdfDocument->page(pageIndex));
    if (!page)
        return QImage();
    if (!renderSizeAcceptable(page->pageSizeF(), xDpi, yDpi)) {
        qWarning() << "Page" << pageIndex + 1 << "of" << pdfPath << "not rendered at" << xDpi
                   << "x" << yDpi << "dpi: size out of bounds" << page->pageSizeF();
        return QImage();
    }
    QImage rendered = page->renderToImage(xDpi, yDpi);
    page.reset();
    if (rendered.isNull())
        return QImage();

    // An opaque render looks the same on white. Marking its pixels opaque in
    // place spares a second full-page image: at 600 dpi that copy is a
    // noticeable share of the time a print page takes.
    if (rendered.format() == QImage::Format_RGB32) {
        const int w = rendered.width();
        const int h = rendered.height();
        for (int yy = 0; yy < h; ++yy) {
            auto* line = reinterpret_cast<QRgb*>(rendered.scanLine(yy));
            for (int xx = 0; xx < w; ++xx)
                line[xx] |= 0xff000000u;
        }
        rendered.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return rendered;
    }
    if (!rendered.hasAlphaChannel())
        return std::move(rendered).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage canvas(rendered.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return canvas;
}

int PdfUtils::getNumPages()
{
    numPages = 0;
    if (!openDocument(false))
        return -1;
    numPages = pdfDocument->numPages();
    return numPages;
}

QSize PdfUtils::getPageSize(int pageIndex)
{
    if (!openDocument(false))
        return QSize(-1, -1);
    if (pageIndex < 0 || pageIndex >= pdfDocument->numPages())
        return QSize(-1, -1);
    std::unique_ptr<Poppler::Page> page(pdfDocument->page(pageIndex));
    if (!page)
        return QSize(-1, -1);
    pageSize = page->pageSize();
    return pageSize;
}

QImage PdfUtils::applyCMYKCorrection(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto channel = [](float k, float part) {
        const int v = static_cast<int>((1.0f - (k + 0.9f * part)) * 255.0f);
        return std::clamp(v, 0, 255);
    };
    for (int yy = 0; yy < out.height(); ++yy) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(yy));
        for (int xx = 0; xx < out.width(); ++xx) {
            const QRgb px = line[xx];
            const float c = 1.0f - qRed(px) / 255.0f;
            const float m = 1.0f - qGreen(px) / 255.0f;
            const float y = 1.0f - qBlue(px) / 255.0f;
            const float k = std::min({c, m, y});
            float c2 = 0, m2 = 0, y2 = 0;
            if (k < 1.0f) {
                c2 = (c - k) / (1.0f - k);
                m2 = (m - k) / (1.0f - k);
                y2 = (y - k) / (1.0f - k);
            }
            line[xx] = qRgba(channel(k, c2), channel(k, m2), channel(k, y2), qAlpha(px));
        }
    }
    return out;
}

int PdfUtils::imagesToPdf(const QStringList& imagePaths, const QString& outputPath)
{
    if (imagePaths.isEmpty()) {
        qWarning() << "No image paths provided.";
        return 1;
    }

    // The PDF goes to a temporary file beside the target and replaces it only
    // once it is complete, so a failed run neither destroys an older file nor
    // passes it off as its own result.
    QSaveFile file(outputPath);
    QPdfWriter writer(&file);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    int pagesDrawn = 0;

    for (const QString& path : imagePaths) {
        const QImage image = loadImage(path);
        if (image.isNull()) {
            qWarning() << "Failed to load image:" << path;
            continue;
        }
        if (painter.isActive()) {
            writer.newPage();
        } else if (!file.open(QIODevice::WriteOnly) || !painter.begin(&writer)) {
            qWarning() << "Failed to initialize painter for PDF creation.";
            return 1;
        }
        const QRect page = writer.pageLayout().fullRectPixels(writer.resolution());
        const double pageW = page.width();
        const double pageH = page.height();
        const double scale = std::min(pageW / image.width(), pageH / image.height());
        const double w = image.width() * scale;
        const double h = image.height() * scale;
        painter.drawImage(QRectF((pageW - w) * 0.5, (pageH - h) * 0.5, w, h), image);
        ++pagesDrawn;
    }

    const bool finished = painter.isActive() && painter.end();
    if (pagesDrawn > 0 && finished && file.commit()) {
        qDebug() << "Successfully created PDF:" << outputPath;
        return 0;
    }
    qCritical() << "Failed to create PDF:" << outputPath;
    return 1;
}

QStringList getAllImageFilesInFolder(const QString& folderPath)
{
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir())
        return QStringList();
    static const QStringList patterns = {
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
        QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.JPG"),
        QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"), QStringLiteral("*.BMP"),
        QStringLiteral("*.GIF")};
    const QFileInfoList entries =
        QDir(folderPath).entryInfoList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    paths.reserve(entries.size());
    for (const QFileInfo& fi : entries)
        paths << fi.absoluteFilePath();
    return paths;
}
