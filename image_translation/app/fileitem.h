#pragma once

#include "image_translation/app/appexport.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FilePickerService;

// One document handed to the workspace.
struct QX_APP_EXPORT FileItem
{
    QString id;
    QString path;
    QString name;
    QByteArray bytes;
    bool hasBytes = false;

    // Milliseconds since 1970 in decimal, but never the same twice in a run:
    // documents made in one loop share a millisecond, and the caches are
    // keyed by id, so a repeat would hand one document another's picture.
    static QString newId();
    // The part after the last "/" and then after the last backslash.
    static QString nameOf(const QString& path);
    // png, jpg or jpeg by the name's extension, in any case.
    static bool isSupportedImage(const QString& name);
    // "png" or "jpeg" as the data-URL type of such a picture.
    static QString imageFormatOf(const QString& name);
    // Asks the picker for one png or jpeg. Nothing when the user cancelled,
    // or when the picker failed: then `failed` is set and the diagnostic
    // line written.
    static std::optional<FileItem> pickImage(FilePickerService* picker, bool* failed);
};
