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

    // Decodes a picture, scaled down to maxSide when it is larger; a null
    // image when the bytes are no picture. Safe on any thread.
    static QImage decode(const QByteArray& bytes, int maxSide);
    // How many decodes have run in this process: decoding is the costly
    // part of showing a picture, and none should run that is not needed.
    static int decodeCount();

    // Keeps the picture and returns the URL to show it under: the revision
    // changes with each insert, so an Image shows the new picture and not
    // its cache.
    QString insert(const QString& name, const QImage& picture);
    void remove(const QString& name);
    QImage image(const QString& name) const;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    quint64 m_revision = 0;
};
