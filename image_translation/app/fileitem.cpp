/*
 * Makes FileItem values from picked files and answers questions about their names. The type tests
 * go by the extension alone; the bytes are not looked at.
 */
#include "image_translation/app/fileitem.h"

#include "image_translation/app/appservices.h"

#include <QDebug>

#include <QDateTime>

QString FileItem::newId()
{
    static qint64 last = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Three calls within millisecond 1000 give 1000, 1001 and 1002. A clock set back also
    // continues from the last id.
    last = now > last ? now : last + 1;
    return QString::number(last);
}

QString FileItem::nameOf(const QString& path)
{
    // "a/b\c.png" becomes "b\c.png", then "c.png". A name without separators comes back whole.
    const QString afterSlash = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return afterSlash.mid(afterSlash.lastIndexOf(QLatin1Char('\\')) + 1);
}

static QString extensionOf(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

bool FileItem::isSupportedImage(const QString& name)
{
    const QString ext = extensionOf(name);
    return ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg");
}

QString FileItem::imageFormatOf(const QString& name)
{
    // Everything but png counts as jpeg, so test with isSupportedImage first.
    return extensionOf(name) == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("jpeg");
}

std::optional<FileItem> FileItem::pickImage(FilePickerService* picker, bool* failed)
{
    FilePickerService::Picked picked;
    QString error;
    const auto outcome =
        picker->pickFile({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}, &picked, &error);
    *failed = outcome == FilePickerService::Failed;
    if (*failed)
        qWarning().noquote() << "Error picking file: " + error;
    // A cancel also ends here, with failed already set to false.
    if (outcome != FilePickerService::Chosen)
        return std::nullopt;
    FileItem file;
    file.id = newId();
    file.path = picked.path;
    file.name = picked.name.isEmpty() ? nameOf(picked.path) : picked.name;
    file.bytes = picked.bytes;
    file.hasBytes = picked.hasBytes;
    return file;
}
