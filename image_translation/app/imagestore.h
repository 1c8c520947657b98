#pragma once

#include "image_translation/app/appexport.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

// Pictures the screens show, by name ("original/<id>", "translated/<id>",
// "thumb/<id>"). Bytes and Base64 never travel through QML: the screens
// name a picture and the scene graph asks here.
class QX_APP_EXPORT ImageStore : public QQuickImageProvider
{
public:
    ImageStore();

    // Decodes and keeps the picture; false (and nothing kept) when the bytes
    // are no picture. Pictures larger than maxSide are kept scaled down to it.
    // Returns the URL to show it under: the revision changes
    // with each put, so an Image shows the new picture and not its cache.
    bool put(const QString& name, const QByteArray& bytes, QString* url, int maxSide = 4096);
    void remove(const QString& name);
    QImage image(const QString& name) const;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    quint64 m_revision = 0;
};
