// Thumbnails, file-type icons and pictures as Base64 text. The work is done
// in QImage so that it can run on any thread; the QPixmap forms are thin
// wrappers for the GUI thread.
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "core/pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QDebug>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QMutex>
#include <QThread>

#include <climits>
#include <cmath>
#include <mutex>

// The icons live in a static library; naming the resource here also makes
// the linker keep it.
static void initFileTypeIconResources()
{
    Q_INIT_RESOURCE(qx_filetype_icons);
}

namespace {

const QString kUnknownIcon = QStringLiteral(":/images/FileType/WZWJ.png");
const QString kFolderIcon = QStringLiteral(":/images/FileType/folder.png");

void ensureResources()
{
    static std::once_flag once;
    std::call_once(once, initFileTypeIconResources);
}

int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::trunc(v);
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

bool withinPixelCap(QSize size)
{
    return qint64(size.width()) * qint64(size.height()) <= Pictures::kMaxPixels;
}

// Something worth decoding or scaling to: not empty, not beyond the cap.
bool usableSize(QSize size)
{
    return !size.isEmpty() && withinPixelCap(size);
}

// Decodes at `target` (or at full size when `target` is invalid) after the
// header has been read: pictures claiming more pixels than the cap, or whose
// size cannot be told without decoding, are not decoded at all.
QImage readBounded(QImageReader& reader, QSize target)
{
    const QSize size = reader.size();
    if (!usableSize(size))
        return {};
    if (target.isValid()) {
        if (!usableSize(target))
            return {};
        reader.setScaledSize(target);
    }
    return reader.read();
}

QImage scaledToFit(const QImage& image, QSize size)
{
    if (image.isNull() || !usableSize(size))
        return {};
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The desktop's own icon for a file. Its provider belongs to the GUI thread
// of a widget application; elsewhere the unknown-file icon stands in.
QImage platformIcon(const QString& path, QSize size)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || !usableSize(size))
        return QImage(kUnknownIcon);
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(size).toImage();
}

// The type icon chosen from the end of a path (case-sensitive, as stored).
QImage typeIconForPath(const QString& path, QSize size)
{
    static const QList<QPair<QString, QString>> fourChars = {
        {QStringLiteral(".jpg"), QStringLiteral(":/images/FileType/jepg.png")},
        {QStringLiteral(".png"), QStringLiteral(":/images/FileType/png.png")},
        {QStringLiteral(".tif"), QStringLiteral(":/images/FileType/TIF.png")},
        {QStringLiteral(".bmp"), QStringLiteral(":/images/FileType/BMP.png")},
        {QStringLiteral(".pdf"), QStringLiteral(":/images/FileType/pdf.png")},
        {QStringLiteral(".txt"), QStringLiteral(":/images/FileType/TXT.png")},
        {QStringLiteral(".xls"), QStringLiteral(":/images/FileType/excle.png")},
        {QStringLiteral(".doc"), QStringLiteral(":/images/FileType/word.png")},
        {QStringLiteral(".ppt"), QStringLiteral(":/images/FileType/ppt.png")},
    };
    static const QList<QPair<QString, QString>> fiveChars = {
        {QStringLiteral(".jpeg"), QStringLiteral(":/images/FileType/jepg.png")},
        {QStringLiteral(".tiff"), QStringLiteral(":/images/FileType/TIF.png")},
        {QStringLiteral(".xlsx"), QStringLiteral(":/images/FileType/excle.png")},
        {QStringLiteral(".docx"), QStringLiteral(":/images/FileType/word.png")},
        {QStringLiteral(".pptx"), QStringLiteral(":/images/FileType/ppt.png")},
    };
    if (path.size() < 5)
        return platformIcon(path, size);
    const QString last4 = path.right(4);
    for (const auto& entry : fourChars) {
        if (last4 == entry.first)
            return QImage(entry.second);
    }
    if (path.size() < 6)
        return platformIcon(path, size);
    const QString last5 = path.right(5);
    for (const auto& entry : fiveChars) {
        if (last5 == entry.first)
            return QImage(entry.second);
    }
    return {};
}

// The text after the last "." of the file name part, in lower case.
QString lowerSuffix(const QString& fileName)
{
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QSize cappedIconSize(QSize size)
{
    return QSize(qMin(size.width(), FileTypeIcons::kMaxSide),
                 qMin(size.height(), FileTypeIcons::kMaxSide));
}

// The suffix table and the icon cache: used from the view loader thread and
// the GUI thread alike, so both sit behind one lock.
class IconStore
{
public:
    QMutex mutex;

    // Callers hold the mutex.
    QString resourceFor(const QString& suffix)
    {
        fill();
        return table.value(suffix, kUnknownIcon);
    }
    bool lookup(const QString& key, QImage& out)
    {
        fill();
        const QImage* hit = cache.object(key); // also marks it as recently used
        if (!hit)
            return false;
        out = *hit;
        return true;
    }
    void insert(const QString& key, const QImage& image)
    {
        cache.insert(key, new QImage(image), 1);
    }
    bool contains(const QString& key) const { return cache.contains(key); }

private:
    void fill()
    {
        if (!table.isEmpty())
            return;
        ensureResources();
        const QString prefix = QStringLiteral(":/images/FileType/");
        const QList<QPair<const char*, const char*>> rows = {
            {"jpg", "jepg.png"}, {"jpeg", "jepg.png"}, {"png", "png.png"},
            {"tif", "TIF.png"},  {"tiff", "TIF.png"},  {"bmp", "BMP.png"},
            {"pdf", "pdf.png"},  {"txt", "TXT.png"},   {"xls", "excle.png"},
            {"xlsx", "excle.png"}, {"doc", "word.png"}, {"docx", "word.png"},
            {"ppt", "ppt.png"},  {"pptx", "ppt.png"},
        };
        for (const auto& row : rows)
            table.insert(QLatin1String(row.first), prefix + QLatin1String(row.second));
        cache.setMaxCost(FileTypeIcons::kCacheEntries);
    }

    QHash<QString, QString> table;
    QCache<QString, QImage> cache{FileTypeIcons::kCacheEntries};
};

IconStore& iconStore()
{
    static IconStore store;
    return store;
}

} // namespace

namespace Pictures {

QSize fittedSize(QSize picture, QSize requested)
{
    const double aspect = double(picture.width()) / double(picture.height());
    const double wanted = double(requested.width()) / double(requested.height());
    if (wanted < aspect)
        return QSize(requested.width(), truncated(requested.width() / aspect));
    return QSize(truncated(aspect * requested.height()), requested.height());
}

} // namespace Pictures

namespace FileTypeIcons {

QString resourceFor(const QString& fileName)
{
    IconStore& store = iconStore();
    QMutexLocker lock(&store.mutex);
    return store.resourceFor(lowerSuffix(fileName));
}

QString cacheKey(const QString& fileName, QSize size)
{
    const QSize capped = cappedIconSize(size);
    return lowerSuffix(fileName) + QLatin1Char('_') + QString::number(capped.width())
        + QLatin1Char('x') + QString::number(capped.height());
}

bool isCached(const QString& key)
{
    IconStore& store = iconStore();
    QMutexLocker lock(&store.mutex);
    return store.contains(key);
}

} // namespace FileTypeIcons

QImage CommonFunc::picScaleImage(const QString& path, QSize size, bool byType)
{
    ensureResources();

    // An unreadable file has no size (-1 x -1), which fits as a square.
    QImageReader reader(path);
    const QSize fitted = Pictures::fittedSize(reader.size(), size);
    QImage image = readBounded(reader, fitted);
    if (!image.isNull())
        return image;

    if (path.size() > 4 && path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        image = base64toImage(CompanionProgram::conversionThumbnail(path), QStringLiteral("png"));
        if (image.isNull())
            qDebug() << "pix isNull..............";
    }

    // Only the last name counts: a dot in a parent folder ("/home/first.last")
    // says nothing about what the path names.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        if (!path.isEmpty() && QFileInfo(path).isDir())
            image = QImage(kFolderIcon);
    } else if (byType && image.isNull()) {
        // A PDF whose first page came back keeps that picture: it says more
        // than the type icon would.
        image = typeIconForPath(path, size);
    }
    return scaledToFit(image, fitted);
}

void CommonFunc::picScale(QPixmap& out, const QString& path, QSize size, bool byType)
{
    out = QPixmap::fromImage(picScaleImage(path, size, byType));
}

QImage CommonFunc::picIconScaleImage(const QString& fileName, QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        return {};
    const QSize capped = cappedIconSize(size);
    const QString key = FileTypeIcons::cacheKey(fileName, capped);

    IconStore& store = iconStore();
    QString resource;
    {
        QMutexLocker lock(&store.mutex);
        QImage cached;
        if (store.lookup(key, cached))
            return cached;
        resource = store.resourceFor(lowerSuffix(fileName));
    }

    QImage image(resource);
    if (image.isNull())
        image.load(kUnknownIcon);
    if (image.isNull())
        return {}; // nothing worth keeping
    image = image.scaled(capped, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QMutexLocker lock(&store.mutex);
    store.insert(key, image);
    return image;
}

void CommonFunc::picIconScale(QPixmap& out, const QString& fileName, QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        return;
    out = QPixmap::fromImage(picIconScaleImage(fileName, size));
}

void CommonFunc::pixScale(QPixmap& pix, QSize size)
{
    if (pix.isNull())
        return;
    const QSize fitted = Pictures::fittedSize(pix.size(), size);
    if (!withinPixelCap(fitted))
        return;
    pix = pix.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage CommonFunc::base64toImage(const QByteArray& base64, const QString& format)
{
    if (base64.isNull())
        return {};
    // Characters outside the alphabet (line breaks) are skipped.
    QByteArray bytes = QByteArray::fromBase64(base64);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format.toUtf8());
    return readBounded(reader, QSize());
}

QPixmap CommonFunc::base64toPix(const QByteArray& base64, const QString& format)
{
    return QPixmap::fromImage(base64toImage(base64, format));
}

QByteArray CommonFunc::imagetoBase64(const QImage& image, const QString& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray name = format.toUtf8();
    if (image.isNull() || !image.save(&buffer, name.isEmpty() ? nullptr : name.constData()))
        return {};
    return bytes.toBase64();
}

QByteArray CommonFunc::pixtoBase64(const QPixmap& pix, const QString& format)
{
    return imagetoBase64(pix.toImage(), format);
}

void CommonFunc::CommonPdfScale(QPixmap&, const QString&, QSize, bool)
{
}
