#pragma once

#include <QByteArray>
#include <QString>

// Pictures the library stores in its rows.
namespace LibraryImages {

// Resource paths of the pictures the library itself writes.
inline QString builtInFolderIcon()
{
    return QStringLiteral(":/images/MainWindow/FolderWidget/File Management_normal_36x36.png");
}
inline QString newFolderIcon()
{
    return QStringLiteral(":/images/FileType/folder.png");
}

// The picture at path, at its own size, encoded as PNG and then as Base64
// text; empty when it cannot be loaded. Safe on any thread: worker jobs
// insert folders too, and QPixmap belongs to the GUI thread.
QByteArray pngBase64(const QString& path);
// The same as the text a TEXT column takes: empty but never NULL, since the
// picture columns are NOT NULL and a missing picture is no failure.
QString pngBase64Text(const QString& path);

} // namespace LibraryImages
