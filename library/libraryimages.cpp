#include "library/libraryimages.h"

#include "core/commonfunc.h"

#include <QImage>

// The pictures live in static libraries; nothing else refers to their
// registration code, so the linker would drop it without these calls.
static void registerLibraryImages()
{
    Q_INIT_RESOURCE(library_images);
    Q_INIT_RESOURCE(qx_filetype_icons); // the new-folder icon
}

namespace LibraryImages {

QByteArray pngBase64(const QString& path)
{
    static const bool registered = (registerLibraryImages(), true);
    Q_UNUSED(registered);

    const QImage image(path);
    if (image.isNull())
        return QByteArray();
    return CommonFunc::imagetoBase64(image, QStringLiteral("png"));
}

QString pngBase64Text(const QString& path)
{
    const QByteArray bytes = pngBase64(path);
    return bytes.isEmpty() ? QString(QLatin1String("")) : QString::fromLatin1(bytes);
}

} // namespace LibraryImages
