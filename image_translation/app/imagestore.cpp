#include "image_translation/app/imagestore.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic<int> decodes{0};

} // namespace

ImageStore::ImageStore()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ImageStore::decode(const QByteArray& bytes, int maxSide)
{
    if (bytes.isEmpty())
        return QImage();
    ++decodes;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Told the size it is wanted at, a JPEG decoder makes the smaller picture
    // directly: a thumbnail of a 12-megapixel photo then never holds the
    // photo's 48 MB, even for a moment. Other formats are read whole and
    // scaled.
    const QSize size = reader.size();
    if (size.width() > maxSide || size.height() > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return reader.read();
}

int ImageStore::decodeCount()
{
    return decodes.load();
}

QString ImageStore::insert(const QString& name, const QImage& picture)
{
    QMutexLocker lock(&m_mutex);
    m_images.insert(name, picture);
    return QStringLiteral("image://qxit/%1?r=%2").arg(name).arg(++m_revision);
}

void ImageStore::remove(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_images.remove(name);
}

QImage ImageStore::image(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.value(name);
}

QImage ImageStore::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage picture = image(id.section(QLatin1Char('?'), 0, 0));
    if (size)
        *size = picture.size();
    if (!picture.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        picture = picture.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}
