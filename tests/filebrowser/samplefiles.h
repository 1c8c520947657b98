#pragma once

// Files a user might pick for an import: small pictures in the formats the
// library takes and one-page PDFs, each with its own colour so that a wrong
// thumbnail shows.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace SampleFiles {

inline QColor colourOf(int seed)
{
    return QColor::fromHsv((seed * 47) % 360, 160 + seed % 80, 200);
}

inline bool writeImage(const QString& path, int seed, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colourOf(seed));
    QPainter painter(&image);
    painter.fillRect(QRect(10, 10, size.width() / 2, size.height() / 4), Qt::white);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

inline bool writePdf(const QString& path, int seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.fillRect(QRect(20, 20, 200, 120), colourOf(seed));
    painter.drawText(QPoint(20, 170), QStringLiteral("page %1").arg(seed));
    return painter.end();
}

// A picture, or a PDF when the name ends in ".pdf" (any case).
inline bool write(const QString& path, int seed)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? writePdf(path, seed) : writeImage(path, seed);
}

// `count` files below `folder`, picture formats and PDFs taking turns. Every
// `clashEvery`-th file (0: none) goes into the sub-folder "again" under the
// name of the file before it, so one import of all of them has clashes.
inline QStringList mixedSet(const QString& folder, int count, int clashEvery, const QString& prefix = QStringLiteral("file"))
{
    static const char* const suffixes[] = {"png", "jpg", "pdf", "bmp", "jpeg", "tif", "pdf", "PNG"};
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const bool clash = clashEvery > 0 && i > 0 && i % clashEvery == 0;
        const int nameNo = clash ? i - 1 : i;
        const QString suffix = QLatin1String(suffixes[nameNo % 8]);
        const QString path = folder + (clash ? QStringLiteral("/again/") : QStringLiteral("/"))
            + QStringLiteral("%1 %2.%3").arg(prefix).arg(nameNo, 4, 10, QLatin1Char('0')).arg(suffix);
        if (!write(path, i))
            return {};
        paths << path;
    }
    return paths;
}

} // namespace SampleFiles
