/*
 * Turns an item of a file view into a tool tip that carries its picture inside the text. The
 * item's name and parent folder id give a path below the user's folder, the path gives an HTML
 * text with the scaled picture as base64 PNG, and that text is shown near the mouse. Empty strings
 * carry failure from step to step, so a bad path ends as an empty text and no tool tip. The work
 * goes through QPixmap and QToolTip, so it belongs on the GUI thread.
 */
#include "filebrowser/imagepreview.h"

#include "core/helper.h"
#include "sync/fileitemrole.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QToolTip>

namespace ImagePreview {

namespace {

const QSet<QString>& previewSuffixes()
{
    static const QSet<QString> all{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                   QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                   QStringLiteral("gif"), QStringLiteral("webp")};
    return all;
}

// Leaves out gif and webp, which previewSuffixes() has: html() reports those through `fallback`
// instead of decoding them.
const QSet<QString>& decodedSuffixes()
{
    static const QSet<QString> decoded{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                       QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff")};
    return decoded;
}

// The window thread decodes the preview while the mouse waits, so above this
// many pixels (a 600 dpi scan, say) a picture gets no preview. PNG, BMP and
// TIFF readers decode the whole picture before scaling; JPEG's reader scales
// while it decodes, but a progressive JPEG still keeps every coefficient of
// the whole picture (a 200-megapixel one took seconds and half a gigabyte).
constexpr qint64 kMaxDecodePixels = 16 * 1000 * 1000;

} // namespace

QString localPath(const QString& userId, const QModelIndex& index)
{
    const QString name = index.data(ROLE_NAME).toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    QString relative;
    if (!Helper::SelectFolderRelativePath(index.data(ROLE_PARENT_ID).toString(), relative))
        return QString();
    const QString userFolder = QDir::cleanPath(Helper::baseSoftwareDataPath() + userId);
    const QString path = QDir::cleanPath(userFolder + relative + QLatin1Char('/') + name);
    // The slash keeps a sibling folder out: with a user folder ending in "/12", a path under
    // "/123" would pass a bare prefix test.
    if (!path.startsWith(userFolder + QLatin1Char('/')))
        return QString();
    return path;
}

// With limit 400, a 4000x3000 image gives 400x300, while 200x100 stays as it is: nothing is
// enlarged.
QSize previewSize(const QSize& image, int limit)
{
    if (image.width() <= limit && image.height() <= limit)
        return image;
    return image.scaled(limit, limit, Qt::KeepAspectRatio);
}

QString html(const QString& path, int limit, bool* fallback)
{
    if (fallback)
        *fallback = false;
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (path.isEmpty() || !info.isFile() || !previewSuffixes().contains(suffix))
        return QString();
    QImageReader reader(path);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return QString();
    const QSize size = previewSize(full, limit);
    QImage image;
    // Multiplied in 64 bits, as the product of two ints could overflow. 4000x4000 is just within
    // the bound; 7000x5000 is not.
    const bool bounded = qint64(full.width()) * qint64(full.height()) <= kMaxDecodePixels;
    if (decodedSuffixes().contains(suffix) && bounded) {
        // Decoding at the reduced size spares the full image in memory.
        reader.setScaledSize(size);
        image = reader.read();
    }
    // Reached for a type not decoded here, a picture over the bound and a failed read alike. The
    // earlier returns leave `fallback` false.
    if (image.isNull()) {
        if (fallback)
            *fallback = true;
        return QString();
    }
    const QPixmap pix = QPixmap::fromImage(image).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The canvas is a square with at least 30 pixels of white on each side: a 400x300 picture gets
    // side 460 and is drawn at (30, 80).
    const int side = qMax(pix.width(), pix.height()) + 60;
    QPixmap canvas(side, side);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is saved.
        QPainter painter(&canvas);
        painter.drawPixmap((side - pix.width()) / 2, (side - pix.height()) / 2, pix);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    canvas.save(&buffer, "PNG");
    return QStringLiteral("<div style='border: 1px solid #E2E8F0;border-radius: 6px;overflow: hidden;'>"
                          "<img src='data:image/png;base64,%1' width='%2' height='%2' "
                          "style='display: block; border-radius: 6px;' /></div>")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(side);
}

bool show(QHelpEvent* event, QAbstractItemView* view, const QModelIndex& index, const QString& userId, int limit,
          bool* fallback)
{
    const QString text = html(localPath(userId, index), limit, fallback);
    if (text.isEmpty())
        return false;
    QWidget* viewport = view->viewport();
    // Set on the viewport because showText() gets that widget, whose style sheet the tip takes on;
    // it replaces any sheet the viewport had.
    viewport->setStyleSheet(QStringLiteral("QToolTip { border: 1px solid #E2E8F0;border-radius: 6px; padding: 0px; }"));
    QToolTip::showText(event->globalPos() + QPoint(0, 20), text, viewport);
    return true;
}

} // namespace ImagePreview
