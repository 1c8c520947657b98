#include "image_translation/app/imagestore.h"

#include <QMutexLocker>

ImageStore::ImageStore()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

bool ImageStore::put(const QString& name, const QByteArray& bytes, QString* url, int maxSide)
{
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes))
        return false;
    if (picture.width() > maxSide || picture.height() > maxSide)
        picture = picture.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QMutexLocker lock(&m_mutex);
    m_images.insert(name, picture);
    *url = QStringLiteral("image://qxit/%1?r=%2").arg(name).arg(++m_revision);
    return true;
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
